// The evidence check on real clips: stored by the real finalisation into a real library and
// database, then tampered with on disk the way a dispute would find them.
#include "app/startup/evidence_command.h"
#include "core/database/app_database.h"
#include "core/logging/app_logger.h"
#include "features/library/data/recordings_schema.h"
#include "features/library/data/sqlite_recording_repository.h"
#include "features/library/domain/evidence_check.h"
#include "features/library/domain/recording_storage.h"
#include "support/media.h"
#include "support/run_task.h"
#include "support/temp_profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

using namespace corvanta;

namespace {

struct Library {
    test::TempProfile profile;
    std::shared_ptr<AppDatabase> database;
    std::shared_ptr<SqliteRecordingRepository> repository;
    QString root;
    QList<Recording> clips;

    Library() {
        database = std::make_shared<AppDatabase>(std::make_shared<AppLogger>(AppLogger::Options{false}),
                                                 profile.folders().applicationSupport, recordingsDatabaseSchema());
        test::runTask(database->initialize());
        repository = std::make_shared<SqliteRecordingRepository>(database);
        root = RecordingStorage(profile.folders().documents).resolveRoot(QString());
    }

    // A real clip taken into the library; registered in the database unless told otherwise.
    Recording store(const QString& tracking, bool registered = true) {
        QDir().mkpath(profile.folders().temporary);
        const QString incoming = QDir(profile.folders().temporary).filePath(tracking + QStringLiteral(".mp4"));
        if (!test::makeClip(incoming, 1.0, QStringLiteral("testsrc=size=160x120:rate=10"), false)) qFatal("no clip");
        RecordingStorage::FinalizeRequest request;
        request.tempVideoPath = incoming;
        request.trackingNumber = tracking;
        request.finishedAt = QDateTime::currentDateTime();
        request.startedAt = request.finishedAt.addSecs(-1);
        request.stationName = QStringLiteral("Desk 1");
        auto recording = test::runTask(RecordingStorage(profile.folders().documents).finalize(request));
        if (registered) test::runTask(repository->insert(recording));
        clips << recording;
        return recording;
    }

    QList<EvidenceFinding> check(const QString& path) { return test::runTask(EvidenceCheck(repository).check(path)); }
};

QString metadataOf(const Recording& r) {
    const QFileInfo clip(r.localPath);
    return clip.dir().filePath(clip.completeBaseName() + QStringLiteral(".metadata.json"));
}

void flipByte(const QString& path, qint64 offset) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    file.seek(offset);
    char byte = 0;
    QVERIFY(file.getChar(&byte));
    file.seek(offset);
    QVERIFY(file.putChar(char(byte ^ 0x01)));
}

} // namespace

class TestEvidenceCheck : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void verdicts_data() {
        QTest::addColumn<QString>("tampering");
        QTest::addColumn<EvidenceVerdict>("verdict");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("untouched") << "none" << EvidenceVerdict::intact << "" << 0;
        QTest::newRow("one byte changed") << "byte" << EvidenceVerdict::altered << "SHA-256 differs from the metadata file" << 1;
        QTest::newRow("cut short") << "truncate" << EvidenceVerdict::altered << "size differs from the database" << 1;
        QTest::newRow("metadata file gone") << "no metadata" << EvidenceVerdict::missing << "the metadata file is gone" << 2;
        QTest::newRow("metadata hash rewritten") << "metadata hash" << EvidenceVerdict::altered
                                                 << "SHA-256 differs from the metadata file" << 1;
        QTest::newRow("metadata not JSON") << "metadata garbage" << EvidenceVerdict::altered << "not valid JSON" << 1;
        QTest::newRow("clip gone") << "no clip" << EvidenceVerdict::missing << "the clip file is gone" << 2;
        QTest::newRow("never registered") << "no row" << EvidenceVerdict::notRegistered << "no database row" << 3;
    }

    // One clip among intact ones, checked by folder: only that clip gets the verdict.
    void verdicts() {
        QFETCH(QString, tampering);
        QFETCH(EvidenceVerdict, verdict);
        QFETCH(QString, reason);
        QFETCH(int, exitCode);
        Library library;
        library.store(QStringLiteral("TH0001"));
        const Recording target = library.store(QStringLiteral("TH0002"), tampering != QLatin1String("no row"));
        const QString metadata = metadataOf(target);
        if (tampering == QLatin1String("byte")) flipByte(target.localPath, target.fileSize / 2);
        if (tampering == QLatin1String("truncate")) QVERIFY(QFile::resize(target.localPath, target.fileSize - 100));
        if (tampering == QLatin1String("no metadata")) QVERIFY(QFile::remove(metadata));
        if (tampering == QLatin1String("no clip")) QVERIFY(QFile::remove(target.localPath));
        if (tampering.startsWith(QLatin1String("metadata "))) {
            QFile file(metadata);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QByteArray text = file.readAll();
            file.close();
            text = tampering == QLatin1String("metadata hash")
                       ? text.replace(target.sha256.toLatin1(), QByteArray(64, 'a'))
                       : text.left(text.size() / 2);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text);
        }

        const auto findings = library.check(library.root);
        QCOMPARE(findings.size(), 2);
        for (const auto& finding : findings) {
            if (QFileInfo(finding.clipPath).fileName() == QFileInfo(target.localPath).fileName()) {
                QCOMPARE(finding.verdict, verdict);
                QVERIFY2(finding.reason.contains(reason), qPrintable(finding.reason));
            } else {
                QCOMPARE(finding.verdict, EvidenceVerdict::intact);
            }
        }
        QCOMPARE(EvidenceCheck::exitCode(findings), exitCode);
    }

    // One clip by its own path; derived files and the trash are not evidence.
    void singleClipAndSkippedFiles() {
        Library library;
        const Recording clip = library.store(QStringLiteral("TH0003"));
        const QString folder = QFileInfo(clip.localPath).absolutePath();
        QVERIFY(QFile::copy(clip.localPath, QDir(folder).filePath(QStringLiteral("x.compressed.mp4"))));
        QVERIFY(QDir(folder).mkpath(QStringLiteral(".trash")));
        QVERIFY(QFile::copy(clip.localPath, QDir(folder).filePath(QStringLiteral(".trash/old.mp4"))));
        QVERIFY(QFile::copy(clip.localPath, clip.localPath + QStringLiteral(".partial")));

        const auto one = library.check(clip.localPath);
        QCOMPARE(one.size(), 1);
        QCOMPARE(one.first().verdict, EvidenceVerdict::intact);
        QCOMPARE(library.check(library.root), one);
        QVERIFY_THROWS_EXCEPTION(FileSystemError, library.check(library.root + QStringLiteral("/nothing-here")));
    }

    // The program itself: `corvanta --verify FOLDER` over the user's own database, report on
    // standard output, the verdict in the exit code.
    void programReportsAndExits() {
#ifdef Q_OS_WIN
        QSKIP("The program's folders on Windows are the user's known folders; a child cannot be pointed elsewhere");
#else
        test::TempProfile home;
        const AppFolders folders{home.file(QStringLiteral("data/corvanta")), home.file(QStringLiteral("Documents")), {}, {}, {}};
        Library library;
        library.store(QStringLiteral("TH0004"));
        const Recording altered = library.store(QStringLiteral("TH0005"));
        flipByte(altered.localPath, 100);
        // The user's profile holds the database of `library`.
        QVERIFY(QDir().mkpath(home.file(QStringLiteral("data"))));
        QVERIFY(QFile::link(library.profile.folders().applicationSupport, folders.applicationSupport));

        QProcess program;
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.file(QStringLiteral("data")));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(CORVANTA_PROGRAM), {QStringLiteral("--verify"), library.root});
        QVERIFY(program.waitForFinished(60000));
        const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
        QCOMPARE(program.exitCode(), 1);
        QVERIFY2(out.contains(QStringLiteral("intact\t") + library.clips[0].localPath), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("altered\t") + altered.localPath), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("2 clips: 1 intact, 1 altered, 0 missing, 0 not registered")), qPrintable(out));
#endif
    }

    void commandOnAbsentFolders() {
        test::TempProfile home;
        const AppFolders folders{home.file(QStringLiteral("data/corvanta")), home.file(QStringLiteral("Documents")), {}, {}, {}};
        // A folder that does not exist: the check could not run.
        QStringList lines;
        const int code = test::runTask(runEvidenceCommand({home.file(QStringLiteral("nowhere"))}, folders,
                                                          [&](const QString& line) { lines << line; }));
        QCOMPARE(code, 4);
        QVERIFY(lines.last().startsWith(QStringLiteral("error\t")));

        // The station's own library before its first clip (no folder yet) is empty, not an error.
        lines.clear();
        test::TempProfile fresh;
        const int freshCode = test::runTask(runEvidenceCommand({}, fresh.folders(), [&](const QString& line) { lines << line; }));
        QCOMPARE(freshCode, 0);
        QVERIFY2(lines.last().startsWith(QStringLiteral("0 clips")), qPrintable(lines.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestEvidenceCheck)
#include "tst_evidence_check.moc"
