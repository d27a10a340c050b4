#pragma once

#include "core/async/clock.h"
#include "features/library/domain/recording.h"
#include "features/settings/domain/app_settings.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace corvanta {

class AppLogger;
class RecordingRepository;
class StationJournal;

// Deletes clips older than the retention period once a day at the set local time: the video, its
// compressed copy, its metadata file and the dated folders this empties; the row is marked deleted.
class RecordingAutoDeleteService final : public QObject {
    Q_OBJECT
public:
    // `recordingsChanged` is called after a pass that marked rows deleted (the recent list reloads);
    // each deleted clip is journaled when there is a `journal`.
    RecordingAutoDeleteService(std::shared_ptr<RecordingRepository> repository, std::shared_ptr<AppLogger> logger,
                               std::shared_ptr<Clock> clock, std::function<void()> recordingsChanged = {},
                               std::shared_ptr<StationJournal> journal = nullptr);
    ~RecordingAutoDeleteService() override;

    // Keeps the settings, cancels the planned pass and plans the next one; starts a pass at once
    // (without waiting for it) when today's clean-up time has already come.
    [[nodiscard]] QCoro::Task<> applySettings(AppSettings settings);
    // One pass; the number of recordings deleted (0 when disabled, already running or failed).
    [[nodiscard]] QCoro::Task<int> runCleanup(std::optional<QDateTime> now = std::nullopt);
    // Cancels the planned pass; a pass already running finishes.
    void dispose();

    [[nodiscard]] const AppSettings& settings() const { return m_settings; }
    [[nodiscard]] bool isRunning() const { return m_running; }
    // When the planned pass will run; none when no timer is armed.
    [[nodiscard]] const std::optional<QDateTime>& nextRunAt() const { return m_nextRunAt; }

private:
    void scheduleNextRun(std::optional<QDateTime> now = std::nullopt);
    [[nodiscard]] QCoro::Task<> runPlannedPass(quint64 generation);
    // The clip's video, compressed copy and metadata file, each if it exists, then its emptied
    // folders. Static: a pass may go on after the service is gone.
    [[nodiscard]] static QCoro::Task<> deleteRecordingFiles(Recording recording);
    // Removes `directory` and up to three parents while they are empty; only inside the dated layout.
    [[nodiscard]] static QCoro::Task<> pruneEmptyDirectories(QString directory);
    [[nodiscard]] bool enabled() const;
    [[nodiscard]] QDateTime runTimeOn(const QDate& day) const;

    std::shared_ptr<RecordingRepository> m_repository;
    std::shared_ptr<AppLogger> m_logger;
    std::shared_ptr<Clock> m_clock;
    std::function<void()> m_recordingsChanged;
    std::shared_ptr<StationJournal> m_journal;
    std::unique_ptr<Clock::Timer> m_timer;
    std::optional<QDateTime> m_nextRunAt;
    bool m_running = false;
    AppSettings m_settings;
    // Changes with every applySettings and dispose: a timer pass that finishes after one of them
    // leaves the planning to it.
    quint64 m_generation = 0;
};

} // namespace corvanta
