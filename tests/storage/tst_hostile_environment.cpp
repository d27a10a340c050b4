// The whole station (simulated camera, real ffmpeg, real database file) in a hostile environment:
// a library disk that fills up, a library disk that is pulled and plugged back, a database locked
// by another program, a damaged preferences file. Each time the operator is told, the clips
// already recorded stay intact (proved by the evidence check) and the next parcel works once the
// cause is gone. Small disks are tmpfs mounts; without the right to mount, those cases skip.
#include "app/startup/composition_root.h"
#include "app/app_root.h"
#include "app/wiring/auth_providers.h"
#include "core/container/service_container.h"
#include "core/database/app_database.h"
#include "core/logging/app_logger.h"
#include "features/auth/domain/auth_controller.h"
#include "features/record/domain/recording_controller.h"
#include "features/record/domain/waiting_clips.h"
#include "features/record/presentation/control_card.h"
#include "features/record/presentation/record_screen.h"
#include "app/wiring/record_providers.h"
#include "features/library/domain/evidence_check.h"
#include "features/library/domain/recording_repository.h"
#include "app/wiring/library_providers.h"
#include "features/settings/domain/settings_controller.h"
#include "app/wiring/settings_providers.h"
#include "app/wiring/core_providers.h"
#include "support/media.h"
#include "support/run_task.h"
#include "support/station.h"

#include <QDir>
#include <QLabel>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QTest>

#include <SQLiteCpp/SQLiteCpp.h>

using namespace corvanta;
using namespace std::chrono_literals;

namespace {

bool mountTmpfs(const QString& folder, const QString& options) {
    QDir().mkpath(folder);
    return test::runTool(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                   options, QStringLiteral("tmpfs"), folder})
               .exitCode == 0;
}

bool bindMount(const QString& from, const QString& to) {
    QDir().mkpath(to);
    return test::runTool(QStringLiteral("mount"), {QStringLiteral("--bind"), from, to}).exitCode == 0;
}

void unmount(const QString& folder) { test::runTool(QStringLiteral("umount"), {QStringLiteral("-l"), folder}); }

// Mounts made by one test, taken down in reverse order however it ends.
class Mounts {
public:
    ~Mounts() {
        for (auto it = m_folders.crbegin(); it != m_folders.crend(); ++it) unmount(*it);
    }
    bool tmpfs(const QString& folder, const QString& options) {
        if (!mountTmpfs(folder, options)) return false;
        m_folders << folder;
        return true;
    }
    bool bind(const QString& from, const QString& to) {
        if (!bindMount(from, to)) return false;
        m_folders << to;
        return true;
    }
    void take(const QString& folder) {
        unmount(folder);
        m_folders.removeOne(folder);
    }

private:
    QStringList m_folders;
};

// Writes until the disk is full; the file is the filler to delete when space comes back.
void fillDisk(const QString& file) {
    QFile filler(file);
    QVERIFY(filler.open(QIODevice::WriteOnly));
    const QByteArray block(64 * 1024, 'x');
    while (filler.write(block) == block.size()) {
    }
    filler.close();
}

struct Desk {
    test::Station station{test::StationSetup{.signInWith = allAppPermissions}};

    RecordingController& controller() const { return station.container().read(recordingControllerProvider); }
    QString library() const { return station.profile().file(QStringLiteral("library")); }

    void useLibrary(const QString& folder) {
        auto& settings = station.container().read(settingsControllerProvider);
        test::runTask(settings.setStorageFolder(folder));
        test::runTask(settings.setCameraSettings(
            {.cameraResolution = CameraResolution::low, .cameraFps = 10, .recordAudio = false}));
    }

    // One parcel: the scan that starts, about a second of packing, the scan that stops.
    RecordingState parcel(const QString& tracking) {
        auto& recording = controller();
        test::runTask(recording.startRecording(false, QString(), tracking), 30s);
        if (recording.state().status == RecordingStatus::recording) {
            QTest::qWait(1000);
            test::runTask(recording.stopRecording(), 60s);
        }
        return recording.state();
    }

    // Whether a row for `tracking` appears within a few retries of the waiting clips.
    bool waitForRow(const QString& tracking) const {
        station.container().read(waitingClipsProvider).setRetryInterval(std::chrono::milliseconds(300));
        auto& repository = station.container().read(recordingRepositoryProvider);
        return test::waitUntil([&] {
            const auto rows = test::runTask(repository.getRecent(10));
            return std::any_of(rows.begin(), rows.end(), [&](const Recording& row) { return row.trackingNumber == tracking; });
        }, 30s);
    }

    QList<EvidenceFinding> evidence() const {
        return test::runTask(
            EvidenceCheck(station.container().readShared(recordingRepositoryProvider)).check(library()), 60s);
    }
};

int countVerdict(const QList<EvidenceFinding>& findings, EvidenceVerdict verdict) {
    return int(std::count_if(findings.begin(), findings.end(), [&](const auto& f) { return f.verdict == verdict; }));
}

// Files under `folder` whose name ends with `suffix`.
QStringList filesUnder(const QString& folder, const QString& suffix) {
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(suffix)) found << path;
    }
    return found;
}

} // namespace

class TestHostileEnvironment : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The library disk fills up while a clip is being taken into it.
    void libraryDiskFills() {
        Desk desk;
        Mounts mounts;
        if (!mounts.tmpfs(desk.library(), QStringLiteral("size=8m"))) QSKIP("mounting a small disk is not allowed here");
        desk.useLibrary(desk.library());
        QCOMPARE(desk.parcel(QStringLiteral("TH0001")).status, RecordingStatus::completed);

        fillDisk(desk.library() + QStringLiteral("/filler"));
        const RecordingState failed = desk.parcel(QStringLiteral("TH0002"));
        QCOMPARE(failed.status, RecordingStatus::error);
        QCOMPARE(failed.failure, RecordingFailure::saveWaiting);
        QVERIFY(filesUnder(desk.library(), QStringLiteral(".partial")).isEmpty());
        QVERIFY(filesUnder(desk.library(), QStringLiteral(".tmp")).isEmpty());
        auto findings = desk.evidence();
        QCOMPARE(findings.size(), 1);
        QCOMPARE(findings.first().verdict, EvidenceVerdict::intact);

        // Space comes back: the clip that waited is saved without anyone scanning it again.
        QVERIFY(QFile::remove(desk.library() + QStringLiteral("/filler")));
        QVERIFY2(desk.waitForRow(QStringLiteral("TH0002")), "the waiting clip was not saved once space came back");
        QCOMPARE(desk.parcel(QStringLiteral("TH0003")).status, RecordingStatus::completed);
        findings = desk.evidence();
        QCOMPARE(countVerdict(findings, EvidenceVerdict::intact), findings.size());
        QCOMPARE(findings.size(), 3);
    }

    // The disk the capture is written to fills up while the parcel is being packed.
    void captureDiskFills() {
        Desk desk;
        Mounts mounts;
        desk.useLibrary(desk.library());
        QCOMPARE(desk.parcel(QStringLiteral("TH0001")).status, RecordingStatus::completed);
        const QString captures = desk.station.profile().folders().captures;
        if (!mounts.tmpfs(captures, QStringLiteral("size=256k,mode=0700"))) QSKIP("mounting a small disk is not allowed here");
        fillDisk(captures + QStringLiteral("/filler"));

        const RecordingState failed = desk.parcel(QStringLiteral("TH0002"));
        QCOMPARE(failed.status, RecordingStatus::error);
        QVERIFY(failed.failure.has_value());
        QCOMPARE(countVerdict(desk.evidence(), EvidenceVerdict::intact), 1);

        mounts.take(captures);
        QCOMPARE(desk.parcel(QStringLiteral("TH0003")).status, RecordingStatus::completed);
        const auto findings = desk.evidence();
        QCOMPARE(countVerdict(findings, EvidenceVerdict::intact), findings.size());
        QVERIFY(findings.size() >= 2);
    }

    // A USB disk pulled between two parcels (its folder gone, nothing can be created there) and
    // plugged back in.
    void libraryDiskPulledAndPluggedBack() {
        Desk desk;
        Mounts mounts;
        const QString disk = desk.station.profile().file(QStringLiteral("usb-disk"));
        if (!mounts.tmpfs(disk, QStringLiteral("size=16m")) || !mounts.bind(disk, desk.library()))
            QSKIP("mounting a small disk is not allowed here");
        desk.useLibrary(desk.library());
        QCOMPARE(desk.parcel(QStringLiteral("TH0001")).status, RecordingStatus::completed);

        mounts.take(desk.library());
        QVERIFY(mounts.tmpfs(desk.library(), QStringLiteral("ro,size=64k")));
        const RecordingState failed = desk.parcel(QStringLiteral("TH0002"));
        QCOMPARE(failed.status, RecordingStatus::error);
        QCOMPARE(failed.failure, RecordingFailure::saveWaiting);
        // The record page says the clip waits, kept, and needs no new scan.
        auto* screen = desk.station.app().screen<RecordScreen>();
        QVERIFY(screen);
        QVERIFY(test::waitUntil([&] { return screen->waitingClipsLabel()->isVisible(); }, 5s));
        QCOMPARE(screen->waitingClipsLabel()->text(),
                 QStringLiteral("คลิปที่รอบันทึกลงโฟลเดอร์บันทึก: 1 คลิป เก็บไว้ในเครื่องแล้ว จะบันทึกให้เองเมื่อโฟลเดอร์บันทึกพร้อม"));
        QVERIFY2(screen->controlCard()->failureText().contains(QStringLiteral("ไม่ต้องสแกนใหม่")),
                 qPrintable(screen->controlCard()->failureText()));

        // Plugged back: the clip is saved by itself, and the line goes.
        mounts.take(desk.library());
        QVERIFY(mounts.bind(disk, desk.library()));
        QVERIFY2(desk.waitForRow(QStringLiteral("TH0002")), "the waiting clip was not saved once the disk was back");
        QVERIFY(test::waitUntil([&] { return !screen->waitingClipsLabel()->isVisible(); }, 5s));
        QCOMPARE(desk.parcel(QStringLiteral("TH0003")).status, RecordingStatus::completed);
        const auto findings = desk.evidence();
        QCOMPARE(countVerdict(findings, EvidenceVerdict::intact), findings.size());
        QCOMPARE(findings.size(), 3);
    }

    // Another program holds the database's write lock past the wait limit: the clip is kept in
    // the library and the operator told; once the lock is gone the next parcel is registered.
    void databaseLockedByAnotherProgram() {
        Desk desk;
        desk.useLibrary(desk.library());
        QCOMPARE(desk.parcel(QStringLiteral("TH0001")).status, RecordingStatus::completed);
        const QString database = desk.station.container().read(appDatabaseProvider).databasePath();
        RecordingState failed;
        {
            SQLite::Database other(database.toStdString(), SQLite::OPEN_READWRITE);
            other.exec("BEGIN EXCLUSIVE");
            failed = desk.parcel(QStringLiteral("TH0002"));
            other.exec("ROLLBACK");
        }
        QCOMPARE(failed.status, RecordingStatus::error);
        QCOMPARE(failed.failure, RecordingFailure::databaseError);
        QVERIFY(failed.outputPath && QFile::exists(*failed.outputPath));

        QCOMPARE(desk.parcel(QStringLiteral("TH0003")).status, RecordingStatus::completed);
        const auto findings = desk.evidence();
        QCOMPARE(countVerdict(findings, EvidenceVerdict::intact), 2);
        QCOMPARE(countVerdict(findings, EvidenceVerdict::notRegistered), 1);
    }

    void damagedPreferencesFile_data() {
        QTest::addColumn<QString>("damage");
        QTest::newRow("user list cut off") << "user list";
        QTest::newRow("file structure broken") << "structure";
    }

    // A preferences file damaged on disk (a cut-off write, a bad sector). A file that can no
    // longer be read as preferences is kept beside as ".damaged", the station starts with what was
    // readable and the administrator signs in. A damaged account list stays as it is stored (for
    // whoever repairs it) and sign-in says why it cannot proceed.
    void damagedPreferencesFile() {
        QFETCH(QString, damage);
        test::TempProfile profile;
        test::writeStationConfig(profile, QString::fromLatin1(test::Station::adminPassword));
        const QString preferences = CompositionRoot::preferencesFilePath(profile.folders());
        {
            auto first = test::runTask(CompositionRoot(test::quietStartOptions(profile)).initialize(), 60s);
            test::runTask(first.container->shutdown(), 30s);
        }
        if (damage == QLatin1String("user list")) {
            QSettings file(preferences, QSettings::IniFormat);
            const QString users = file.value(QStringLiteral("preferences/app_users_v1")).toString();
            QVERIFY(users.startsWith(QLatin1Char('[')));
            file.setValue(QStringLiteral("preferences/app_users_v1"), users.left(users.size() / 2));
        } else {
            QFile file(preferences);
            QVERIFY(file.open(QIODevice::Append));
            file.write("\n[preferen\n\xff\xfe=");
        }

        auto started = test::runTask(CompositionRoot(test::quietStartOptions(profile)).initialize(), 60s);
        QVERIFY(started.container);
        auto& auth = started.container->read(authControllerProvider);
        QVERIFY(test::waitUntil([&] { return auth.state().initialized; }));
        const bool signedIn =
            test::runTask(auth.signIn(QStringLiteral("admin"), QString::fromLatin1(test::Station::adminPassword)));
        if (damage == QLatin1String("structure")) {
            QVERIFY(QFileInfo::exists(preferences + QStringLiteral(".damaged")));
            QVERIFY(signedIn);
        } else {
            QVERIFY(!signedIn);
            QVERIFY2(auth.state().errorMessage.value_or(QString()).startsWith(QStringLiteral("อ่านรายชื่อผู้ใช้ไม่สำเร็จ: ")),
                     qPrintable(auth.state().errorMessage.value_or(QString())));
        }
        test::runTask(started.container->shutdown(), 30s);
    }
};

QTEST_MAIN(TestHostileEnvironment)
#include "tst_hostile_environment.moc"
