/*
 * Runs the daily retention clean-up. applySettings stores the settings and arms a Clock timer. The
 * timer starts runPlannedPass, which awaits runCleanup and then plans the next day. runCleanup
 * asks the repository for rows that expired before the cutoff. For each one it deletes the files
 * in the background, prunes emptied dated folders, marks the row deleted and journals it. A
 * generation counter, bumped by applySettings and dispose, tells a finishing timer pass whether it
 * may still plan.
 */
#include "features/library/domain/recording_auto_delete_service.h"

#include "core/async/fire_and_forget.h"
#include "core/async/run_on.h"
#include "core/errors/app_error.h"
#include "core/logging/app_logger.h"
#include "features/library/domain/recording_journal.h"
#include "features/library/domain/recording_repository.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace corvanta {

namespace {

constexpr qint64 kSecondsPerDay = 24 * 60 * 60;
// The clip folder and its dd, MM and yyyy parents.
constexpr int kPruneLevels = 4;

// Deletes one file if it is there; a file that exists and cannot be deleted fails.
void removeIfExists(const QString& path) {
    std::error_code error;
    // The error_code form reports failure through error instead of throwing. A path that is
    // already absent is not treated as a failure.
    std::filesystem::remove(QFile::encodeName(path).toStdString(), error);
    if (error && error != std::errc::no_such_file_or_directory)
        throw FileSystemError(
            QStringLiteral("Cannot delete %1: %2").arg(path, QString::fromLocal8Bit(error.message())), path);
}

// True when `clipFolder` sits in the library's dated layout, …/yyyy/MM/dd/<clipFolder>, so the
// four folders pruning may remove are the clip's own chain and never the library root above it.
bool inDatedLayout(const QString& clipFolder) {
    static const QRegularExpression twoDigits(QStringLiteral("^\\d{2}$"));
    static const QRegularExpression fourDigits(QStringLiteral("^\\d{4}$"));
    // For /lib/<4 digits>/<2 digits>/<2 digits>/clip the three parents above clip match. Four
    // levels from clip stop short of /lib.
    const QStringList parts = QDir::cleanPath(QDir(clipFolder).absolutePath()).split(u'/', Qt::SkipEmptyParts);
    const auto n = parts.size();
    return n >= 4 && twoDigits.match(parts[n - 2]).hasMatch() && twoDigits.match(parts[n - 3]).hasMatch() &&
           fourDigits.match(parts[n - 4]).hasMatch();
}

void pruneEmptyDirectoriesBlocking(const QString& directory) {
    if (!inDatedLayout(directory)) return;
    QString current = QDir::cleanPath(QDir(directory).absolutePath());
    for (int level = 0; level < kPruneLevels; ++level) {
        QDir dir(current);
        // Stops at the first folder that still has any entry, hidden or system ones included, so a
        // folder holding another clip or a stray file stays.
        if (!dir.exists() || !dir.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            return;
        // A removal that fails ends pruning quietly; pruning never fails the pass.
        if (!QDir().rmdir(current)) return;
        const QString parent = QFileInfo(current).absolutePath();
        // The root is its own parent, so the walk stops there.
        if (parent == current) return;
        current = parent;
    }
}

// Awaits the counting pass and drops its count, leaving a task with no result for fireAndForget.
QCoro::Task<> ignoreCount(QCoro::Task<int> pass) { (void)co_await std::move(pass); }

std::pair<QString, QVariant> retention(int days) { return {QStringLiteral("retentionDays"), days}; }

} // namespace

RecordingAutoDeleteService::RecordingAutoDeleteService(std::shared_ptr<RecordingRepository> repository,
                                                       std::shared_ptr<AppLogger> logger,
                                                       std::shared_ptr<Clock> clock,
                                                       std::function<void()> recordingsChanged,
                                                       std::shared_ptr<StationJournal> journal)
    : m_repository(std::move(repository)), m_logger(std::move(logger)), m_clock(std::move(clock)),
      m_recordingsChanged(std::move(recordingsChanged)), m_journal(std::move(journal)),
      m_settings(defaultAppSettings()) {}

RecordingAutoDeleteService::~RecordingAutoDeleteService() = default;

bool RecordingAutoDeleteService::enabled() const {
    // A retention of zero or fewer days disables the clean-up even with the switch on.
    return m_settings.videoAutoDeleteEnabled && m_settings.videoAutoDeleteRetentionDays > 0;
}

QDateTime RecordingAutoDeleteService::runTimeOn(const QDate& day) const {
    // The settings page offers 0–23 and 0–59; anything else would give no valid time at all.
    const int hour = std::clamp(m_settings.videoAutoDeleteHour, 0, 23);
    const int minute = std::clamp(m_settings.videoAutoDeleteMinute, 0, 59);
    return QDateTime(day, QTime(hour, minute), Qt::LocalTime);
}

QCoro::Task<> RecordingAutoDeleteService::applySettings(AppSettings settings) {
    m_settings = std::move(settings);
    // Bumping the generation makes any timer pass still running leave the planning to this call.
    ++m_generation;
    m_timer.reset();
    m_nextRunAt.reset();
    if (!enabled()) co_return;
    const QDateTime now = m_clock->now();
    // With the time set to 02:00, settings applied at 09:00 start a pass now, and the timer below
    // aims at 02:00 tomorrow. Applied at 01:00, no pass starts and the timer aims at 02:00 today.
    if (runTimeOn(now.date()) <= now) fireAndForget(ignoreCount(runCleanup(now)), m_logger.get());
    scheduleNextRun(now);
}

void RecordingAutoDeleteService::scheduleNextRun(std::optional<QDateTime> now) {
    const QDateTime from = now.value_or(m_clock->now());
    QDateTime next = runTimeOn(from.date());
    // A run time that has already passed today moves to the next day.
    if (next <= from) next = next.addSecs(kSecondsPerDay);
    m_nextRunAt = next;
    // The callback carries the generation current when the timer was armed, for runPlannedPass to
    // compare later.
    m_timer = m_clock->startTimer(std::chrono::milliseconds(from.msecsTo(next)), [this, generation = m_generation] {
        fireAndForget(runPlannedPass(generation), m_logger.get());
    });
}

QCoro::Task<> RecordingAutoDeleteService::runPlannedPass(quint64 generation) {
    // The armed timer has fired, so it is dropped and nextRunAt stays empty until the next plan.
    m_timer.reset();
    m_nextRunAt.reset();
    QPointer<RecordingAutoDeleteService> self(this);
    (void)co_await runCleanup();
    // Re-planned or disposed meanwhile: that call has already decided what comes next.
    if (!self || self->m_generation != generation) co_return;
    // Only a pass still in its own generation plans the next day.
    self->scheduleNextRun();
}

void RecordingAutoDeleteService::dispose() {
    ++m_generation;
    m_timer.reset();
    m_nextRunAt.reset();
}

QCoro::Task<> RecordingAutoDeleteService::deleteRecordingFiles(Recording recording) {
    // Only a path the library wrote (absolute) says which folder the clip's files are in.
    if (!QFileInfo(recording.localPath).isAbsolute()) co_return;
    auto removal = runInBackground([recording] {
        removeIfExists(recording.localPath);
        if (recording.compressedPath) removeIfExists(*recording.compressedPath);
        // The metadata file sits beside the video under fileName's name without its last suffix:
        // "a.mp4" gives "a.metadata.json".
        removeIfExists(QFileInfo(recording.localPath).absoluteDir().filePath(
            QFileInfo(recording.fileName).completeBaseName() + QStringLiteral(".metadata.json")));
    });
    co_await std::move(removal);
    // Pruning starts at the folder holding the video.
    co_await pruneEmptyDirectories(QFileInfo(recording.localPath).absolutePath());
}

QCoro::Task<> RecordingAutoDeleteService::pruneEmptyDirectories(QString directory) {
    auto pruning = runInBackground([directory] { pruneEmptyDirectoriesBlocking(directory); });
    co_await std::move(pruning);
}

QCoro::Task<int> RecordingAutoDeleteService::runCleanup(std::optional<QDateTime> now) {
    // A pass started while another runs returns 0 at once instead of overlapping it.
    if (m_running) co_return 0;
    if (!enabled()) co_return 0;
    m_running = true;
    QPointer<RecordingAutoDeleteService> self(this);
    // Local copies of the shared pointers keep the repository, logger and journal alive if the
    // service is destroyed while the pass waits.
    auto repository = m_repository;
    auto logger = m_logger;
    auto journal = m_journal;
    const int retentionDays = m_settings.videoAutoDeleteRetentionDays;
    const QDateTime at = now.value_or(m_clock->now());
    // A retention of 30 days cuts at 30 × 86400 = 2,592,000 seconds before `at`.
    const QDateTime cutoff = at.addSecs(-kSecondsPerDay * retentionDays);
    int handled = 0;
    bool failed = false;
    try {
        const auto expired = co_await repository->getExpiredBefore(cutoff);
        for (const auto& recording : expired) {
            // Files go first, so if deleting them throws, this row is not marked deleted. Rows
            // handled before the failure stay deleted.
            co_await deleteRecordingFiles(recording);
            co_await repository->markDeleted(recording.uuid);
            if (journal) journal->record(JournalKind::clipExpired, journalDetailsOf(recording) << retention(retentionDays));
            ++handled;
        }
        if (handled > 0) {
            logger->info(QStringLiteral("Auto-deleted %1 recordings older than %2")
                             .arg(handled)
                             .arg(toIsoLocalText(cutoff)));
        }
    } catch (...) {
        logger->error(std::current_exception());
        failed = true;
    }
    // After the service is destroyed, nothing of it is touched: m_running is cleared only on a
    // live service.
    if (!self) co_return failed ? 0 : handled;
    self->m_running = false;
    // Also runs after a failure if some rows were already marked deleted, even though the returned
    // count is then 0.
    if (handled > 0 && self->m_recordingsChanged) self->m_recordingsChanged();
    co_return failed ? 0 : handled;
}

} // namespace corvanta
