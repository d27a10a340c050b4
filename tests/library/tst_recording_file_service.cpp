// The clip file actions: the trash folder on real files, and the desktop shell asked (or not)
// through a recording shell that starts nothing.
#include "core/errors/app_error.h"
#include "features/library/data/recording_file_service.h"
#include "support/manual_clock.h"
#include "support/recording_desktop_shell.h"
#include "support/run_task.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace corvanta;
using Request = test::RecordingDesktopShell::Request;

namespace {

// Creates any missing parent folders first, so a test can place a file deep inside the clip folder
// in one call. If the open fails, QVERIFY fails the running test and returns from this helper
// only.
void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Returns an empty array when the file cannot be opened, so a missing file fails the QCOMPARE that
// follows instead of throwing.
QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// init() gives every test slot a fresh shell, clock and service, and cleanup() empties the
// temporary folder, so no file or recorded request carries over from one test to the next.
class TestRecordingFileService : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Keeps every request the service makes of the desktop shell. Tests read its requests list and
    // set failWith to make the next call fail.
    std::shared_ptr<test::RecordingDesktopShell> m_shell;
    // Pinned at m_nowMs, so any trash name that needs a time suffix comes out predictable.
    std::shared_ptr<test::ManualClock> m_clock;
    std::unique_ptr<RecordingFileService> m_service;
    // Milliseconds since the epoch; the expected collision names below end in exactly these
    // digits.
    const qint64 m_nowMs = 1718000000123;

    // A nested folder inside the temporary directory. The trash folder is expected as .trash
    // inside this clip folder, beside the clip.
    QString clipFolder() const { return m_dir.filePath(QStringLiteral("2025/03/01/TH123456789")); }

private Q_SLOTS:
    void init() {
        QVERIFY(m_dir.isValid());
        m_shell = std::make_shared<test::RecordingDesktopShell>();
        m_clock = std::make_shared<test::ManualClock>(QDateTime::fromMSecsSinceEpoch(m_nowMs));
        // Shell and clock are shared, so the test can still inspect the shell's requests and
        // change its failWith after handing them to the service.
        m_service = std::make_unique<RecordingFileService>(m_shell, m_clock);
    }

    // Removes everything written under the temporary directory; write() recreates folders with
    // mkpath, so the next test starts from nothing.
    void cleanup() { QVERIFY(QDir(m_dir.path()).removeRecursively()); }

    // The plain name first; a name already in the trash gets the time in milliseconds.
    void moveToTrashWithCollision() {
        const QString clip = clipFolder() + QStringLiteral("/TH123456789_20250301_140322.mp4");
        const QString metadata = clipFolder() + QStringLiteral("/TH123456789_20250301_140322.metadata.json");
        write(clip, "first");
        write(metadata, "{}");

        // On the first move the trash name is free, so the file keeps its plain name.
        const QString first = test::runTask(m_service->moveToTrash(clip));
        QCOMPARE(first, clipFolder() + QStringLiteral("/.trash/TH123456789_20250301_140322.mp4"));
        QCOMPARE(read(first), QByteArray("first"));
        QVERIFY(!QFileInfo::exists(clip));
        QVERIFY2(QFileInfo::exists(metadata), "only the video moves");

        // A new file at the original path now collides with the trashed one, which forces the name
        // with the millisecond suffix.
        write(clip, "second");
        const QString second = test::runTask(m_service->moveToTrash(clip));
        QCOMPARE(second, clipFolder() + QStringLiteral("/.trash/TH123456789_20250301_140322_1718000000123.mp4"));
        QCOMPARE(read(second), QByteArray("second"));
        QCOMPARE(read(first), QByteArray("first"));
        // Moving to the trash never goes through the desktop shell.
        QVERIFY(m_shell->requests.empty());
    }

    // trashTarget depends only on the path, whether the plain name is taken, and the time; no file
    // is touched. In the last row the suffix goes before the final extension only: A.b.compressed
    // + _1718000000123 + .mp4.
    void trashNames_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("target");
        QTest::newRow("free") << "/c/A_1.mp4" << false << "/c/.trash/A_1.mp4";
        QTest::newRow("taken") << "/c/A_1.mp4" << true << "/c/.trash/A_1_1718000000123.mp4";
        QTest::newRow("no extension") << "/c/A_1" << true << "/c/.trash/A_1_1718000000123";
        QTest::newRow("dots in the name") << "/c/A.b.compressed.mp4" << true
                                          << "/c/.trash/A.b.compressed_1718000000123.mp4";
    }

    void trashNames() {
        QFETCH(QString, path);
        QFETCH(bool, taken);
        // QTEST compares the result with the current row's "target" column.
        QTEST(RecordingFileService::trashTarget(path, taken, m_nowMs), "target");
    }

    void moveToTrashOfAMissingFileCreatesNothing() {
        const QString clip = clipFolder() + QStringLiteral("/gone.mp4");
        QDir().mkpath(clipFolder());
        // A missing clip gives back its own path unchanged, and the trash folder is never created.
        QCOMPARE(test::runTask(m_service->moveToTrash(clip)), clip);
        QVERIFY(!QFileInfo::exists(clipFolder() + QStringLiteral("/.trash")));
    }

    // A trash folder that cannot be made (a file stands in its place) fails; the clip stays put.
    void moveToTrashFailureIsPassedOn() {
        const QString clip = clipFolder() + QStringLiteral("/A.mp4");
        write(clip, "clip");
        // A plain file named .trash blocks creating the folder of that name.
        write(clipFolder() + QStringLiteral("/.trash"), "not a folder");
        QVERIFY_THROWS_EXCEPTION(FileSystemError, test::runTask(m_service->moveToTrash(clip)));
        QCOMPARE(read(clip), QByteArray("clip"));
    }

    // Each action has its own message text, and the text is compared exactly.
    void actionsOnAMissingFile_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("message");
        QTest::newRow("openFolder") << "openFolder" << "ไม่พบไฟล์วิดีโอในเครื่อง";
        QTest::newRow("play") << "play" << "Video file does not exist.";
    }

    // The product's message, and no program is asked to start.
    void actionsOnAMissingFile() {
        QFETCH(QString, action);
        const QString clip = clipFolder() + QStringLiteral("/gone.mp4");
        try {
            // Both actions must throw FileSystemError before they reach the shell.
            test::runTask(action == "play" ? m_service->play(clip) : m_service->openFolder(clip));
            QFAIL("the action succeeded without a file");
        } catch (const FileSystemError& error) {
            QTEST(error.message(), "message");
        }
        // Checked after the catch: the file check comes before any shell request, so nothing is
        // recorded.
        QVERIFY(m_shell->requests.empty());
    }

    void actionsOnAFile() {
        const QString clip = clipFolder() + QStringLiteral("/A.mp4");
        write(clip, "clip");
        test::runTask(m_service->openFolder(clip));
        test::runTask(m_service->play(clip));
        test::runTask(m_service->share(clip));
        // Requests are compared in order. Only share carries a third value, a title text.
        const std::vector<Request> expected{{"showInFolder", clip, {}},
                                            {"openFile", clip, {}},
                                            {"shareFile", clip, "Velmora video"}};
        QCOMPARE(m_shell->requests, expected);
    }

    // Share hands the path over whether or not the file exists, and passes the shell's failure on.
    void shareOfAMissingFile() {
        const QString clip = clipFolder() + QStringLiteral("/gone.mp4");
        // This first share succeeds even though the file does not exist.
        test::runTask(m_service->share(clip));
        // From here on, the recording shell fails its calls with this message.
        m_shell->failWith = QStringLiteral("share sheet unavailable");
        try {
            test::runTask(m_service->share(clip));
            QFAIL("the shell's failure was lost");
        } catch (const AppError& error) {
            QCOMPARE(error.message(), QStringLiteral("share sheet unavailable"));
        }
        // Both calls are recorded, including the one that failed.
        QCOMPARE(m_shell->requests.size(), 2u);
        QCOMPARE(m_shell->requests.front(), (Request{"shareFile", clip, "Velmora video"}));
    }
};

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestRecordingFileService)
#include "tst_recording_file_service.moc"
