// The whole station killed outright (SIGKILL) at random moments of the parcel flow — while
// capturing, while the clip is being made ready, while it is taken into the library, right after
// it is saved — and started again each time. After every kill: the database opens and is sound,
// every listed clip is there whole (size and SHA-256 as registered), and no file under a final
// name is incomplete. The program runs as a child of this test (this executable started with a
// flag): the real start-up over a private profile, the simulated camera, parcels scanned in.
// CORVANTA_CRASH_SEED repeats a run; CORVANTA_CRASH_KILLS sets the number of kills.
#include "app/startup/composition_root.h"
#include "app/app_root.h"
#include "core/container/service_container.h"
#include "core/database/app_database.h"
#include "core/logging/app_logger.h"
#include "core/platform/file_digest.h"
#include "app/wiring/auth_providers.h"
#include "features/auth/domain/auth_controller.h"
#include "features/record/domain/camera_session_controller.h"
#include "features/record/presentation/record_screen.h"
#include "features/record/domain/recording_controller.h"
#include "app/wiring/record_providers.h"
#include "features/library/domain/recording_metadata.h"
#include "features/settings/domain/settings_controller.h"
#include "app/wiring/settings_providers.h"
#include "support/media.h"
#include "support/run_task.h"
#include "support/station.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <SQLiteCpp/SQLiteCpp.h>

#include <csignal>
#include <cstdio>

using namespace corvanta;
using namespace std::chrono_literals;

namespace {

// Passed as the first argument by startStation and recognised in main, where it switches this
// executable into the station child; the profile folder and the first parcel number follow it.
constexpr const char* kStationFlag = "--crash-station";

// Flushes after every line because stdout to a pipe is buffered by stdio, and a SIGKILL would
// discard anything still in the buffer before the parent's waitForLine could read it.
void say(const QByteArray& line) {
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

// The station: starts, signs in, then packs parcel after parcel until it is killed, telling the
// test every status the recording goes through. `first` numbers the parcels of this run.
int stationChild(const QString& root, int first) {
    CompositionRoot::Options options;
    options.folders = AppFolders::under(root);
    options.createLogger = [] { return std::make_shared<AppLogger>(AppLogger::Options{false}); };
    // Real start-up over the private profile, given up to 60 s; every later step reads services
    // from the container it returns.
    auto result = test::runTask(CompositionRoot(options).initialize(), 60s);
    auto& container = *result.container;
    auto& settings = container.read(settingsControllerProvider);
    // The library is root/library, the same folder checkLibrary walks after each kill.
    test::runTask(settings.setStorageFolder(root + QStringLiteral("/library")));
    test::runTask(settings.setCameraSettings(
        {.cameraResolution = CameraResolution::low, .cameraFps = 10, .recordAudio = false}));
    result.app->show();
    QApplication::setActiveWindow(result.app.get());
    auto& auth = container.read(authControllerProvider);
    // The result is not checked; if initialisation never finishes, the sign-in below fails and
    // qFatal ends the child.
    test::waitUntil([&] { return auth.state().initialized; });
    if (!test::runTask(auth.signIn(QStringLiteral("admin"), QString::fromLatin1(test::Station::adminPassword))))
        qFatal("admin could not sign in");
    auto& session = container.read(cameraSessionControllerProvider);
    test::waitUntil([&] { return session.buildFinished().isFinished(); }, 20s);
    if (!test::waitUntil([&] { return result.app->screen<RecordScreen>() != nullptr; }, 20s)) qFatal("no record screen");
    auto& recording = container.read(recordingControllerProvider);
    // Prints one STATUS line on every change the controller signals, so the same status can appear
    // several times; the parent only needs its first occurrence.
    QObject::connect(&recording, &ControllerBase::changed, &recording,
                     [&] { say("STATUS " + QByteArray(nameOf(recording.state().status).data())); });
    // Sent only once the record screen exists and the status printer is connected, so no status of
    // the first parcel is missed.
    say("READY");

    const auto scan = [&](const QString& code) {
        QLineEdit* field = result.app->screen<RecordScreen>()->trackingField();
        field->setFocus();
        QTest::keyClicks(field, code);
        QTest::keyClick(field, Qt::Key_Return);
    };
    for (int parcel = first;; ++parcel) {
        // The width of 6 is a minimum: parcel 3000 gives "TH003000", parcel 1000000 gives
        // "TH1000000".
        const QString tracking = QStringLiteral("TH%1").arg(parcel, 6, 10, QLatin1Char('0'));
        scan(tracking);
        if (!test::waitUntil([&] { return recording.state().status == RecordingStatus::recording; }, 30s))
            qFatal("the recording did not start");
        // bounded(900) yields 0..899, so each parcel records for 300 to 1199 ms; this uses the
        // global generator, not the test's seed.
        QTest::qWait(300 + int(QRandomGenerator::global()->bounded(900)));
        scan(tracking);
        test::waitUntil([&] {
            const auto status = recording.state().status;
            return status == RecordingStatus::completed || status == RecordingStatus::error;
        }, 60s);
        // An error or a 60 s timeout aborts the child, which the parent sees as the process ending
        // inside waitForLine.
        if (recording.state().status != RecordingStatus::completed) qFatal("a parcel failed");
    }
}

// listed counts rows not soft-deleted; faults holds one message per problem found, and an empty
// list means the library is whole.
struct LibraryCheck {
    int listed = 0;
    QStringList faults;
};

// What a kill may never leave behind.
LibraryCheck checkLibrary(const QString& root) {
    LibraryCheck check;
    // AppDatabase is built here only to obtain its database path, from the same folder layout the
    // child used.
    const QString databasePath =
        AppDatabase(std::make_shared<AppLogger>(AppLogger::Options{false}), AppFolders::under(root).applicationSupport, {})
            .databasePath();
    try {
        // Opened read-only so that checking never writes to the file it judges; a failed open
        // throws and is reported below as a fault.
        SQLite::Database db(databasePath.toStdString(), SQLite::OPEN_READONLY);
        const std::string integrity = db.execAndGet("PRAGMA integrity_check").getString();
        if (integrity != "ok") check.faults << QStringLiteral("database: %1").arg(QString::fromStdString(integrity));
        SQLite::Statement rows(db, "SELECT local_path, file_size, sha256 FROM recordings WHERE deleted_at IS NULL");
        while (rows.executeStep()) {
            ++check.listed;
            const QString path = QString::fromStdString(rows.getColumn(0).getString());
            const QFileInfo clip(path);
            // Checks run cheapest first, and only the first fault is recorded for each row:
            // missing, then wrong size, then wrong digest.
            if (!clip.exists()) check.faults << QStringLiteral("listed clip missing: %1").arg(path);
            else if (clip.size() != rows.getColumn(1).getInt64()) check.faults << QStringLiteral("listed clip truncated: %1").arg(path);
            else if (sha256OfFile(path) != QString::fromStdString(rows.getColumn(2).getString()))
                check.faults << QStringLiteral("listed clip changed: %1").arg(path);
        }
    } catch (const std::exception& e) {
        check.faults << QStringLiteral("database does not open: %1").arg(QString::fromUtf8(e.what()));
    }
    // Hidden files are included so that dot-named leftovers are also checked; the walk covers
    // every subfolder of the library.
    QDirIterator it(root + QStringLiteral("/library"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String(".metadata.json"))) {
            QFile file(path);
            try {
                // Throwing sends an unreadable file to the same fault as a metadata file that
                // fails to parse.
                if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("unreadable");
                const auto metadata = parseRecordingMetadata(file.readAll());
                // The clip named in the metadata is resolved relative to the metadata file's own
                // folder.
                const QString clip = QFileInfo(path).dir().filePath(metadata.fileName);
                if (QFileInfo(clip).size() != metadata.fileSize || sha256OfFile(clip) != metadata.sha256)
                    check.faults << QStringLiteral("clip differs from its metadata: %1").arg(clip);
            } catch (const std::exception& e) {
                check.faults << QStringLiteral("incomplete metadata file %1: %2").arg(path, QString::fromUtf8(e.what()));
            }
        } else if (path.endsWith(QLatin1String(".mp4"))) {
            // A clip under its final name decodes to its end.
            const auto decoded = test::runTool(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"),
                                                                          QStringLiteral("-i"), path, QStringLiteral("-f"),
                                                                          QStringLiteral("null"), QStringLiteral("-")});
            // Any text on ffmpeg's error output counts as a fault, even when its exit code is 0.
            if (decoded.exitCode != 0 || !decoded.err.trimmed().isEmpty())
                check.faults << QStringLiteral("incomplete clip %1: %2").arg(path, QString::fromLocal8Bit(decoded.err.left(300)));
        }
    }
    return check;
}

} // namespace

class TestCrashConsistency final : public QObject {
    Q_OBJECT

    test::TempProfile m_profile;
    // Cleared on every start, so failure messages show only the current child's lines.
    QByteArray m_output; // everything the running station printed

    void startStation(QProcess& station, int first) {
        m_output.clear();
        station.setProgram(QCoreApplication::applicationFilePath());
        station.setArguments({QString::fromLatin1(kStationFlag), m_profile.path(), QString::number(first)});
        // The child's stderr goes straight to this test's stderr; only stdout is read, line by
        // line.
        station.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        station.start();
        QVERIFY2(station.waitForStarted(10000), qPrintable(station.errorString()));
    }

    // Lines read before the match are consumed, so the next call continues after them. Returns
    // false on timeout or as soon as the child has exited with no matching line left.
    bool waitForLine(QProcess& station, const QByteArray& line, int timeoutMs) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            while (station.canReadLine()) {
                const QByteArray read = station.readLine().trimmed();
                m_output += read + '\n';
                if (read == line) return true;
            }
            if (station.state() == QProcess::NotRunning) return false;
            station.waitForReadyRead(20);
        }
        return false;
    }

private Q_SLOTS:
    void initTestCase() {
        // Written once: every start, including the last one, shares this profile, so the library
        // builds up across all kills.
        test::writeStationConfig(m_profile, QString::fromLatin1(test::Station::adminPassword));
    }

    void killedAtRandomMoments() {
        // The seed only drives the kill delays; the child's recording lengths come from its own
        // global generator and differ between repeated runs.
        const quint32 seed = qEnvironmentVariableIsSet("CORVANTA_CRASH_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("CORVANTA_CRASH_SEED"))
                                 : QRandomGenerator::system()->generate();
        // Defaults to 12 kills, cycling three times through the four moments.
        const int kills = qEnvironmentVariableIsSet("CORVANTA_CRASH_KILLS") ? qEnvironmentVariableIntValue("CORVANTA_CRASH_KILLS") : 12;
        qInfo("seed %u (CORVANTA_CRASH_SEED repeats this run)", seed);
        QRandomGenerator random(seed);
        // The moment each kill aims at: a status the recording reaches, then a random delay.
        const QList<QPair<QByteArray, int>> moments{
            {"STATUS recording", 1200}, {"STATUS saving", 300}, {"STATUS saving", 3000}, {"STATUS completed", 200}};
        int survived = 0;
        for (int kill = 0; kill < kills; ++kill) {
            QProcess station;
            // Gives each run its own block of parcel numbers: kill 0 starts at 1000 and kill 11 at
            // 12000, distinct while a run packs fewer than 1000 parcels.
            startStation(station, 1000 * (kill + 1));
            QVERIFY2(waitForLine(station, "READY", 120000), m_output.constData());
            // Moments repeat in order: kill 5, for example, uses index 1, which waits for "STATUS
            // saving" and then up to 299 ms.
            const auto& [line, spread] = moments[kill % moments.size()];
            QVERIFY2(waitForLine(station, line, 90000), m_output.constData());
            // bounded(spread) yields 0..spread-1 ms after the status line was read.
            QTest::qWait(int(random.bounded(spread)));
            ::kill(pid_t(station.processId()), SIGKILL);
            QVERIFY(station.waitForFinished(10000));
            // Confirms the process ended abnormally instead of exiting on its own.
            QCOMPARE(station.exitStatus(), QProcess::CrashExit);

            // Runs while no station process is alive, so nothing changes the profile during the
            // check.
            const LibraryCheck check = checkLibrary(m_profile.path());
            QVERIFY2(check.faults.isEmpty(), qPrintable(QStringLiteral("after kill %1 (%2): %3")
                                                            .arg(kill + 1)
                                                            .arg(QString::fromLatin1(line))
                                                            .arg(check.faults.join(QLatin1Char('\n')))));
            ++survived;
            qInfo("kill %d at %s: %d clips listed, all whole", kill + 1, line.constData(), check.listed);
        }
        // A last start over what the kills left: it comes up and the library is still whole.
        QProcess station;
        // 999000 stays clear of the kill runs' numbers while there are fewer than 999 kills.
        startStation(station, 999000);
        // READY proves start-up succeeded over whatever the kills left; the child is then killed
        // straight away.
        QVERIFY2(waitForLine(station, "READY", 120000), m_output.constData());
        ::kill(pid_t(station.processId()), SIGKILL);
        QVERIFY(station.waitForFinished(10000));
        const LibraryCheck last = checkLibrary(m_profile.path());
        QVERIFY2(last.faults.isEmpty(), qPrintable(last.faults.join(QLatin1Char('\n'))));
        // Across every run, at least one parcel must have reached the library.
        QVERIFY2(last.listed > 0, "no parcel was ever saved");
        qInfo("crash consistency: %d kills survived with nothing lost, %d clips listed", survived, last.listed);
    }
};

int main(int argc, char** argv) {
    // Child mode needs the flag plus the profile and parcel arguments; any other command line runs
    // the Qt test with the full argv.
    if (argc >= 4 && qstrcmp(argv[1], kStationFlag) == 0) {
        QApplication app(argc, argv);
        return stationChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]).toInt());
    }
    QApplication app(argc, argv);
    TestCrashConsistency test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crash_consistency.moc"
