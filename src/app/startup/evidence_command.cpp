/*
 * Runs the evidence check in two settings. A command verifies named clips or folders, or else the
 * station's own library, and prints a report with an exit code. A start-up job checks yesterday's
 * and today's date folders and reports what it finds to the log, the journal and the alerts. Both
 * build an EvidenceCheck over a recording repository and await one check per path or folder.
 */
#include "app/startup/evidence_command.h"

#include "app/startup/composition_root.h"
#include "core/database/app_database.h"
#include "core/errors/app_error.h"
#include "core/journal/station_journal.h"
#include "core/logging/app_logger.h"
#include "core/platform/preferences_store.h"
#include "features/library/data/recordings_schema.h"
#include "features/library/data/sqlite_recording_repository.h"
#include "features/library/domain/evidence_alerts.h"
#include "features/library/domain/evidence_check.h"
#include "features/library/domain/recording_storage.h"
#include "features/settings/data/settings_repository.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

namespace corvanta {

// Any exception from opening the preferences, the database or a check ends the whole command with
// an error line and exit code 4; lines already printed stay printed.
QCoro::Task<int> runEvidenceCommand(QStringList paths, AppFolders folders, std::function<void(const QString&)> print) {
    try {
        auto logger = std::make_shared<AppLogger>(AppLogger::Options{false});
        // The station's own library is checked when no path is named; before its first clip it
        // does not exist yet, and an empty library is an intact one.
        const bool ownLibrary = paths.isEmpty();
        if (ownLibrary) {
            auto opening = PreferencesStore::open(CompositionRoot::preferencesFilePath(folders));
            auto preferences = co_await std::move(opening);
            SharedPreferencesSettingsRepository settingsRepository(preferences, logger);
            const AppSettings settings = co_await settingsRepository.load();
            // The library root comes from the stored storage-folder setting, resolved against the
            // documents folder.
            paths << RecordingStorage(folders.documents).resolveRoot(settings.storageFolder);
        }
        auto database = std::make_shared<AppDatabase>(logger, folders.applicationSupport, recordingsDatabaseSchema());
        co_await database->initialize();
        EvidenceCheck check(std::make_shared<SqliteRecordingRepository>(database));
        QList<EvidenceFinding> findings;
        for (const auto& path : paths) {
            // Only the own library's root is skipped when it is missing; a named path that does
            // not exist is still handed to the check.
            if (ownLibrary && !QFileInfo::exists(path)) continue;
            auto checking = check.check(path);
            const auto found = co_await std::move(checking);
            for (const auto& finding : found) print(EvidenceCheck::reportLine(finding));
            findings += found;
        }
        // The summary is printed even when no path was checked, as for a station with no clips
        // yet.
        print(EvidenceCheck::summaryLine(findings));
        co_return EvidenceCheck::exitCode(findings);
    } catch (...) {
        print(QStringLiteral("error\t") + errorText(std::current_exception()));
        co_return 4;
    }
}

namespace {

void journalFinding(StationJournal& journal, const EvidenceFinding& finding) {
    // Only altered and missing clips are journaled; any other verdict goes no further than the
    // log.
    if (finding.verdict != EvidenceVerdict::altered && finding.verdict != EvidenceVerdict::missing) return;
    journal.record(finding.verdict == EvidenceVerdict::altered ? JournalKind::clipAltered : JournalKind::clipMissing,
                   {{QStringLiteral("file"), finding.clipPath}, {QStringLiteral("reason"), finding.reason}});
}

} // namespace

QCoro::Task<> checkRecentEvidence(std::shared_ptr<RecordingRepository> repository, QString root,
                                  std::shared_ptr<AppLogger> logger, std::shared_ptr<StationJournal> journal,
                                  std::shared_ptr<EvidenceAlerts> alerts) {
    EvidenceCheck check(std::move(repository));
    const QDate today = QDate::currentDate();
    for (const QDate day : {today.addDays(-1), today}) {
        // The folders are root/yyyy/MM/dd for yesterday and then for today; a day with no folder
        // is skipped.
        const QString folder = QDir(root).filePath(day.toString(QStringLiteral("yyyy/MM/dd")));
        if (!QFileInfo(folder).isDir()) continue;
        // Each folder has its own try, so a failure on yesterday's folder is logged and today's
        // folder is still checked.
        try {
            auto checking = check.check(folder);
            const auto findings = co_await std::move(checking);
            for (const auto& finding : findings) {
                if (finding.verdict != EvidenceVerdict::intact)
                    logger->warning(QStringLiteral("Evidence check: ") + EvidenceCheck::reportLine(finding));
                if (journal) journalFinding(*journal, finding);
            }
            // The alerts receive every finding, intact ones included.
            if (alerts) alerts->add(findings);
            logger->info(QStringLiteral("Evidence check of %1: %2").arg(folder, EvidenceCheck::summaryLine(findings)));
        } catch (...) {
            logger->warning(QStringLiteral("Evidence check of %1 failed: %2").arg(folder, errorText(std::current_exception())));
        }
    }
}

} // namespace corvanta
