#pragma once

#include <QString>

#include <exception>
#include <memory>
#include <vector>

namespace spdlog {
class logger;
}

namespace corvanta {

enum class LogLevel { info, warning, error };

struct LogEntry {
    LogLevel level;
    QString message;
    bool operator==(const LogEntry&) const = default;
};

// The program's logger. Development builds write to standard error; release builds keep no log.
// `captureEntries` lets tests read what was logged.
class AppLogger final {
public:
    struct Options {
        bool toStandardError = CORVANTA_DEVELOPMENT_BUILD != 0;
    };

    AppLogger();
    explicit AppLogger(Options options);
    ~AppLogger();
    AppLogger(const AppLogger&) = delete;
    AppLogger& operator=(const AppLogger&) = delete;

    void info(const QString& message);
    void warning(const QString& message);
    void error(const std::exception& error);
    void error(const std::exception_ptr& error);
    void error(const QString& message);
    void log(const QString& message);

    // Keeps up to `capacity` entries in memory from now on (tests).
    void captureEntries(std::size_t capacity = 1000);
    [[nodiscard]] std::vector<LogEntry> capturedEntries() const;
    [[nodiscard]] bool hasCaptured(LogLevel level, const QString& fragment) const;

private:
    void write(LogLevel level, const QString& message);

public:
    struct Capture;

private:
    std::shared_ptr<spdlog::logger> m_logger;
    std::shared_ptr<Capture> m_capture;
};

} // namespace corvanta
