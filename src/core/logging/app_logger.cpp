/*
 * Sends the program's messages through one spdlog logger, to standard error when asked, and on
 * request also into memory so tests can read them back. The Capture block is shared by the
 * AppLogger and its CaptureSink, so what the sink stores stays readable through capturedEntries
 * and hasCaptured. Its mutex guards the deque and the capacity against writes from any thread.
 */
#include "core/logging/app_logger.h"

#include "core/errors/app_error.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <deque>
#include <mutex>

namespace corvanta {

struct AppLogger::Capture {
    mutable std::mutex mutex;
    std::deque<LogEntry> entries;
    std::size_t capacity = 1000;
};

namespace {

class CaptureSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit CaptureSink(std::shared_ptr<AppLogger::Capture> capture) : m_capture(std::move(capture)) {}

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override {}

private:
    std::shared_ptr<AppLogger::Capture> m_capture;
};

LogLevel fromSpdlog(spdlog::level::level_enum level) {
    switch (level) {
    case spdlog::level::warn: return LogLevel::warning;
    case spdlog::level::err:
    case spdlog::level::critical: return LogLevel::error;
    default: return LogLevel::info;
    }
}

} // namespace

// Stores only the payload, without the time and level the pattern adds, and keeps at most capacity
// entries by dropping the oldest: with capacity 2 holding a and b, a new c leaves b and c.
void CaptureSink::sink_it_(const spdlog::details::log_msg& msg) {
    std::lock_guard lock(m_capture->mutex);
    m_capture->entries.push_back(
        {fromSpdlog(msg.level), QString::fromUtf8(msg.payload.data(), static_cast<qsizetype>(msg.payload.size()))});
    while (m_capture->entries.size() > m_capture->capacity) m_capture->entries.pop_front();
}

AppLogger::AppLogger() : AppLogger(Options{}) {}

AppLogger::AppLogger(Options options) {
    std::vector<spdlog::sink_ptr> sinks;
    // With toStandardError false the logger starts with no sink at all, so messages are dropped
    // until captureEntries adds one.
    if (options.toStandardError) sinks.push_back(std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
    m_logger = std::make_shared<spdlog::logger>("corvanta", sinks.begin(), sinks.end());
    m_logger->set_level(spdlog::level::info);
    m_logger->set_pattern("%Y-%m-%d %H:%M:%S.%e %^%-7l%$ %v");
}

AppLogger::~AppLogger() = default;

void AppLogger::info(const QString& message) { write(LogLevel::info, message); }
void AppLogger::warning(const QString& message) { write(LogLevel::warning, message); }
void AppLogger::log(const QString& message) { write(LogLevel::info, message); }
void AppLogger::error(const QString& message) { write(LogLevel::error, message); }
void AppLogger::error(const std::exception& error) { write(LogLevel::error, errorText(error)); }
void AppLogger::error(const std::exception_ptr& error) { write(LogLevel::error, errorText(error)); }

void AppLogger::write(LogLevel level, const QString& message) {
    const auto utf8 = message.toStdString();
    switch (level) {
    case LogLevel::info: m_logger->info(utf8); break;
    case LogLevel::warning: m_logger->warn(utf8); break;
    case LogLevel::error: m_logger->error(utf8); break;
    }
}

void AppLogger::captureEntries(std::size_t capacity) {
    // Only the first call adds the sink; later calls just change the capacity, and a smaller
    // capacity trims the deque only when the next entry arrives.
    if (!m_capture) {
        m_capture = std::make_shared<Capture>();
        auto sink = std::make_shared<CaptureSink>(m_capture);
        sink->set_pattern("%v");
        m_logger->sinks().push_back(std::move(sink));
    }
    std::lock_guard lock(m_capture->mutex);
    m_capture->capacity = capacity;
}

// A copy made under the lock, oldest first; empty when capture was never turned on.
std::vector<LogEntry> AppLogger::capturedEntries() const {
    if (!m_capture) return {};
    std::lock_guard lock(m_capture->mutex);
    return {m_capture->entries.begin(), m_capture->entries.end()};
}

// An empty fragment matches any captured entry of that level.
bool AppLogger::hasCaptured(LogLevel level, const QString& fragment) const {
    for (const auto& entry : capturedEntries()) {
        if (entry.level == level && entry.message.contains(fragment)) return true;
    }
    return false;
}

} // namespace corvanta
