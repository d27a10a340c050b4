// The platform layer's Windows branches, run for real (under Wine on the build machine): data
// protection, durable writes, folders, the installation configuration beside the program,
// Explorer's arguments, worker processes tied to the program's life, the installer's start, and
// library names and paths the way Windows spells them.
#include "core/errors/app_error.h"
#include "core/platform/app_folders.h"
#include "core/platform/child_processes.h"
#include "core/platform/data_protection.h"
#include "core/platform/desktop_shell.h"
#include "core/platform/durable_files.h"
#include "core/platform/installation_config.h"
#include "core/platform/installer_launch.h"
#include "features/library/domain/recording_storage.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

#include <cstdio>

using namespace corvanta;
using namespace std::chrono_literals;

namespace {

constexpr const char* kParentFlag = "--worker-parent";

// Started by the test as a stand-in for the station: starts one long-running worker tied to its
// own life, prints the worker's process id, then waits to be killed.
int workerParent(const QString& program) {
    QProcess worker;
    // Bound before the worker starts; workersDieWithTheProgram later kills this process outright
    // and expects this worker to end with it.
    bindToProgramLifetime(worker);
    // ffmpeg reads a generated test pattern at its real rate (-re) and discards it to the null
    // output, so it writes no file and keeps running until something ends it.
    worker.start(program, {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                           QStringLiteral("-re"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("testsrc=size=64x48:rate=5"), QStringLiteral("-f"), QStringLiteral("null"),
                           QStringLiteral("-")});
    // Exit code 2 means the worker never started; the test then reads no WORKER line and fails its
    // worker > 0 check.
    if (!worker.waitForStarted(30000)) return 2;
    // The test finds this exact "WORKER <pid>" form and takes the digits after the 7-character
    // prefix; the flush is needed because stdout is a pipe here, and buffered output would not
    // reach the test while this process sleeps.
    std::printf("WORKER %lld\n", static_cast<long long>(worker.processId()));
    std::fflush(stdout);
    ::Sleep(INFINITE);
    // Reached only if the sleep ever returns; in the test this process is killed first.
    return 0;
}

// A stand-in installer: started by its setup file name, it writes what it was given beside itself.
int fakeInstaller(int argc, char* argv[]) {
    // argv[0] is the copied setup file, so the marker lands in the download folder the test
    // watches.
    QFile marker(QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath() + QStringLiteral("/installer-ran.txt"));
    // Exit code 3 leaves no marker, and the test then times out after 30 s waiting for it.
    if (!marker.open(QIODevice::WriteOnly)) return 3;
    // One argument per line; given only "/S" the file holds "/S\n", which the test trims before
    // comparing.
    for (int i = 1; i < argc; ++i) marker.write(QByteArray(argv[i]) + '\n');
    return 0;
}

// Opening fails when no process has that id (or access is refused), which counts as dead; a
// zero-timeout wait returns WAIT_TIMEOUT only while the process is still running, because a
// process object is signalled once it exits.
bool processAlive(qint64 pid) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
    if (!process) return false;
    const bool alive = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return alive;
}

// ffmpeg.exe must sit in the same folder as the test executable.
QString bundledFfmpeg() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ffmpeg.exe"));
}

} // namespace

// Each private slot is one test case, run by QTest::qExec in declaration order; a slot ending in
// _data supplies the rows for the slot of the same name without it.
class TestWindowsPlatform final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Test mode would send QStandardPaths to test locations, so it is turned off to get the real
    // user folders that the folder test compares with %APPDATA%.
    void initTestCase() { QStandardPaths::setTestModeEnabled(false); }

    // DPAPI: a blob opens only as it was made; one changed byte is refused, never misread.
    void dataProtectionRoundTripAndDamagedBlob() {
        const auto protection = DataProtection::createForPlatform();
        // The Thai text makes the secret hold multi-byte UTF-8, not just ASCII.
        const QByteArray secret = QStringLiteral("1//refresh-token-ไทย").toUtf8();
        // transform(x, true) protects and transform(x, false) unprotects; runTask waits for each
        // result.
        const QByteArray blob = test::runTask(protection->transform(secret, true));
        // The plaintext bytes must not appear anywhere in the blob, not even as a substring.
        QVERIFY2(!blob.contains(secret), "the protected blob holds the secret in the clear");
        QCOMPARE(test::runTask(protection->transform(blob, false)), secret);

        // Under Wine (8.0) CryptUnprotectData accepted this damaged blob; Windows refuses it.
        if (qEnvironmentVariableIsSet("WINELOADER") || QFileInfo::exists(QStringLiteral("C:/windows/system32/winemenubuilder.exe")))
            QEXPECT_FAIL("", "Wine 8.0 accepts a damaged DPAPI blob", Continue);
        QByteArray damaged = blob;
        // XOR with 0x5A flips bits in the middle byte; with a 200-byte blob, byte 100 changes.
        damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x5A);
        QVERIFY_THROWS_EXCEPTION(AppError, test::runTask(protection->transform(damaged, false)));
        // Bytes that were never a blob at all must be refused too, with the same AppError.
        QVERIFY_THROWS_EXCEPTION(AppError, test::runTask(protection->transform(QByteArray("not a blob"), false)));
    }

    void durableWritesReachTheFileAndRefuseAClosedOne() {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("clip.partial")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 100000 bytes of 'x' are written, then the file and its folder are flushed before the
        // size is read back by name.
        file.write(QByteArray(100000, 'x'));
        flushFileToDisk(file);
        flushFolderToDisk(dir.path());
        QCOMPARE(QFileInfo(file.fileName()).size(), 100000);
        file.close();
        // Once the file is closed, the flush must throw FileSystemError instead of doing nothing.
        QVERIFY_THROWS_EXCEPTION(FileSystemError, flushFileToDisk(file));
    }

    // The program's data under %APPDATA%, the program folder where the .exe is.
    void foldersAreTheUsersWindowsFolders() {
        const auto folders = AppFolders::standard();
        const QString appData = QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA"));
        QVERIFY2(!appData.isEmpty(), "Windows names the roaming application data folder");
        // cleanPath turns backslashes into slashes and removes doubled separators, so both paths
        // compare equal however they are spelled.
        QCOMPARE(QDir::cleanPath(folders.applicationSupport), QDir::cleanPath(appData + QStringLiteral("/corvanta")));
        QCOMPARE(QDir::cleanPath(folders.programFolder), QDir::cleanPath(QCoreApplication::applicationDirPath()));
        // Index 1 is the colon of a drive letter, as in "C:/Users/...".
        QVERIFY2(folders.applicationSupport.at(1) == QLatin1Char(':'), "an absolute path with a drive letter");
    }

    void installationConfigurationIsFoundBesideTheProgram() {
        // With the variable unset, locate can only find the file beside the program.
        qunsetenv("CORVANTA_CONFIG");
        const auto folders = AppFolders::standard();
        const QString path = folders.programFolder + QStringLiteral("/corvanta.conf");
        // A file left by an earlier run is removed so that the first locate must return an empty
        // string.
        QFile::remove(path);
        QCOMPARE(InstallationConfig::locate(folders), QString());
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // CRLF line endings and a backslashed font path, as a Windows editor would save them;
            // the path must come back with its backslashes intact.
            file.write("[camera]\r\nbackend = simulated\r\n[overlay]\r\nfont_file = C:\\Windows\\Fonts\\tahoma.ttf\r\n");
        }
        const QString found = InstallationConfig::locate(folders);
        QCOMPARE(QDir::cleanPath(found), QDir::cleanPath(path));
        const auto config = InstallationConfig::read(found);
        // Removed before the checks so that a failing check does not leave the file for the next
        // run.
        QFile::remove(path);
        QVERIFY(config.usesSimulatedCamera());
        QCOMPARE(config.overlayFontFile, QStringLiteral("C:\\Windows\\Fonts\\tahoma.ttf"));
        // With no file, the default overlay font must end in tahoma.ttf, in any letter case.
        QVERIFY2(InstallationConfig::read(QString()).overlayFontFile.endsWith(QStringLiteral("tahoma.ttf"), Qt::CaseInsensitive),
                 "Tahoma holds Latin and Thai on Windows");
    }

    void explorerSelectsTheFileByItsWindowsPath() {
        // Forward slashes become backslashes, the Thai name and the blank survive unchanged, and
        // "/select," stays a separate argument ahead of the path.
        QCOMPARE(DesktopShell::explorerSelectArguments(QStringLiteral("C:/Users/ร้าน A/Documents/Velmora/2026/TH1/a.mp4")),
                 QStringList({QStringLiteral("/select,"), QStringLiteral("C:\\Users\\ร้าน A\\Documents\\Velmora\\2026\\TH1\\a.mp4")}));
        // The ".." is resolved: D:\Clips\..\Clips\b.mp4 becomes D:\Clips\b.mp4.
        QCOMPARE(DesktopShell::explorerSelectArguments(QStringLiteral("D:\\Clips\\..\\Clips\\b.mp4")).last(),
                 QStringLiteral("D:\\Clips\\b.mp4"));
    }

    // Killed outright, the program takes its ffmpeg.exe with it (the job object).
    void workersDieWithTheProgram() {
        QVERIFY2(QFileInfo(bundledFfmpeg()).isFile(), "ffmpeg.exe is beside the test program");
        QProcess parent;
        // Runs this test program again with the flag, so main sends it to workerParent with ffmpeg
        // as the worker.
        parent.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kParentFlag), bundledFfmpeg()});
        QVERIFY2(parent.waitForStarted(30000), qPrintable(parent.errorString()));
        qint64 worker = 0;
        QElapsedTimer clock;
        clock.start();
        // Stops once the pid is known, after 60 s, or as soon as the parent exits, for example
        // with code 2.
        while (worker == 0 && clock.elapsed() < 60000 && parent.state() == QProcess::Running) {
            parent.waitForReadyRead(500);
            while (parent.canReadLine()) {
                const QByteArray line = parent.readLine().trimmed();
                if (line.startsWith("WORKER ")) worker = line.mid(7).toLongLong();
            }
        }
        QVERIFY2(worker > 0, "the stand-in station started its worker");
        // Checking the worker is alive before the kill means that finding it dead afterwards can
        // only be the kill's doing.
        QVERIFY(processAlive(worker));
        parent.kill(); // TerminateProcess: nothing of the program's own runs
        QVERIFY(parent.waitForFinished(10000));
        QElapsedTimer sinceKill;
        sinceKill.start();
        while (processAlive(worker) && sinceKill.elapsed() < 5000) QTest::qWait(50);
        const bool survived = processAlive(worker);
        // The result is kept first and any survivor is ended, so a failing run does not leave
        // ffmpeg running past the test.
        if (survived) {
            HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, DWORD(worker));
            if (process) TerminateProcess(process, 1), CloseHandle(process);
        }
        QVERIFY2(!survived, "ffmpeg.exe was still running 5 s after the program was killed");
    }

    // The downloaded installer starts detached, silently, from a folder whose name has blanks.
    void installerStartsSilentlyFromItsDownloadFolder() {
        QTemporaryDir dir;
        // The blank in "Corvanta Updates" makes the launch handle a path with a space.
        const QString folder = dir.filePath(QStringLiteral("Corvanta Updates"));
        QVERIFY(QDir().mkpath(folder));
        const QString installer = InstallerLaunch::joinPath(folder, InstallerLaunch::fileName(QStringLiteral("1.2.3")));
        QCOMPARE(QFileInfo(installer).fileName(), QStringLiteral("Corvanta-1.2.3-Setup.exe"));
        // joinPath must give a pure backslash path with no forward slashes left.
        QVERIFY(installer.contains(QLatin1Char('\\')) && !installer.contains(QLatin1Char('/')));
        // A copy of this test program under the setup name; main sees the -Setup.exe ending and
        // runs fakeInstaller instead of the tests.
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), installer));
        const auto launch = InstallerLaunch::forInstaller(installer);
        QCOMPARE(launch.arguments, QStringList{QStringLiteral("/S")});
        // startDetached returns a process id, which is above zero when the start succeeded.
        QVERIFY(startDetached(launch.program, launch.arguments) > 0);
        const QString marker = QDir(folder).filePath(QStringLiteral("installer-ran.txt"));
        // Waits up to 30 s for a non-empty marker, since the detached installer runs on its own.
        QVERIFY2(test::waitUntil([&] { return QFileInfo(marker).size() > 0; }, 30s), "the installer did not run");
        QFile file(marker);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().trimmed(), QByteArray("/S"));
    }

    // Names Windows forbids or changes become folders that really exist under the same name.
    void libraryFolderNamesWindowsForbids_data() {
        // tracking is the raw name given to sanitizePathSegment; expected is the folder name it
        // must return.
        QTest::addColumn<QString>("tracking");
        QTest::addColumn<QString>("expected");
        // Device names gain a trailing underscore, so "CON" becomes "CON_".
        QTest::newRow("device") << QStringLiteral("CON") << QStringLiteral("CON_");
        // The underscore goes before the extension, so "LPT1.x" becomes "LPT1_.x".
        QTest::newRow("device with extension") << QStringLiteral("LPT1.x") << QStringLiteral("LPT1_.x");
        QTest::newRow("device in lower case") << QStringLiteral("com3") << QStringLiteral("com3_");
        // Windows drops trailing dots, so they are removed and "TH123..." becomes "TH123".
        QTest::newRow("trailing dots") << QStringLiteral("TH123...") << QStringLiteral("TH123");
        QTest::newRow("reserved characters") << QStringLiteral("A<B>C:D\"E|F?G*H") << QStringLiteral("A_B_C_D_E_F_G_H");
        // Backslashes become underscores while the dots remain, so the result is one folder name
        // and cannot climb out of the library.
        QTest::newRow("separators") << QStringLiteral("..\\..\\Windows") << QStringLiteral(".._.._Windows");
    }

    // Comparing the text alone is not enough: each name must also work as a real folder that holds
    // a clip.
    void libraryFolderNamesWindowsForbids() {
        QFETCH(QString, tracking);
        QFETCH(QString, expected);
        const QString name = sanitizePathSegment(tracking);
        QCOMPARE(name, expected);
        QTemporaryDir dir;
        const QString folder = dir.filePath(name);
        QVERIFY2(QDir().mkpath(folder), qPrintable(folder));
        QFile clip(folder + QStringLiteral("/clip.mp4"));
        QVERIFY(clip.open(QIODevice::WriteOnly));
        clip.write("evidence");
        clip.close();
        // Hidden too: Wine marks names that start with a dot hidden, as Unix would show them.
        QVERIFY2(QDir(dir.path()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).contains(name),
                 "the folder exists under the name it was given");
        // "evidence" is 8 bytes, so the clip was really written inside that folder.
        QCOMPARE(QFileInfo(folder + QStringLiteral("/clip.mp4")).size(), 8);
    }

    // A library root typed the Windows way (drive letter, backslashes) is where clips go.
    void libraryRootWithDriveLetterAndBackslashes() {
        QTemporaryDir dir;
        // The root is typed the Windows way, with a drive letter and backslashes, for example
        // "C:\...\Clips".
        const QString typed = QDir::toNativeSeparators(dir.filePath(QStringLiteral("Clips")));
        QVERIFY(typed.at(1) == QLatin1Char(':') && typed.contains(QLatin1Char('\\')));
        const QString incoming = dir.filePath(QStringLiteral("incoming.mp4"));
        {
            QFile file(incoming);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4096, 'v'));
        }
        // The storage is built on a different root, Documents; the check below requires the clip
        // to land under the request's storageFolder instead.
        RecordingStorage storage(dir.filePath(QStringLiteral("Documents")));
        RecordingStorage::FinalizeRequest request;
        request.tempVideoPath = incoming;
        request.trackingNumber = QStringLiteral("SPXTH01");
        request.startedAt = QDateTime::currentDateTime().addSecs(-5);
        request.finishedAt = QDateTime::currentDateTime();
        request.storageFolder = typed;
        request.stationName = QStringLiteral("Packing-01");
        const auto recording = test::runTask(storage.finalize(request));
        // Both sides get forward slashes and a cleaned form, and the comparison ignores case, as
        // Windows paths do.
        QVERIFY2(QDir::cleanPath(QDir::fromNativeSeparators(recording.localPath))
                     .startsWith(QDir::cleanPath(QDir::fromNativeSeparators(typed)), Qt::CaseInsensitive),
                 qPrintable(recording.localPath));
        QVERIFY(QFileInfo(recording.localPath).isFile());
        QCOMPARE(QFileInfo(recording.localPath).size(), 4096);
        // finalize moves the file: the incoming file must be gone once the clip is stored.
        QVERIFY2(!QFileInfo::exists(incoming), "the incoming file is gone once the clip is in the library");
    }
};

int main(int argc, char* argv[]) {
    if (argc >= 1 && QFileInfo(QString::fromLocal8Bit(argv[0])).fileName().endsWith(QStringLiteral("-Setup.exe"), Qt::CaseInsensitive))
        return fakeInstaller(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], kParentFlag) == 0) {
        QCoreApplication application(argc, argv);
        return workerParent(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication application(argc, argv);
    TestWindowsPlatform test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windows_platform.moc"
