#include "app/app_root.h"
// The program killed outright (SIGKILL: no clean-up of its own runs) takes every worker process it
// started with it, and its next start removes what those workers left half-written. The program
// runs as a child of this test: this executable started again with a flag, doing the real start-up
// over a private profile with the simulated camera.
#include "app/startup/composition_root.h"
#include "app/startup/station_lock.h"
#include "core/logging/app_logger.h"
#include "app/wiring/auth_providers.h"
#include "app/wiring/record_providers.h"
#include "app/wiring/settings_providers.h"
#include "app/wiring/compression_providers.h"
#include "features/compression/domain/compression_controller.h"
#include "features/record/data/mp4_inspection.h"
#include "app/wiring/library_providers.h"
#include "features/library/domain/recording_repository.h"
#include "core/database/app_database.h"
#include "app/wiring/core_providers.h"
#include "features/auth/domain/auth_controller.h"
#include "features/record/domain/camera_session_controller.h"
#include "features/record/domain/recording_controller.h"
#include "features/settings/domain/settings_controller.h"
#include "support/run_task.h"
#include "support/station.h"
#include "support/temp_profile.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <SQLiteCpp/SQLiteCpp.h>

#include <csignal>
#include <cstdio>
#include <map>
#include <sys/types.h>

using namespace corvanta;
using namespace std::chrono_literals;

namespace {

constexpr const char* kStationFlag = "--station";
const QString kPassword = QStringLiteral("Station-Pw-1");

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// modes: "start" (start up, report, quit), "record" (start recording, then wait to be killed),
// "compress" (record a clip, store it, then wait to be killed while it is compressed).
int stationChild(const QString& mode, const QString& root) {
    CompositionRoot::Options options;
    options.folders = AppFolders::under(root);
    // The station's log goes to this test's output: a failure in the station says why.
    options.createLogger = [] { return std::make_shared<AppLogger>(AppLogger::Options{true}); };
    // As the program's own start: one running program per data folder.
    const auto lock = StationLock::claim(options.folders);
    if (!lock) {
        say("REFUSED");
        return 3;
    }
    auto result = test::runTask(CompositionRoot(options).initialize(), 60s);
    auto& container = *result.container;
    say("READY");
    if (mode == QLatin1String("start")) {
        // What the last run left behind goes into the library at start, though nobody signs in;
        // give it the time.
        const QDir captures(options.folders.captures);
        test::waitUntil([&] {
            return captures.entryList({QStringLiteral("capture-*"), QStringLiteral("recording-*")}, QDir::Files).isEmpty();
        }, 60s);
        test::runTask(container.shutdown(), 30s);
        return 0;
    }

    // A large picture: the encoder is busy when the kill comes.
    auto& settings = container.read(settingsControllerProvider);
    test::runTask(settings.setCameraSettings(
        {.cameraResolution = CameraResolution::veryHigh, .cameraFps = 30, .recordAudio = false}));
    result.app->show();
    auto& auth = container.read(authControllerProvider);
    test::waitUntil([&] { return auth.state().initialized; });
    if (!test::runTask(auth.signIn(QStringLiteral("admin"), kPassword))) qFatal("admin could not sign in");
    auto& session = container.read(cameraSessionControllerProvider);
    test::waitUntil([&] { return session.buildFinished().isFinished(); }, 20s);
    auto& recording = container.read(recordingControllerProvider);
    test::runTask(recording.startRecording(false, QString(), QStringLiteral("TH0001")), 30s);
    if (recording.state().status != RecordingStatus::recording) qFatal("the recording did not start");
    say("RECORDING");
    if (mode == QLatin1String("compress")) {
        QTest::qWait(6000);
        // finish(): should the program have begun a stop itself, it is waited out, and the state
        // then says why.
        auto stopping = recording.finish();
        (void)test::runTask(std::move(stopping), 10min);
        // Stored, registered and whole: a camera that kept sending pictures, however slowly on a
        // busy machine, is never taken for one that stopped.
        const auto& stored = recording.state();
        if (stored.status != RecordingStatus::completed)
            qFatal("the clip was not stored: %s %s", qPrintable(nameText(stored.status)),
                   stored.failure ? qPrintable(nameText(*stored.failure)) : "");
        auto recent = test::runTask(container.read(recordingRepositoryProvider).getRecent(1));
        test::runTask(settings.setCompressionSettings({.preset = CompressionPreset::veryslow}));
        auto& compression = container.read(compressionControllerProvider);
        auto compressing = compression.enqueue(std::move(recent));
        if (!compression.running()) qFatal("the compression did not start");
        say("COMPRESSING");
        const int exitCode = QApplication::exec();
        (void)compressing;
        return exitCode;
    }
    return QApplication::exec();
}

struct ProcessEntry {
    pid_t parent = 0;
    char state = '?';
};

// Every process on the system with its parent, read from /proc.
std::map<pid_t, ProcessEntry> processTable() {
    std::map<pid_t, ProcessEntry> table;
    const auto names = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const auto& name : names) {
        bool isPid = false;
        const pid_t pid = name.toInt(&isPid);
        if (!isPid) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(name));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        // "pid (comm) state ppid ...": the command name may itself hold spaces and brackets.
        const auto close = line.lastIndexOf(')');
        const auto fields = line.mid(close + 2).split(' ');
        if (close < 0 || fields.size() < 2) continue;
        table[pid] = {pid_t(fields[1].toInt()), fields[0].isEmpty() ? '?' : fields[0][0]};
    }
    return table;
}

QList<pid_t> descendantsOf(pid_t root) {
    const auto table = processTable();
    QList<pid_t> found;
    QList<pid_t> frontier{root};
    while (!frontier.isEmpty()) {
        const pid_t parent = frontier.takeFirst();
        for (const auto& [pid, entry] : table) {
            if (entry.parent == parent && !found.contains(pid)) {
                found << pid;
                frontier << pid;
            }
        }
    }
    return found;
}

QByteArray commandLine(pid_t pid) {
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return file.open(QIODevice::ReadOnly) ? file.readAll().replace('\0', ' ') : QByteArray();
}

// A killed child the system has not reaped yet is a zombie: it runs no more.
bool isRunning(pid_t pid) {
    const auto table = processTable();
    const auto it = table.find(pid);
    return it != table.end() && it->second.state != 'Z' && it->second.state != 'X';
}

} // namespace

class TestWorkerProcesses final : public QObject {
    Q_OBJECT

    test::TempProfile m_profile;

    QString captureFolder() const { return m_profile.folders().captures; }

    void startStation(QProcess& station, const QString& mode) {
        station.setProgram(QCoreApplication::applicationFilePath());
        station.setArguments({QString::fromLatin1(kStationFlag), mode, m_profile.path()});
        // The profile's temporary folder is the station's system temporary folder.
        QDir().mkpath(m_profile.folders().temporary);
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), m_profile.folders().temporary);
        station.setProcessEnvironment(environment);
        station.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        station.start();
        QVERIFY2(station.waitForStarted(10000), qPrintable(station.errorString()));
    }

    static bool waitForLine(QProcess& station, const QByteArray& expected, int timeoutMs) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            while (station.canReadLine()) {
                if (station.readLine().trimmed() == expected) return true;
            }
            if (station.state() == QProcess::NotRunning) return false;
            station.waitForReadyRead(200);
        }
        return false;
    }

    // Lists the program's children, kills it outright, and expects none of them running 2 s later.
    static void killAndExpectNoWorkerLeft(QProcess& station) {
        const pid_t program = pid_t(station.processId());
        const QList<pid_t> started = descendantsOf(program);
        QVERIFY2(!started.isEmpty(), "the program had no worker process to lose");
        ::kill(program, SIGKILL);
        QElapsedTimer sinceKill;
        sinceKill.start();
        QVERIFY(station.waitForFinished(5000));
        QCOMPARE(station.exitStatus(), QProcess::CrashExit);
        QList<pid_t> alive = started;
        while (!alive.isEmpty() && sinceKill.elapsed() < 2000) {
            alive.removeIf([](pid_t pid) { return !isRunning(pid); });
            QTest::qWait(20);
        }
        QStringList survivors;
        for (const pid_t pid : alive)
            survivors << QStringLiteral("%1 %2").arg(pid).arg(QString::fromLocal8Bit(commandLine(pid)));
        for (const pid_t pid : alive) ::kill(pid, SIGKILL); // never leave one behind this test
        QVERIFY2(alive.isEmpty(), qPrintable(QStringLiteral("still running 2 s after the kill: ") + survivors.join("; ")));
    }

    void startAgainAndQuit() {
        QProcess next;
        startStation(next, QStringLiteral("start"));
        QVERIFY2(waitForLine(next, "READY", 90000), "the program did not start again");
        QVERIFY(next.waitForFinished(90000));
        QCOMPARE(next.exitCode(), 0);
    }

private Q_SLOTS:
    void initTestCase() { test::writeStationConfig(m_profile, kPassword); }

    // Killed while recording: the live encoder goes with the program, the capture stays for
    // recovery, and the next start recovers it though nobody signs in, also after a power cut
    // (the system's temporary folder emptied, as at every boot).
    void killedProgramLeavesNoWorkerAndItsNextStartCleansUp() {
        QDir(captureFolder()).removeRecursively();

        QProcess station;
        startStation(station, QStringLiteral("record"));
        QVERIFY2(waitForLine(station, "RECORDING", 90000), "the program never started recording");
        const pid_t program = pid_t(station.processId());

        // The moment to kill: the encoder is writing and its capture holds a whole fragment, so
        // there is a clip to recover.
        const bool caught = test::waitUntil([&] {
            for (const pid_t pid : descendantsOf(program)) {
                const QByteArray command = commandLine(pid);
                if (!command.contains("ffmpeg")) continue;
                const auto output = QString::fromLocal8Bit(command.trimmed().split(' ').last());
                if (QFileInfo(output).size() > 0 && completeFragmentsLength(output) > 0) return true;
            }
            return false;
        }, 60s);
        QVERIFY2(caught, "the worker to kill the program under never showed up");

        killAndExpectNoWorkerLeft(station);
        if (QTest::currentTestFailed()) return;

        // What the dead program left in its capture folder: the capture (the operator's
        // recording, to be recovered), in a folder nobody else may enter.
        const QDir folder(captureFolder());
        QCOMPARE(QFileInfo(folder.path()).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                           QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                 QFile::Permissions());
        const auto captures = folder.entryList({QStringLiteral("*.mp4")}, QDir::Files);
        QStringList clips;
        for (const auto& name : captures) clips << folder.filePath(name);
        QCOMPARE(clips.size(), 1);
        const qint64 clipSize = QFileInfo(clips.first()).size();
        QVERIFY(clipSize > 0);
        // A file of the operator's is simply theirs: no capture to recover.
        const QString ownFile = folder.filePath(QStringLiteral("notes.mp4"));
        {
            QFile file(ownFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("kept");
        }
        // The power cut: the system's temporary folder is emptied before the next start.
        QVERIFY(QDir(m_profile.folders().temporary).removeRecursively());

        startAgainAndQuit();
        if (QTest::currentTestFailed()) return;
        QVERIFY2(!QFileInfo::exists(clips.first()), "the capture was not recovered at the start");
        {
            const QString databasePath =
                AppDatabase(nullptr, m_profile.folders().applicationSupport, {}).databasePath();
            SQLite::Database database(databasePath.toStdString(), SQLite::OPEN_READONLY);
            SQLite::Statement row(database, "SELECT COUNT(*) FROM recordings WHERE tracking_number = 'TH0001'");
            QVERIFY(row.executeStep());
            QCOMPARE(row.getColumn(0).getInt(), 1);
        }
        QVERIFY(QFileInfo::exists(ownFile));
        QFile::remove(ownFile);
    }

    // Started a second time over the same data folder while the first records: the second says
    // so and leaves; the first one's capture goes on untouched and is recovered once it is killed.
    void aSecondStartIsRefusedAndTouchesNothing() {
        QProcess first;
        startStation(first, QStringLiteral("record"));
        QVERIFY2(waitForLine(first, "RECORDING", 90000), "the program never started recording");
        const QDir folder(captureFolder());
        const auto descriptions = folder.entryList({QStringLiteral("capture-*.json")}, QDir::Files);
        QCOMPARE(descriptions.size(), 1);
        const QString description = folder.filePath(descriptions.first());
        const QString capture = description.chopped(5) + QStringLiteral(".mp4");
        QFile described(description);
        QVERIFY(described.open(QIODevice::ReadOnly));
        const QByteArray describedText = described.readAll();
        QVERIFY(test::waitUntil([&] { return QFileInfo(capture).size() > 0; }, 30s));
        const qint64 sizeBefore = QFileInfo(capture).size();

        QProcess second;
        startStation(second, QStringLiteral("start"));
        QVERIFY2(waitForLine(second, "REFUSED", 30000), "the second start was not refused");
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitCode(), 3);

        // The first one's capture is as it was, and still growing.
        QCOMPARE(folder.entryList({QStringLiteral("capture-*.json")}, QDir::Files), descriptions);
        QFile again(description);
        QVERIFY(again.open(QIODevice::ReadOnly));
        QCOMPARE(again.readAll(), describedText);
        QVERIFY2(test::waitUntil([&] { return QFileInfo(capture).size() > sizeBefore; }, 30s),
                 "the first capture stopped growing");
        QCOMPARE(first.state(), QProcess::Running);

        ::kill(pid_t(first.processId()), SIGKILL);
        QVERIFY(first.waitForFinished(10000));
        startAgainAndQuit();
        if (QTest::currentTestFailed()) return;
        QVERIFY(folder.entryList({QStringLiteral("capture-*"), QStringLiteral("recording-*")}, QDir::Files).isEmpty());
    }

    // A compression cut off by the kill: its ffmpeg goes with the program, and the next start
    // deletes the half-written copy and offers the clip for compression again; the clip is kept.
    void killedWhileCompressingLeavesTheClipAndNoPartialCopy() {
        QProcess station;
        startStation(station, QStringLiteral("compress"));
        QVERIFY2(waitForLine(station, "COMPRESSING", 150000), "the program never started compressing");
        const pid_t program = pid_t(station.processId());
        QString partialCopy;
        const bool caught = test::waitUntil([&] {
            for (const pid_t pid : descendantsOf(program)) {
                const auto words = commandLine(pid).trimmed().split(' ');
                for (const auto& word : words) {
                    if (!word.endsWith(".compressed.mp4")) continue;
                    if (QFileInfo(QString::fromLocal8Bit(word)).size() > 0) partialCopy = QString::fromLocal8Bit(word);
                }
            }
            return !partialCopy.isEmpty();
        }, 60s);
        QVERIFY2(caught, "no compression output was being written");
        killAndExpectNoWorkerLeft(station);
        if (QTest::currentTestFailed()) return;
        QVERIFY(QFileInfo::exists(partialCopy));
        const QString clip = partialCopy.chopped(int(qstrlen(".compressed.mp4"))) + QStringLiteral(".mp4");
        const qint64 clipSize = QFileInfo(clip).size();
        QVERIFY2(clipSize > 0, qPrintable(clip));

        startAgainAndQuit();
        if (QTest::currentTestFailed()) return;
        QVERIFY2(!QFileInfo::exists(partialCopy), "the half-written compressed copy is still there");
        QCOMPARE(QFileInfo(clip).size(), clipSize);
        const QString databasePath =
            AppDatabase(nullptr, m_profile.folders().applicationSupport, {}).databasePath();
        SQLite::Database database(databasePath.toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement row(database, "SELECT compression_status, compressed_path FROM recordings WHERE local_path = ?");
        row.bind(1, clip.toStdString());
        QVERIFY2(row.executeStep(), "the clip's row is gone");
        QCOMPARE(QString::fromStdString(row.getColumn(0).getString()), QStringLiteral("none"));
        QVERIFY(row.getColumn(1).isNull());
    }
};

int main(int argc, char** argv) {
    if (argc >= 4 && qstrcmp(argv[1], kStationFlag) == 0) {
        QApplication app(argc, argv);
        return stationChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QApplication app(argc, argv);
    TestWorkerProcesses test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_worker_processes.moc"
