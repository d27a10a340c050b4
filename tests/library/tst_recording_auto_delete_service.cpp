#include "features/library/data/recordings_schema.h"
#include "core/database/app_database.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include "core/logging/app_logger.h"
#include "features/library/domain/recording_auto_delete_service.h"
#include "features/library/data/sqlite_recording_repository.h"
#include "support/manual_clock.h"
#include "support/run_task.h"
#include "support/temp_profile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

using namespace corvanta;

namespace {

QDateTime at(int month, int day, int hour, int minute, int second = 0) {
    return QDateTime(QDate(2025, month, day), QTime(hour, minute, second), Qt::LocalTime);
}

AppSettings autoDelete(bool enabled, int retentionDays = 30, int hour = 3, int minute = 0) {
    return defaultAppSettings().copyWith({.videoAutoDeleteEnabled = enabled,
                                          .videoAutoDeleteRetentionDays = retentionDays,
                                          .videoAutoDeleteHour = hour,
                                          .videoAutoDeleteMinute = minute});
}

void touch(const QString& path, const QByteArray& bytes = "x") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestRecordingAutoDeleteService : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempProfile> m_profile;
    std::shared_ptr<AppDatabase> m_database;
    std::shared_ptr<SqliteRecordingRepository> m_repository;
    std::shared_ptr<AppLogger> m_logger;
    std::shared_ptr<test::ManualClock> m_clock;
    std::unique_ptr<RecordingAutoDeleteService> m_service;
    int m_changes = 0;

    QString root() const { return m_profile->file(QStringLiteral("library")); }

    // A clip laid out as the library lays it out, with its row.
    Recording addClip(const QString& uuid, const QString& tracking, const QDateTime& finishedAt, bool withFiles = true) {
        Recording r;
        r.uuid = uuid;
        r.trackingNumber = tracking;
        const QString folder = root() + finishedAt.toString(QStringLiteral("/yyyy/MM/dd/")) + tracking;
        const QString base = tracking + finishedAt.toString(QStringLiteral("_yyyyMMdd_HHmmss"));
        r.fileName = base + QStringLiteral(".mp4");
        r.localPath = folder + u'/' + r.fileName;
        r.startedAt = finishedAt.addSecs(-30);
        r.finishedAt = finishedAt;
        r.durationSeconds = 30;
        r.fileSize = 1;
        r.sha256 = QString(64, u'0');
        if (withFiles) {
            touch(r.localPath);
            touch(folder + u'/' + base + QStringLiteral(".metadata.json"), "{}");
        }
        test::runTask(m_repository->insert(r));
        return r;
    }

    QStringList liveUuids() {
        QStringList uuids;
        for (const auto& r : test::runTask(m_repository->getRecent(100000))) uuids << r.uuid;
        uuids.sort();
        return uuids;
    }

    QStringList filesUnderRoot() const {
        QStringList entries;
        QDirIterator it(root(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) entries << QDir(root()).relativeFilePath(it.next());
        entries.sort();
        return entries;
    }

private Q_SLOTS:
    void init() {
        m_profile = std::make_unique<test::TempProfile>();
        m_logger = std::make_shared<AppLogger>(AppLogger::Options{false});
        m_logger->captureEntries();
        m_database = std::make_shared<AppDatabase>(m_logger, m_profile->folders().applicationSupport, recordingsDatabaseSchema());
        test::runTask(m_database->initialize());
        m_clock = std::make_shared<test::ManualClock>(at(6, 30, 10, 0));
        m_repository = std::make_shared<SqliteRecordingRepository>(m_database, [clock = m_clock] { return clock->now(); });
        m_changes = 0;
        m_service = std::make_unique<RecordingAutoDeleteService>(m_repository, m_logger, m_clock, [this] { ++m_changes; });
        QVERIFY(QDir().mkpath(root()));
    }

    void cleanup() {
        m_service.reset();
        m_repository.reset();
        m_database.reset();
        m_profile.reset();
    }

    void enablingAfterTodaysTimeRunsAPassAndPlansTomorrow() {
        addClip("old", "TH1", at(5, 1, 12, 0));
        addClip("fresh", "TH2", at(6, 29, 12, 0));
        test::runTask(m_service->applySettings(autoDelete(true, 30, 3, 0)));

        QVERIFY(test::waitUntil([&] { return liveUuids() == QStringList{"fresh"}; }));
        QVERIFY(test::waitUntil([&] { return !m_service->isRunning(); }));
        QCOMPARE(m_service->nextRunAt(), std::optional<QDateTime>(at(7, 1, 3, 0)));
        QCOMPARE(m_clock->pendingTimers(), std::vector<QDateTime>{at(7, 1, 3, 0)});
        QCOMPARE(m_changes, 1);
    }

    void beforeTodaysTimeRunsNothingUntilTheTimerFires() {
        addClip("old", "TH1", at(5, 1, 12, 0));
        test::runTask(m_service->applySettings(autoDelete(true, 30, 23, 30)));
        QVERIFY(!m_service->isRunning());
        QTest::qWait(50);
        QCOMPARE(liveUuids(), QStringList{"old"});
        QCOMPARE(m_clock->pendingTimers(), std::vector<QDateTime>{at(6, 30, 23, 30)});

        // At 23:30 the timer runs the pass, and only after it has finished plans the next day.
        m_clock->advanceTo(at(6, 30, 23, 30));
        QVERIFY(test::waitUntil([&] { return liveUuids().isEmpty(); }));
        QVERIFY(test::waitUntil([&] { return m_service->nextRunAt().has_value(); }));
        QCOMPARE(m_clock->pendingTimers(), std::vector<QDateTime>{at(7, 1, 23, 30)});
        QVERIFY(!m_service->isRunning());
    }

    void disabledOrNoRetentionPlansNothing_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("retentionDays");
        QTest::newRow("disabled") << false << 30;
        QTest::newRow("zero days") << true << 0;
        QTest::newRow("negative days") << true << -5;
    }

    void disabledOrNoRetentionPlansNothing() {
        QFETCH(bool, enabled);
        QFETCH(int, retentionDays);
        addClip("old", "TH1", at(1, 1, 12, 0));
        test::runTask(m_service->applySettings(autoDelete(true, 30, 23, 0)));
        test::runTask(m_service->applySettings(autoDelete(enabled, retentionDays, 3, 0)));
        QVERIFY(m_clock->pendingTimers().empty());
        QCOMPARE(m_service->nextRunAt(), std::nullopt);
        QCOMPARE(test::runTask(m_service->runCleanup()), 0);
        QCOMPARE(liveUuids(), QStringList{"old"});
    }

    // 30 days before 03:00 on 30 June is 03:00 on 31 May: that instant is expired, a second later is not.
    void expiryIsAtOrBeforeTheCutoff() {
        addClip("at cutoff", "TH1", at(5, 31, 3, 0));
        addClip("second later", "TH2", at(5, 31, 3, 0, 1));
        addClip("older", "TH3", at(5, 2, 3, 0));
        test::runTask(m_service->applySettings(autoDelete(true, 30, 23, 0)));

        QCOMPARE(test::runTask(m_service->runCleanup(at(6, 30, 3, 0))), 2);
        QCOMPARE(liveUuids(), QStringList{"second later"});
        QVERIFY(m_logger->hasCaptured(LogLevel::info,
                                      QStringLiteral("Auto-deleted 2 recordings older than 2025-05-31T03:00:00.000")));
        QCOMPARE(m_changes, 1);
    }

    // Files, compressed copy and metadata go, and so do the dated folders left empty; the root stays.
    void deletesTheClipsFilesAndPrunesEmptiedFolders() {
        auto a = addClip("a", "TH1", at(5, 1, 8, 0));
        addClip("b", "TH2", at(5, 1, 9, 0));
        addClip("c", "TH3", at(5, 2, 9, 0));
        addClip("kept", "TH4", at(5, 20, 9, 0));
        // A compressed copy beside the clip, and a stranger's file in another clip's folder.
        const QString compressed = QFileInfo(a.localPath).absolutePath() + QStringLiteral("/a_small.mp4");
        touch(compressed);
        test::runTask(m_repository->updateCompression(CompressionStatus::compressed, "a", compressed, 1));
        touch(root() + QStringLiteral("/2025/05/02/TH3/notes.txt"));

        test::runTask(m_service->applySettings(autoDelete(true, 30, 23, 0)));
        QCOMPARE(test::runTask(m_service->runCleanup(at(6, 10, 3, 0))), 3);

        QCOMPARE(filesUnderRoot(), QStringList({"2025", "2025/05", "2025/05/02", "2025/05/02/TH3",
                                                "2025/05/02/TH3/notes.txt", "2025/05/20",
                                                "2025/05/20/TH4", "2025/05/20/TH4/TH4_20250520_090000.metadata.json",
                                                "2025/05/20/TH4/TH4_20250520_090000.mp4"}));
    }

    void lastClipTakesItsWholeDatedChainButNeverTheRoot() {
        addClip("only", "TH1", at(5, 1, 8, 0));
        test::runTask(m_service->applySettings(autoDelete(true, 30, 23, 0)));
        QCOMPARE(test::runTask(m_service->runCleanup()), 1);
        QVERIFY2(QFileInfo(root()).isDir(), "the storage root stays");
        QCOMPARE(filesUnderRoot(), QStringList());
    }

    // A clip outside the dated layout (moved by hand, or an old library) has its files removed,
    // but no folder above it is touched.
    void clipOutsideTheDatedLayoutPrunesNothing() {
        addClip("loose", "TH1", at(5, 1, 8, 0), false);
        const QString loose = root() + QStringLiteral("/TH1_20250501_080000.mp4");
        touch(loose);
        test::runTask(m_database->run([loose](SQLite::Database& db) {
            SQLite::Statement q(db, "UPDATE recordings SET local_path = ? WHERE uuid = 'loose'");
            q.bind(1, loose.toStdString());
            return q.exec();
        }));
        test::runTask(m_service->applySettings(autoDelete(true, 30, 23, 0)));
        QCOMPARE(test::runTask(m_service->runCleanup()), 1);
        QVERIFY(!QFile::exists(loose));
        QVERIFY2(QFileInfo(root()).isDir(), "the storage root stays even when the clip sat right in it");
    }

    void clipWhoseVideoIsGoneIsStillDeleted() {
        auto r = addClip("gone", "TH1", at(5, 1, 8, 0));
        QVERIFY(QFile::remove(r.localPath));
        test::runTask(m_service->applySettings(autoDelete(true, 30, 23, 0)));
        QCOMPARE(test::runTask(m_service->runCleanup()), 1);
        QCOMPARE(liveUuids(), QStringList());
        QVERIFY2(!QFileInfo::exists(root() + QStringLiteral("/2025/05/01/TH1/TH1_20250501_080000.metadata.json")),
                 "the metadata file goes too");
        QCOMPARE(filesUnderRoot(), QStringList());
    }

    // A file that cannot be deleted ends the pass: earlier clips stay deleted, the rest wait.
    void undeletableFileFailsThePass() {
        addClip("first", "TH1", at(5, 1, 8, 0));
        auto stuck = addClip("stuck", "TH2", at(5, 2, 8, 0));
        addClip("third", "TH3", at(5, 3, 8, 0));
        // A non-empty folder under the compressed copy's name cannot be removed as a file.
        const QString blocker = QFileInfo(stuck.localPath).absolutePath() + QStringLiteral("/stuck_small.mp4");
        touch(blocker + QStringLiteral("/inside"));
        test::runTask(m_repository->updateCompression(CompressionStatus::compressed, "stuck", blocker, 1));

        test::runTask(m_service->applySettings(autoDelete(true, 30, 23, 0)));
        QCOMPARE(test::runTask(m_service->runCleanup()), 0);
        QCOMPARE(liveUuids(), QStringList({"stuck", "third"}));
        QVERIFY(m_logger->hasCaptured(LogLevel::error, blocker));
        QVERIFY(!m_service->isRunning());
        QCOMPARE(m_changes, 1);

        // The next pass picks up where this one stopped.
        QDir(blocker).removeRecursively();
        QCOMPARE(test::runTask(m_service->runCleanup()), 2);
    }

    void onePassAtATime() {
        addClip("a", "TH1", at(5, 1, 8, 0));
        addClip("b", "TH2", at(5, 2, 8, 0));
        test::runTask(m_service->applySettings(autoDelete(true, 30, 23, 0)));
        auto first = m_service->runCleanup();
        QVERIFY(m_service->isRunning());
        QCOMPARE(test::runTask(m_service->runCleanup()), 0);
        QCOMPARE(test::runTask(std::move(first)), 2);
    }

    // Switching off cancels the planned pass; one already running finishes its work.
    void disablingCancelsTheTimerButNotARunningPass() {
        addClip("a", "TH1", at(5, 1, 8, 0));
        test::runTask(m_service->applySettings(autoDelete(true, 30, 23, 0)));
        QCOMPARE(m_clock->pendingTimers().size(), 1u);
        auto running = m_service->runCleanup();
        QVERIFY(m_service->isRunning());

        test::runTask(m_service->applySettings(autoDelete(false)));
        QVERIFY(m_clock->pendingTimers().empty());
        QCOMPARE(test::runTask(std::move(running)), 1);
        QCOMPARE(liveUuids(), QStringList());
        QVERIFY(m_clock->pendingTimers().empty());
    }

    // A timer pass that outlives a switch-off must not plan tomorrow's pass again.
    void switchedOffDuringATimerPassStaysOff() {
        addClip("a", "TH1", at(5, 1, 8, 0));
        test::runTask(m_service->applySettings(autoDelete(true, 30, 23, 0)));
        m_clock->advanceTo(at(6, 30, 23, 0));
        QVERIFY(m_service->isRunning());
        test::runTask(m_service->applySettings(autoDelete(false)));
        QVERIFY(test::waitUntil([&] { return !m_service->isRunning(); }));
        QTest::qWait(20);
        QVERIFY(m_clock->pendingTimers().empty());
        QCOMPARE(m_service->nextRunAt(), std::nullopt);
    }

    void disposeCancelsThePlannedPass() {
        test::runTask(m_service->applySettings(autoDelete(true, 30, 23, 0)));
        m_service->dispose();
        QVERIFY(m_clock->pendingTimers().empty());
        QCOMPARE(m_service->nextRunAt(), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestRecordingAutoDeleteService)
#include "tst_recording_auto_delete_service.moc"
