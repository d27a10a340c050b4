/*
 * Drives the recording controller end to end through a real service container. Each slot builds a
 * Station over a temporary profile and starts the container with its own logger, database,
 * settings, installation config and folders. It then scans, records and stops, and checks the
 * published status order, the saved clip, the metadata file beside it and the database row.
 * Failure slots plant obstacles (a file where the library folder goes, a refusing trigger,
 * refusing simulated cameras, a killed encoder) and check which failure is shown and where the
 * clip ends up. The recovery slot re-runs this same executable as a child with
 * --record-until-killed, kills its process group, then starts a fresh Station on the shared
 * capture folder.
 */
#include "features/library/data/recordings_schema.h"
#include "core/database/app_database.h"
#include "core/errors/app_error.h"
#include "core/logging/app_logger.h"
#include "core/platform/installation_config.h"
#include "app/wiring/core_providers.h"
#include "app/wiring/record_providers.h"
#include "app/wiring/library_providers.h"
#include "app/wiring/scale_providers.h"
#include "app/wiring/settings_providers.h"
#include "features/record/data/video_overlay_service.h"
#include "features/record/domain/camera_preview.h"
#include "features/record/domain/camera_service.h"
#include "features/record/domain/camera_session_controller.h"
#include "features/record/domain/recording_controller.h"
#include "features/record/domain/evidence_band_request.h"
#include "features/record/domain/waiting_clips.h"
#include "features/record/data/capture_recovery.h"
#include "features/library/domain/recent_recordings.h"
#include "features/library/domain/recording_repository.h"
#include "features/scale/domain/scale_controller.h"
#include "record/fake_camera_service.h"
#include "record/media_probe.h"
#include "support/media.h"
#include "support/run_task.h"
#include "support/temp_profile.h"

#include <SQLiteCpp/Database.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#ifndef Q_OS_WIN
#include <unistd.h>
#endif

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

using namespace corvanta;
using namespace std::chrono_literals;

namespace {

// The tracking code most runs scan; the controller accepts it, unlike the five-character, blank
// and 41-character codes of invalidCodeChangesOnlyStatusAndFailure.
constexpr auto kTracking = "TH123456";
// The weight the simulated scale settles to in the killed child; the recovered row must store
// exactly this value, so the description beside the capture must have been rewritten after the
// scale settled.
constexpr double kSettledWeight = 1.25;

// One station over a temporary profile: a real database file, the simulated camera (small clips),
// real ffmpeg, settings kept in memory. Every published recording status is kept in order.
struct Station {
    // Captures log entries so loggedErrors and hasCaptured can inspect them, picks the simulated
    // camera and the default overlay font, and fills settings with low resolution, 15 fps, audio
    // and the shop and station overlays on. Slots may still change settings or config before
    // start(), because both are only read there.
    Station() {
        logger->captureEntries();
        config.cameraBackend = QStringLiteral("simulated");
        config.overlayFontFile = InstallationConfig::defaultOverlayFontFile();
        settings = AppSettings{}.copyWith({.shopName = QStringLiteral("ร้านทดสอบ"),
                                           .storageFolder = library(),
                                           .stationName = QStringLiteral("โต๊ะ 1"),
                                           .cameraResolution = CameraResolution::low,
                                           .cameraFps = 15,
                                           .recordAudio = true,
                                           .showShopNameOverlay = true,
                                           .showStationOverlay = true});
    }

    // Shuts the container down, with a 30 s limit, before any member is destroyed, so camera,
    // encoder and timers stop while the database and logger they use still exist.
    ~Station() {
        if (container) test::runTask(container->shutdown(), 30s);
    }

    // Builds the database file in the profile's application-support folder and initializes it,
    // then builds the container from the caller's overrides plus this station's logger, database,
    // settings, config and folders. Capture recovery runs before the controller is first read. The
    // initial status is stored before connecting, so the list starts with it ("ready" in
    // kSavedRun).
    RecordingController& start(ServiceContainer::Overrides overrides = {}) {
        database = std::make_shared<AppDatabase>(logger, profile.folders().applicationSupport, recordingsDatabaseSchema());
        test::runTask(database->initialize());
        // Seeded before the container exists, so anything reading stored settings while the
        // container is built sees these values.
        settingsRepository->stored = settings;
        overrides.set(appLoggerProvider, logger)
            .set(appDatabaseProvider, database)
            .set(settingsRepositoryProvider, std::shared_ptr<SettingsRepository>(settingsRepository))
            .set(initialSettingsProvider, std::make_shared<AppSettings>(settings))
            .set(installationConfigProvider, std::make_shared<InstallationConfig>(config))
            .set(appFoldersProvider, std::make_shared<AppFolders>(folders()));
        container = std::make_unique<ServiceContainer>(std::move(overrides));
        // As the program's start does: what a killed run left behind goes into the library.
        startCaptureRecovery(*container);
        auto& c = controller();
        statuses << nameText(c.state().status);
        // changed fires for every state change (a scale reading, an earlier clip, a failure), so a
        // status equal to the last one kept is dropped; one saved run then reads ready starting
        // recording stopping saving completed.
        QObject::connect(&c, &ControllerBase::changed, &c, [this] {
            const auto status = nameText(controller().state().status);
            if (statuses.isEmpty() || statuses.last() != status) statuses << status;
        });
        return c;
    }

    // The profile's folders with captures replaced by captures(), so the killed child and the
    // later station can share one capture folder.
    [[nodiscard]] AppFolders folders() const {
        AppFolders value = profile.folders();
        value.captures = captures();
        return value;
    }

    // Valid only after start(); until then container is null.
    [[nodiscard]] RecordingController& controller() const { return container->read(recordingControllerProvider); }
    [[nodiscard]] const RecordingState& state() const { return controller().state(); }
    // Joins the messages of every error-level entry captured since construction, one per line, for
    // the failure text of QVERIFY2.
    [[nodiscard]] QString loggedErrors() const {
        QStringList errors;
        for (const auto& entry : logger->capturedEntries())
            if (entry.level == LogLevel::error) errors << entry.message;
        return errors.join('\n');
    }
    // A path inside the profile used as the storage folder; a slot can put a plain file here to
    // make the library refuse clips.
    [[nodiscard]] QString library() const { return profile.file(QStringLiteral("library")); }
    // sharedCaptures when it is set, otherwise the profile's own capture folder.
    [[nodiscard]] QString captures() const {
        return sharedCaptures.isEmpty() ? profile.folders().captures : sharedCaptures;
    }

    // Up to 100 of the latest rows, read through the program's own repository; that is more rows
    // than any slot records.
    [[nodiscard]] std::vector<Recording> rows() const {
        return test::runTask(container->read(recordingRepositoryProvider).getRecent(100));
    }

    // True only when the session has loaded, is marked inactive, and the camera service holds no
    // preview controller. A session that never loaded counts as not closed.
    [[nodiscard]] bool cameraClosed() const {
        const auto& session = container->read(cameraSessionControllerProvider).state();
        return session.hasValue() && !session.value()->isActive &&
               container->read(cameraServiceProvider).controller() == nullptr;
    }

    // Files left in the capture folder (where captures and finished clips wait for the library).
    [[nodiscard]] QStringList captureFiles() const {
        // Sorted by name, so a description recording-<id>.json comes before its
        // recording-<id>.mp4; aClipTheLibraryRefusesWaitsAndIsSavedLater relies on that order.
        return QDir(captures()).entryList(QDir::Files, QDir::Name);
    }

    // Scans kTracking as a non-returned parcel with no order and checks that capture really began.
    // It then waits `length` with the event loop running and stops. The 30 s and 60 s limits leave
    // room for a slow camera start and for ffmpeg finishing the clip.
    void record(std::chrono::milliseconds length = 300ms) {
        test::runTask(controller().startRecording(false, QString(), QString::fromLatin1(kTracking)), 30s);
        QCOMPARE(state().status, RecordingStatus::recording);
        QTest::qWait(int(length.count()));
        test::runTask(controller().stopRecording(), 60s);
    }

    // Declared first, so it is destroyed last, after container, database and logger are gone.
    test::TempProfile profile;
    // The same logger is handed to the container, so entries logged by services land in this
    // capture.
    std::shared_ptr<AppLogger> logger = std::make_shared<AppLogger>(AppLogger::Options{false});
    std::shared_ptr<AppDatabase> database;
    // Handed to the container as a shared pointer, so the station can still set what it stores.
    std::shared_ptr<test::MemorySettingsRepository> settingsRepository =
        std::make_shared<test::MemorySettingsRepository>();
    InstallationConfig config;
    AppSettings settings;
    // Null until start(); the destructor checks it, and controller() needs it set.
    std::unique_ptr<ServiceContainer> container;
    QStringList statuses; // names of the published statuses, in order
    QString sharedCaptures; // captures go here instead of the profile's capture folder
};

// Hex SHA-256 of a file's bytes, or an empty string when the file cannot be opened.
QString sha256Of(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

// Reads <base>.metadata.json next to a video. completeBaseName drops only the last suffix, so
// TH123456_x.mp4 gives TH123456_x.metadata.json. A missing or unreadable file gives an empty
// object, whose value() calls then return the default of each toString or toBool.
QJsonObject metadataBeside(const QString& videoPath) {
    const QFileInfo video(videoPath);
    QFile file(video.dir().filePath(video.completeBaseName() + QStringLiteral(".metadata.json")));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}


// The brightest luma in the band at the top of a clip's frame at `seconds`.
int brightestInBand(const QString& path, double seconds) {
    // Asks ffmpeg for one frame at `seconds`, cropped to the full width and 50 rows starting at
    // row 2, turned to 8-bit gray and written raw to stdout. Every output byte is then one luma
    // sample.
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-ss"), QString::number(seconds),
                  QStringLiteral("-i"), path, QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-vf"),
                  QStringLiteral("crop=iw:50:0:2,format=gray"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
                  QStringLiteral("-")});
    // -1 when ffmpeg does not finish within 30 s. Empty output also leaves -1, which both callers'
    // range checks reject.
    if (!ffmpeg.waitForFinished(30000)) return -1;
    const QByteArray luma = ffmpeg.readAllStandardOutput();
    int brightest = -1;
    // Cast through uchar because char may be signed, and bytes above 127 would otherwise count as
    // negative.
    for (char value : luma) brightest = std::max(brightest, int(uchar(value)));
    return brightest;
}

using Statuses = QStringList;
// The status list of a run that saves: the initial status, then each distinct status in order.
// Station::statuses is compared against it.
const Statuses kSavedRun{"ready", "starting", "recording", "stopping", "saving", "completed"};

} // namespace

// Qt Test slots. Each slot builds its own Station, so nothing carries over between slots except
// the test mode set in initTestCase.
class TestRecordingController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Makes QStandardPaths return test locations, so paths the program resolves through it stay
    // out of the real user's folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Two cases. One is a returned parcel with a padded order number and the simulated scale,
    // stored with status returned. The other has no order and no scale, stored as completed.
    void wholeRunSavesRegistersAndResets_data() {
        QTest::addColumn<bool>("returned");
        QTest::addColumn<QString>("order");
        QTest::addColumn<bool>("scale");
        QTest::addColumn<QString>("recordingStatus");
        QTest::newRow("returned, order, weight") << true << "  SO-42 " << true << "returned";
        QTest::newRow("no order, no scale") << false << "" << false << "completed";
    }
    // One full scan, record and stop, checking what can be observed: the state while recording,
    // the status order, an event loop that keeps turning while saving, the reset state, the clip's
    // folder and encoding, the row, the metadata beside the clip and the library list reloading
    // itself.
    void wholeRunSavesRegistersAndResets() {
        QFETCH(bool, returned);
        QFETCH(QString, order);
        QFETCH(bool, scale);
        QFETCH(QString, recordingStatus);

        Station s;
        // Changed before start(), so the container is built with the simulated scale on and
        // weights printed at two decimal places.
        if (scale) {
            s.settings = s.settings.copyWith({.scaleSettings = s.settings.scaleSettings.copyWith(
                                                  {.enabled = true,
                                                   .connectionType = ScaleConnectionType::simulator,
                                                   .decimalPlaces = 2,
                                                   .simulatedWeight = 1.25})});
        }
        auto& controller = s.start();
        auto& scaleController = s.container->read(scaleControllerProvider);
        // Waits for a first reading, so the recording starts with the scale live.
        if (scale) QVERIFY(test::waitUntil([&] { return scaleController.state().reading.has_value(); }));
        // The library's list, as a screen holds it: loaded and empty before the recording.
        auto& recent = s.container->read(recentRecordingsProvider);
        QVERIFY(test::waitUntil([&] { return recent.state().hasValue() && !recent.state().isLoading(); }));
        QCOMPARE(recent.state().value()->size(), std::size_t(0));

        controller.setReturnedProduct(returned);
        QCOMPARE(controller.state().isReturnedProduct, returned);
        const auto beforeStart = QDateTime::currentDateTime();
        // The tracking code is given with spaces around it; the expected state below holds it
        // trimmed, as it holds the order.
        test::runTask(controller.startRecording(returned, order, QStringLiteral("  TH123456  ")), 30s);
        const auto afterStart = QDateTime::currentDateTime();

        // The other fields keep their defaults, so comparing the whole state proves nothing else
        // was set yet, such as an output path or a failure.
        RecordingState recording;
        recording.status = RecordingStatus::recording;
        recording.trackingNumber = QStringLiteral("TH123456");
        recording.orderNumber = order.trimmed();
        recording.isReturnedProduct = returned;
        QCOMPARE(controller.state(), recording);
        QVERIFY(s.container->read(cameraServiceProvider).isCapturing());

        // What the controller reads from the scale is what the scale holds once saving begins;
        // meanwhile a fast timer shows whether the event loop keeps turning while the clip is
        // finished and saved.
        // The reading the row must store: the scale's at the stop.
        std::optional<ScaleReading> readingAtSave;
        // Counts 10 ms ticks seen while stopping or saving. At least 5 are required, about 50 ms
        // of a turning event loop, which a stop and save blocking this thread would not give.
        int ticksWhileSaving = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const auto status = controller.state().status;
            if (status == RecordingStatus::stopping || status == RecordingStatus::saving) ++ticksWhileSaving;
        });
        ticker.start(10);
        // Uses the ticker as context, so the connection ends with the ticker when the slot
        // returns. It keeps the scale reading held at the moment stopping is published.
        QObject::connect(&controller, &ControllerBase::changed, &ticker, [&] {
            if (controller.state().status == RecordingStatus::stopping) readingAtSave = scaleController.state().reading;
        });

        // 1.2 s of recording, so the row's whole-second duration below is at least 1.
        QTest::qWait(1200);
        if (scale) {
            // A reading a moment before the stop: the clip's last pictures were taken after it.
            QSignalSpy readings(&scaleController, &ControllerBase::changed);
            // Waits for a fresh scale change, then 120 ms more, so the last reading is a little
            // older than the stop.
            QVERIFY(readings.wait(2000));
            QTest::qWait(120);
        }
        const auto beforeStop = QDateTime::currentDateTime();
        test::runTask(controller.stopRecording(), 60s);
        const auto afterStop = QDateTime::currentDateTime();

        QCOMPARE(s.statuses.join(' '), kSavedRun.join(' '));
        QVERIFY2(ticksWhileSaving >= 5,
                 qPrintable(QStringLiteral("the event loop stalled while saving (%1 ticks)").arg(ticksWhileSaving)));
        // A reading is kept at stopping only when the scale is on; without the scale it stays
        // empty.
        QCOMPARE(readingAtSave.has_value(), scale);
        QVERIFY(s.cameraClosed());

        // The state is reset to the saved clip alone.
        const auto& done = controller.state();
        QVERIFY(done.outputPath.has_value());
        // Reset to the completed status and the output path alone: tracking, order, returned flag
        // and any failure are cleared.
        RecordingState completed;
        completed.status = RecordingStatus::completed;
        completed.outputPath = done.outputPath;
        QCOMPARE(done, completed);
        // The start time is cleared too, so a later run cannot reuse it.
        QVERIFY(!controller.startedAt().has_value());

        // The clip sits in the dated library folder, burned (re-encoded, audio copied).
        const QString path = *done.outputPath;
        // Year, month and day folders from today's local date, then the tracking number, under the
        // library.
        const QString folder = QDir(s.library()).filePath(
            QStringLiteral("%1/TH123456").arg(QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"))));
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(folder).absoluteFilePath());
        QVERIFY(QFileInfo(path).fileName().startsWith(QStringLiteral("TH123456_")));
        const auto probe = test::probeMedia(path);
        QVERIFY(probe.readable);
        // h264 at 320 wide with aac audio: the clip was re-encoded at the low resolution, and the
        // sound was kept.
        QCOMPARE(probe.videoCodec, QStringLiteral("h264"));
        QCOMPARE(probe.width, 320);
        QCOMPARE(probe.audioCodec, QStringLiteral("aac"));
        // After a normal save, neither the capture nor anything else is left waiting in the
        // capture folder.
        QVERIFY2(s.captureFiles().isEmpty(), qPrintable(s.captureFiles().join(' ')));

        // One row, describing this clip exactly.
        const auto rows = s.rows();
        QCOMPARE(rows.size(), std::size_t(1));
        const Recording& row = rows.front();
        QCOMPARE(row.localPath, path);
        QCOMPARE(row.trackingNumber, QStringLiteral("TH123456"));
        // An order that is blank after trimming is stored as no value rather than an empty string;
        // "  SO-42 " is stored as "SO-42".
        QCOMPARE(row.orderNumber, order.trimmed().isEmpty() ? std::nullopt : std::optional(order.trimmed()));
        QCOMPARE(nameText(row.recordingStatus), recordingStatus);
        QCOMPARE(row.isReturnedProduct, returned);
        QCOMPARE(row.fileSize, QFileInfo(path).size());
        QCOMPARE(row.sha256, sha256Of(path));
        // The row's start lies between the clock readings taken around startRecording, with 1 ms
        // of slack below.
        QVERIFY(row.startedAt >= beforeStart.addMSecs(-1) && row.startedAt <= afterStart);
        QVERIFY(row.finishedAt >= beforeStop.addMSecs(-1) && row.finishedAt <= afterStop);
        // Whole seconds from start to finish, cut by integer division: 1,450 ms gives 1.
        QCOMPARE(row.durationSeconds, row.startedAt.msecsTo(row.finishedAt) / 1000);
        QVERIFY(row.durationSeconds >= 1);
        // With its default device list the simulated camera reports id 0 and this name.
        QCOMPARE(row.cameraId, std::optional<QString>(QStringLiteral("0")));
        QCOMPARE(row.cameraName, std::optional<QString>(QStringLiteral("Simulated Camera")));
        QCOMPARE(row.resolutionWidth, std::optional(320));
        QCOMPARE(row.resolutionHeight, std::optional(240));
        QCOMPARE(row.fps, 15);
        QVERIFY(row.audioEnabled);
        // Renders the band as the controller would, once for the stored reading and once for the
        // same reading 0.13 kg higher. It reads the band from the clip's frame 0.1 s before its
        // end. The clip's pixels must match the stored rendering more than three times as often as
        // the other one.
        if (scale) {
            // The clip's last pictures show the weight the row stores (the simulator's reading
            // falls to its settled weight while the parcel records, so the band changed).
            auto stopped = *readingAtSave;
            const test::BandWeightReader reader(
                evidenceBandRequest(s.settings, row.trackingNumber, row.orderNumber, stopped, row.startedAt, returned),
                s.config.overlayFontFile, QSize(probe.width, probe.height));
            QVERIFY(reader.isValid());
            // The scratch file w.txt in the profile is given to each rendering.
            const auto stored = reader.drawn(bandWeightItemText(bandWeightText(s.settings, stopped)), s.profile.file("w.txt"));
            // At two decimal places, 0.13 changes the printed digits, e.g. 1.25 against 1.38, so
            // the two renderings differ in the weight.
            stopped.weight += 0.13;
            const auto other = reader.drawn(bandWeightItemText(bandWeightText(s.settings, stopped)), s.profile.file("w.txt"));
            const auto last = reader.inClip(path, probe.videoSeconds - 0.1);
            QVERIFY(!last.isEmpty() && !stored.isEmpty());
            const auto [near, far] = test::BandWeightReader::agreement(last, stored, other);
            // The message prints the stored weight, undoing the 0.13 added above.
            QVERIFY2(near > 3 * far, qPrintable(QStringLiteral("of the pixels telling %1 kg apart, the clip's last picture "
                                                               "has %2 as the stored weight, %3 as another")
                                                    .arg(stopped.weight - 0.13)
                                                    .arg(near)
                                                    .arg(far)));
            QCOMPARE(row.weightValue, std::optional(readingAtSave->weight));
            QCOMPARE(row.weightUnit, std::optional<QString>(QStringLiteral("kg")));
            QVERIFY(row.weightMeasuredAt.has_value());
            // Both times go through the same formatter, so only what that text keeps has to match.
            QCOMPARE(toIsoLocalText(*row.weightMeasuredAt), toIsoLocalText(readingAtSave->measuredAt));
        } else {
            QVERIFY(!row.weightValue && !row.weightUnit && !row.weightMeasuredAt);
        }

        // The metadata file names the row's uuid, the returned flag and the station name from
        // settings, and has a null weight when no scale was used.
        const auto metadata = metadataBeside(path);
        QCOMPARE(metadata.value("uuid").toString(), row.uuid);
        QCOMPARE(metadata.value("isReturnedProduct").toBool(), returned);
        QCOMPARE(metadata.value("station").toString(), QStringLiteral("โต๊ะ 1"));
        QCOMPARE(metadata.value("weightValue").isNull(), !scale);

        // The same list reloads with the new clip, without anyone asking it to.
        QVERIFY(test::waitUntil([&] { return recent.state().value() && recent.state().value()->size() == 1; }));
        QCOMPARE(recent.state().value()->front().uuid, row.uuid);
    }

    // With a one-second limit the controller stops on its own. The slot measures when stopping
    // appears relative to the confirmed start, and sends a manual stop during it.
    void automaticStopSavesAndASecondStopIsIgnored() {
        Station s;
        s.settings = s.settings.copyWith({.maximumRecordingSeconds = 1});
        auto& controller = s.start();
        test::runTask(controller.startRecording(false, QStringLiteral("SO-1"), QString::fromLatin1(kTracking)), 30s);
        QCOMPARE(controller.state().status, RecordingStatus::recording);
        const QDateTime startedAt = *controller.startedAt();

        QDateTime stoppedAt;
        QVERIFY(test::waitUntil(
            [&] {
                // Notes the time stopping was first seen; polling can only make that time late, so
                // the 1000 ms bound cannot be met early.
                if (controller.state().status != RecordingStatus::stopping) return false;
                stoppedAt = QDateTime::currentDateTime();
                return true;
            },
            20s));
        QVERIFY2(startedAt.msecsTo(stoppedAt) >= 1000, "the limit counts from the confirmed start of capture");
        // A stop arriving while the timed stop is under way (a scan at the same moment) is ignored.
        test::runTask(controller.stopRecording());
        QCOMPARE(controller.state().status, RecordingStatus::stopping);

        QVERIFY(test::waitUntil([&] { return controller.state().status == RecordingStatus::completed; }, 60s));
        // Still exactly kSavedRun: the extra stop published no second stopping or any other
        // status.
        QCOMPARE(s.statuses, kSavedRun);
        const auto rows = s.rows();
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows.front().localPath, *controller.state().outputPath);
        QCOMPARE(rows.front().orderNumber, std::optional<QString>(QStringLiteral("SO-1")));
        QVERIFY(!s.logger->hasCaptured(LogLevel::error, QString()));
    }

    // A shutdown while recording must cancel the 3 s limit. After waiting 3.5 s, longer than the
    // limit, no stopping status was ever published.
    void disposalCancelsTheAutomaticStop() {
        Station s;
        // Long enough that a slow (sanitized, loaded) machine shuts down before the limit.
        s.settings = s.settings.copyWith({.maximumRecordingSeconds = 3});
        auto& controller = s.start();
        test::runTask(controller.startRecording(false, QString(), QString::fromLatin1(kTracking)), 30s);
        QCOMPARE(controller.state().status, RecordingStatus::recording);
        test::runTask(s.container->shutdown(), 30s);
        // Longer than the limit, so a timer still armed would have fired by now.
        QTest::qWait(3500);
        QCOMPARE(s.statuses, (Statuses{"ready", "starting", "recording"}));
    }

    // reportTrackingMismatch sets the failure without stopping capture. A second scan with another
    // code while recording leaves the whole state as it was. The stop then saves, and the
    // successful save clears the failure.
    void mismatchKeepsRecordingAndTheRightCodeSaves() {
        Station s;
        auto& controller = s.start();
        test::runTask(controller.startRecording(false, QString(), QString::fromLatin1(kTracking)), 30s);
        controller.reportTrackingMismatch();
        QCOMPARE(controller.state().status, RecordingStatus::recording);
        QCOMPARE(controller.state().failure, std::optional(RecordingFailure::trackingNumberMismatch));
        QCOMPARE(controller.state().trackingNumber, std::optional<QString>(QString::fromLatin1(kTracking)));
        QVERIFY(s.container->read(cameraServiceProvider).isCapturing());
        // A start while recording is not a transition: nothing changes, capture goes on.
        const auto during = controller.state();
        test::runTask(controller.startRecording(true, QString(), QStringLiteral("TH999999")));
        QCOMPARE(controller.state(), during);

        QTest::qWait(300);
        test::runTask(controller.stopRecording(), 60s);
        QVERIFY2(controller.state().status == RecordingStatus::completed, qPrintable(s.loggedErrors()));
        QVERIFY2(!controller.state().failure, "a successful save replaces the whole state");
        QCOMPARE(s.rows().size(), std::size_t(1));
    }

    // A parcel recorded again: the start is not refused or held up; the earlier clip is told once
    // the capture runs (so a slow lookup never delays it) and is gone with the new clip's save.
    void aParcelRecordedAgainLearnsOfItsEarlierClipAfterTheStart() {
        Station s;
        auto& controller = s.start();
        // Each publish: the status, and the earlier clip's time when one is known.
        QStringList seen;
        // Keeps every publish, not only status changes: the status, plus "+earlier <finishedAt>"
        // when the state carries an earlier clip. This shows in which publish the lookup result
        // arrives.
        QObject::connect(&controller, &ControllerBase::changed, &controller, [&] {
            const auto& state = controller.state();
            seen << nameText(state.status) + (state.earlierClip ? QStringLiteral("+earlier ") +
                                                                      state.earlierClip->finishedAt.toString(Qt::ISODateWithMs)
                                                                : QString());
        });
        // The first recording of this code has no earlier clip in any publish.
        s.record();
        QCOMPARE(controller.state().status, RecordingStatus::completed);
        QVERIFY2(!seen.join(u' ').contains(QStringLiteral("+earlier")), qPrintable(seen.join(u'|')));
        const auto first = s.rows().at(0);

        seen.clear();
        test::runTask(controller.startRecording(false, QString(), QString::fromLatin1(kTracking)), 30s);
        QVERIFY(s.container->read(cameraServiceProvider).isCapturing());
        QVERIFY(test::waitUntil([&] { return controller.state().earlierClip.has_value(); }));
        const QString told = QStringLiteral("recording+earlier ") + first.finishedAt.toString(Qt::ISODateWithMs);
        // The first publish in recording status must carry no earlier clip, proving that the
        // lookup result came in a later publish and did not hold up the start.
        const auto firstRecording = std::find_if(seen.cbegin(), seen.cend(),
                                                 [](const QString& step) { return step.startsWith(QLatin1String("recording")); });
        QVERIFY2(firstRecording != seen.cend() && *firstRecording == QLatin1String("recording"), qPrintable(seen.join(u'|')));
        QVERIFY2(seen.contains(told), qPrintable(seen.join(u'|')));
        // No starting publish carried the earlier clip either, so it was not delivered before
        // capture ran.
        QVERIFY2(!seen.join(u' ').contains(QStringLiteral("starting+earlier")), qPrintable(seen.join(u'|')));
        QCOMPARE(controller.state().earlierClip->stationName, QString());
        QTest::qWait(300);
        test::runTask(controller.stopRecording(), 60s);
        QCOMPARE(controller.state().status, RecordingStatus::completed);
        // The save replaces the state, so the earlier-clip notice is gone after it.
        QCOMPARE(controller.state().earlierClip, std::nullopt);
        QCOMPARE(s.rows().size(), std::size_t(2));

        // Another parcel has no earlier clip.
        seen.clear();
        // A different tracking code, so no earlier clip may appear during 300 ms of recording.
        test::runTask(controller.startRecording(false, QString(), QStringLiteral("TH000111")), 30s);
        QTest::qWait(300);
        QVERIFY2(!controller.state().earlierClip, qPrintable(seen.join(u'|')));
        test::runTask(controller.stopRecording(), 60s);
    }

    // Codes the controller refuses: five characters after trimming, only spaces, and 41
    // characters.
    void invalidCodeChangesOnlyStatusAndFailure_data() {
        QTest::addColumn<QString>("code");
        QTest::newRow("five characters") << "  AB123  ";
        QTest::newRow("blank") << "      ";
        QTest::newRow("41 characters") << QString(41, u'A');
    }
    // The expected state starts from defaults, so the comparison proves the refusal set only the
    // status, the failure and the rejected code, and kept the returned flag from
    // setReturnedProduct. The order SO-9 is not kept.
    void invalidCodeChangesOnlyStatusAndFailure() {
        QFETCH(QString, code);
        Station s;
        auto& controller = s.start();
        controller.setReturnedProduct(true);
        test::runTask(controller.startRecording(false, QStringLiteral("SO-9"), code));
        RecordingState expected;
        expected.status = RecordingStatus::error;
        expected.isReturnedProduct = true;
        expected.failure = RecordingFailure::invalidTrackingNumber;
        // The refused code goes with the failure, so the operator is told which one.
        if (!code.trimmed().isEmpty()) expected.rejectedCode = code.trimmed();
        QCOMPARE(controller.state(), expected);
        // Without a recording a stop has nothing to stop.
        test::runTask(controller.stopRecording());
        QCOMPARE(controller.state(), expected);
        // The camera service exists with the controller; no camera was opened.
        QVERIFY2(s.container->read(cameraServiceProvider).controller() == nullptr, "the camera is not touched");
    }

    // Two simulated cameras, both set to refuse to open. The start ends in encoderError, with the
    // second camera's refusal logged, and nothing is left open.
    void everyCameraRefusingEndsInEncoderError() {
        Station s;
        s.config.simulatedCameraDevices = QStringLiteral("Desk|Door");
        s.config.simulatedCameraOpenFailure = QStringLiteral("0:CameraAccessDenied,1:CameraInUse");
        auto& controller = s.start();
        test::runTask(controller.startRecording(true, QStringLiteral(" SO-7 "), QString::fromLatin1(kTracking)), 30s);

        RecordingState failed;
        failed.status = RecordingStatus::error;
        failed.trackingNumber = QString::fromLatin1(kTracking);
        // The order is trimmed from " SO-7 ". Unlike an invalid code, a camera failure keeps the
        // tracking code, the order and the returned flag.
        failed.orderNumber = QStringLiteral("SO-7");
        failed.isReturnedProduct = true;
        failed.failure = RecordingFailure::encoderError;
        QCOMPARE(controller.state(), failed);
        QCOMPARE(s.statuses, (Statuses{"ready", "starting", "error"}));
        // Nothing is open: the refused cameras never opened, and the session says closed.
        QVERIFY(!s.container->read(cameraServiceProvider).isCapturing());
        const auto* preview = s.container->read(cameraServiceProvider).controller();
        // Either no preview controller exists, or it never initialized.
        QVERIFY(!preview || !preview->isInitialized());
        QVERIFY(!s.container->read(cameraSessionControllerProvider).state().value()->isActive);
        QVERIFY(s.logger->hasCaptured(LogLevel::error, "CameraInUse"));
        QVERIFY(!controller.startedAt().has_value());

        // The next scan starts afresh: the failure is cleared while starting.
        std::optional<RecordingFailure> failureWhileStarting = RecordingFailure::databaseError;
        QObject::connect(&controller, &ControllerBase::changed, &controller, [&] {
            if (controller.state().status == RecordingStatus::starting) failureWhileStarting = controller.state().failure;
        });
        test::runTask(controller.startRecording(false, QString(), QStringLiteral("TH999999")), 30s);
        QCOMPARE(failureWhileStarting, std::nullopt);
        // The cameras still refuse, so the new scan fails the same way, now carrying the new
        // tracking code.
        QCOMPARE(controller.state().failure, std::optional(RecordingFailure::encoderError));
        QCOMPARE(controller.state().trackingNumber, std::optional<QString>(QStringLiteral("TH999999")));
        QCOMPARE(s.rows().size(), std::size_t(0));
    }

    // A clip the library cannot take (a plain file where its folder should be) waits whole in the
    // capture folder, described with the facts of its stop; it is offered again while it waits,
    // and once the library can take it, it is saved by the next attempt or the next start.
    void aClipTheLibraryRefusesWaitsAndIsSavedLater_data() {
        // The library is unblocked either while the container keeps running or just before a full
        // restart.
        QTest::addColumn<bool>("restart");
        QTest::newRow("while running") << false;
        QTest::newRow("at the next start") << true;
    }
    // A plain file at the library path stops the library from making its folder there. The retry
    // interval is set to 200 ms, so several offers happen during the 700 ms wait below.
    void aClipTheLibraryRefusesWaitsAndIsSavedLater() {
        QFETCH(bool, restart);
        Station s;
        QFile blocker(s.library());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        auto& controller = s.start();
        auto& waiting = s.container->read(waitingClipsProvider);
        waiting.setRetryInterval(200ms);
        s.record();

        // The run gets through saving and ends in error, not completed.
        QCOMPARE(s.statuses, (Statuses{"ready", "starting", "recording", "stopping", "saving", "error"}));
        RecordingState failed;
        failed.status = RecordingStatus::error;
        failed.trackingNumber = QString::fromLatin1(kTracking);
        // The state keeps a missing order as an empty string; only the row turns a blank order
        // into no value.
        failed.orderNumber = QString();
        failed.failure = RecordingFailure::saveWaiting;
        QCOMPARE(controller.state(), failed);
        QVERIFY(s.cameraClosed());
        QCOMPARE(waiting.state().waiting, 1);

        // The finished clip and its description, with the stop's facts.
        const auto files = s.captureFiles();
        // Exactly two files, the .json description first because captureFiles sorts by name.
        QCOMPARE(files.size(), 2);
        // recording- followed by hex digits and dashes, then the suffix.
        QVERIFY2(QRegularExpression("^recording-[-0-9a-f]+\\.json$").match(files[0]).hasMatch(), qPrintable(files[0]));
        QVERIFY2(QRegularExpression("^recording-[-0-9a-f]+\\.mp4$").match(files[1]).hasMatch(), qPrintable(files[1]));
        const QString clip = QDir(s.captures()).filePath(files[1]);
        QVERIFY(test::decodesCleanly(clip));
        QFile descriptionFile(QDir(s.captures()).filePath(files[0]));
        QVERIFY(descriptionFile.open(QIODevice::ReadOnly));
        const auto description = readCaptureDescription(descriptionFile.readAll());
        descriptionFile.close(); // Windows removes no file that is open
        QVERIFY(description.has_value());
        QCOMPARE(description->trackingNumber, QString::fromLatin1(kTracking));
        QVERIFY(description->finishedAt.isValid());
        // Not marked recovered: a normal stop finished it; it was not picked up after a kill.
        QVERIFY(!description->recovered);
        const QString clipDigest = sha256Of(clip);

        // Offered again while the library still refuses: nothing moves, nothing is lost.
        QTest::qWait(700);
        QCOMPARE(s.rows().size(), std::size_t(0));
        QCOMPARE(s.captureFiles(), files);
        QCOMPARE(waiting.state().waiting, 1);

        // Removing the file lets the library create its folder.
        blocker.remove();
        if (restart) {
            // A full restart: the old container is shut down and dropped, the status list is
            // cleared, and start() builds a new container over the same database file and capture
            // folder.
            test::runTask(s.container->shutdown(), 30s);
            s.container.reset();
            s.statuses.clear();
            s.start();
        }
        QVERIFY2(test::waitUntil([&] { return s.rows().size() == 1; }, 30s), qPrintable(s.loggedErrors()));
        const Recording row = s.rows().front();
        QCOMPARE(row.trackingNumber, QString::fromLatin1(kTracking));
        // The row keeps the finish time written in the description at the stop, not the time the
        // clip was finally filed.
        QCOMPARE(row.finishedAt, description->finishedAt);
        // The same bytes as the clip that waited, so filing it later did not re-encode it.
        QCOMPARE(row.sha256, clipDigest);
        QCOMPARE(sha256Of(row.localPath), clipDigest);
        QVERIFY(row.localPath.startsWith(s.library()));
        // A clip that waited after a normal stop is not marked recovered.
        QVERIFY(!metadataBeside(row.localPath).contains("recovered"));
        QVERIFY(test::waitUntil([&] { return s.captureFiles().isEmpty(); }, 10s));
        // The waiting count falls back to zero once the clip is filed.
        QCOMPARE(s.container->read(waitingClipsProvider).state().waiting, 0);
    }

    // Only the program's own left-overs are filed at start: a clip with its description planted
    // where the program does not write, or in its folder as links or as another user's files, or
    // a capture folder that is not the user's own, is left alone. A genuine left-over beside them
    // is filed, so the start did look.
    void onlyTheProgramsOwnLeftoversAreFiled_data() {
        QTest::addColumn<QString>("plant");
        QTest::newRow("in the system's temporary folder") << "temporary";
        QTest::newRow("links in the capture folder") << "links";
        QTest::newRow("another user's files") << "foreign files";
        QTest::newRow("another user's capture folder") << "foreign folder";
    }
    void onlyTheProgramsOwnLeftoversAreFiled() {
#ifdef Q_OS_WIN
        QSKIP("file owners and links are POSIX's here");
#else
        // One plant per row; each one uses the same clip and description a genuine left-over would
        // have.
        QFETCH(QString, plant);
        Station s;
        const QDir captures(s.captures());
        QVERIFY(QDir().mkpath(captures.path()));
        const QString elsewhere = s.profile.file(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        // Planted and genuine files are both back-dated an hour, so age does not set them apart;
        // only where they are and whose they are does.
        const QDateTime anHourAgo = QDateTime::currentDateTime().addSecs(-3600);
        // A finished clip and its description under `folder`, written an hour ago.
        const auto leave = [&](const QString& folder, const QString& tracking, const QString& id) {
            RecordingStorage::FinalizeRequest request;
            request.trackingNumber = tracking;
            request.startedAt = anHourAgo;
            request.finishedAt = anHourAgo.addSecs(1);
            request.storageFolder = s.library();
            QVERIFY(QDir().mkpath(folder));
            const QString clip = QDir(folder).filePath(QStringLiteral("recording-%1.mp4").arg(id));
            QVERIFY(test::makeClip(clip, 1.0));
            QFile description(QDir(folder).filePath(QStringLiteral("recording-%1.json").arg(id)));
            QVERIFY(description.open(QIODevice::WriteOnly));
            description.write(describeCapture(request));
            description.close();
            for (const QString& path : {clip, description.fileName()}) {
                QFile file(path);
                // setFileTime works on an open file, hence the read-write open.
                QVERIFY(file.open(QIODevice::ReadWrite));
                QVERIFY(file.setFileTime(anHourAgo, QFileDevice::FileModificationTime));
            }
        };
        // Gives a path to another user and group id with chown; this needs privileges, and if it
        // fails the slot is skipped.
        const auto giveAway = [](const QString& path) {
            return ::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0;
        };

        // temporary: planted in the profile's temporary folder. links: real files elsewhere, with
        // symbolic links to them in the capture folder. Otherwise the files are planted in the
        // capture folder and then the description, the clip as well for foreign files, or the
        // whole folder, is given away.
        if (plant == QLatin1String("temporary")) {
            leave(s.profile.folders().temporary, QStringLiteral("PLANTED01"), QStringLiteral("p1"));
        } else if (plant == QLatin1String("links")) {
            leave(elsewhere, QStringLiteral("PLANTED01"), QStringLiteral("p1"));
            for (const char* suffix : {".mp4", ".json"}) {
                QVERIFY(QFile::link(QDir(elsewhere).filePath(QStringLiteral("recording-p1") + QLatin1String(suffix)),
                                    captures.filePath(QStringLiteral("recording-p1") + QLatin1String(suffix))));
            }
        } else {
            leave(captures.path(), QStringLiteral("PLANTED01"), QStringLiteral("p1"));
            const QString target = plant == QLatin1String("foreign folder")
                                       ? captures.path()
                                       : captures.filePath(QStringLiteral("recording-p1.json"));
            if (!giveAway(target) || (plant == QLatin1String("foreign files") &&
                                      !giveAway(captures.filePath(QStringLiteral("recording-p1.mp4")))))
                QSKIP("files cannot be given to another user here");
        }
        // A genuine left-over beside the plant, except when the folder itself belongs to someone
        // else, where nothing in it may be filed.
        if (plant != QLatin1String("foreign folder")) leave(captures.path(), QStringLiteral("OWN0001"), QStringLiteral("o1"));
        // Opened to all users, so the slot can check that the start narrows it back to the owner.
        QFile::setPermissions(captures.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                   QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);

        s.start();
        // A capture folder that is not the program's own is refused with a logged error and
        // nothing is filed.
        if (plant == QLatin1String("foreign folder")) {
            QVERIFY(test::waitUntil(
                [&] { return s.logger->hasCaptured(LogLevel::error, "capture folder is not the program's own"); }, 30s));
            QCOMPARE(s.rows().size(), std::size_t(0));
        } else {
            QVERIFY2(test::waitUntil([&] { return s.rows().size() >= 1; }, 30s), qPrintable(s.loggedErrors()));
            // A short extra wait, so a plant filed slightly after the genuine clip would show up
            // as a second row.
            QTest::qWait(300);
            const auto rows = s.rows();
            QCOMPARE(rows.size(), std::size_t(1));
            QCOMPARE(rows.front().trackingNumber, QStringLiteral("OWN0001"));
            // The folder is the user's alone again.
            QCOMPARE(QFileInfo(captures.path()).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
                     QFile::Permissions());
        }
        // The planted files are where they were.
        const QString plantedFolder = plant == QLatin1String("temporary") ? s.profile.folders().temporary : captures.path();
        QVERIFY(QFileInfo(QDir(plantedFolder).filePath(QStringLiteral("recording-p1.json"))).exists());
        QVERIFY(QFileInfo(QDir(plantedFolder).filePath(QStringLiteral("recording-p1.mp4"))).exists());
#endif
    }

    // A trigger makes every insert into recordings abort with "refused". The clip is filed into
    // the library, but its row cannot be written, so the state shows databaseError and still
    // points at the filed clip.
    void refusedInsertEndsInDatabaseErrorWithTheSavedClip() {
        Station s;
        auto& controller = s.start();
        // Run through the database's own runner and awaited, so the trigger exists before the
        // recording starts.
        auto refuse = s.database->run([](SQLite::Database& db) {
            db.exec("CREATE TRIGGER refuse_insert BEFORE INSERT ON recordings BEGIN SELECT RAISE(ABORT, 'refused'); END");
        });
        test::runTask(std::move(refuse));
        s.record();

        QCOMPARE(controller.state().status, RecordingStatus::error);
        QCOMPARE(controller.state().failure, std::optional(RecordingFailure::databaseError));
        QCOMPARE(controller.state().trackingNumber, std::optional<QString>(QString::fromLatin1(kTracking)));
        QVERIFY(controller.state().outputPath.has_value());
        const QString path = *controller.state().outputPath;
        QVERIFY2(path.startsWith(s.library()), qPrintable(path));
        QVERIFY(test::probeMedia(path).readable);
        QCOMPARE(metadataBeside(path).value("trackingNumber").toString(), QString::fromLatin1(kTracking));
        QCOMPARE(s.rows().size(), std::size_t(0));
        QVERIFY(s.cameraClosed());
        QVERIFY(s.logger->hasCaptured(LogLevel::error, "refused"));
    }

    // The band is burned while recording: its white text appears in the saved clip (the simulated
    // picture is never brighter than 170); with all six text items off nothing is drawn.
    void theBandIsBurnedWhileRecording_data() {
        // Default overlay items, or all six text items switched off.
        QTest::addColumn<bool>("itemsOn");
        QTest::newRow("default items") << true;
        QTest::newRow("all six text items off") << false;
    }
    // Records 1 s and reads the brightest luma of the top band at 0.5 s. At least 225 means white
    // text was drawn; at most 205 means nothing bright was added. Both bounds leave a margin from
    // the picture's own maximum for compression.
    void theBandIsBurnedWhileRecording() {
        QFETCH(bool, itemsOn);
        Station s;
        if (!itemsOn) {
            // All six text items off, leaving the band with no text to draw.
            s.settings = s.settings.copyWith({.showTrackingOverlay = false,
                                              .showDateTimeOverlay = false,
                                              .showWeightOverlay = false,
                                              .showShopNameOverlay = false,
                                              .showStationOverlay = false,
                                              .showOrderOverlay = false});
        }
        s.start();
        s.record(1000ms);
        QCOMPARE(s.state().status, RecordingStatus::completed);
        const QString path = *s.state().outputPath;
        QVERIFY(test::decodesCleanly(path));
        const int brightest = brightestInBand(path, 0.5);
        if (itemsOn) {
            QVERIFY2(brightest >= 225, qPrintable(QString("brightest %1").arg(brightest)));
        } else {
            // The lower bound rules out -1, which would mean ffmpeg gave no frame.
            QVERIFY2(brightest >= 0 && brightest <= 205, qPrintable(QString("brightest %1").arg(brightest)));
        }
        QVERIFY2(s.captureFiles().isEmpty(), qPrintable(s.captureFiles().join(' ')));
    }

    // A desk without a microphone: sound was asked for, none was recorded, and the row and the
    // metadata say so.
    void aSilentDeskSaysItsClipsHaveNoSound() {
        // The simulated microphone is absent while settings still ask for sound.
        Station s;
        s.config.simulatedMicrophone = QStringLiteral("none");
        s.start();
        s.record(1000ms);
        QCOMPARE(s.state().status, RecordingStatus::completed);
        const QString path = *s.state().outputPath;
        QVERIFY(test::probeMedia(path).audioCodec.isEmpty());
        const auto rows = s.rows();
        QCOMPARE(rows.size(), std::size_t(1));
        QVERIFY(!rows.front().audioEnabled);
        // Defaults to true, so a missing key would fail as surely as a true value.
        QCOMPARE(metadataBeside(path).value("audioEnabled").toBool(true), false);
    }

    // Another camera chosen while a clip records: the row names the camera that filmed the clip.
    void theRowNamesTheCameraThatFilmed() {
        // Two simulated devices. Device 1 is chosen while device 0 records, and the row must still
        // name device 0.
        Station s;
        s.config.simulatedCameraDevices = QStringLiteral("Front desk|Side desk");
        auto& controller = s.start();
        test::runTask(controller.startRecording(false, QString(), QString::fromLatin1(kTracking)), 30s);
        QCOMPARE(s.state().status, RecordingStatus::recording);
        // Chosen mid-recording; 500 ms more of capture follows before the stop.
        test::runTask(s.container->read(cameraSessionControllerProvider).selectDevice(QStringLiteral("1")));
        QTest::qWait(500);
        test::runTask(controller.stopRecording(), 60s);
        QCOMPARE(s.state().status, RecordingStatus::completed);
        const auto rows = s.rows();
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows.front().cameraId, std::optional<QString>(QStringLiteral("0")));
        QCOMPARE(rows.front().cameraName, std::optional<QString>(QStringLiteral("Front desk")));
    }

    // The encoder dying mid-recording is shown at once; what it wrote is saved.
    void anEncoderThatDiesIsShownAndTheClipSoFarSaved() {
#ifdef Q_OS_WIN
        QSKIP("kills by POSIX signal; the Windows build's kill path is tst_windows_platform's");
#else
        // Kills the only ffmpeg child after 2.5 s of recording. The state must leave recording
        // within a second, and the clip written so far must be saved and given a row.
        Station s;
        auto& controller = s.start();
        test::runTask(controller.startRecording(false, QString(), QString::fromLatin1(kTracking)), 30s);
        // 2.5 s, so the part written before the kill holds at least a second of video.
        QTest::qWait(2500);
        const auto encoders = test::childProcesses(QStringLiteral("ffmpeg"));
        // Exactly one encoder, so the kill cannot hit the wrong process.
        QVERIFY2(encoders.size() == 1, qPrintable(QString("%1 encoders").arg(encoders.size())));
        ::kill(pid_t(encoders.front()), SIGKILL);
        QElapsedTimer shown;
        shown.start();
        // Timed from the kill: leaving recording within 1 s is the quick signal; the final error
        // may take up to 30 s while the partial clip is saved.
        QVERIFY(test::waitUntil([&] { return controller.state().status != RecordingStatus::recording; }, 5s));
        QVERIFY2(shown.elapsed() < 1000, qPrintable(QString("shown after %1 ms").arg(shown.elapsed())));
        QVERIFY(test::waitUntil([&] { return controller.state().status == RecordingStatus::error; }, 30s));
        QCOMPARE(controller.state().failure, std::optional(RecordingFailure::encoderError));
        QVERIFY(controller.state().outputPath.has_value());
        const QString path = *controller.state().outputPath;
        QVERIFY(test::decodesCleanly(path));
        QVERIFY(test::probeMedia(path).durationSeconds >= 1.0);
        // Unlike the refused insert, the partial clip gets a row even though the run ends in
        // error.
        QCOMPARE(s.rows().size(), std::size_t(1));
        QVERIFY(s.logger->hasCaptured(LogLevel::error, "The video encoder stopped"));
#endif
    }

    // The whole program killed mid-recording (as by a power cut): at the next start the capture
    // goes into the library, marked as recovered.
    void aRecordingCutByAKillIsRecoveredAtTheNextStart() {
#ifdef Q_OS_WIN
        QSKIP("kills by POSIX signal; the Windows build's kill path is tst_windows_platform's");
#else
        // The child writes its captures into this folder, which the later station then reads.
        QTemporaryDir shared;
        QProcess station;
        station.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Its own process group, so that the encoder is killed with it.
        station.start(QStringLiteral("setsid"),
                      {QCoreApplication::applicationFilePath(), QStringLiteral("--record-until-killed"), shared.path()});
        QByteArray output;
        QElapsedTimer waited;
        waited.start();
        // Collects the child's output until it prints its recording line, or 60 s pass.
        const bool started = test::waitUntil(
            [&] {
                output += station.readAllStandardOutput();
                return output.contains("recording");
            },
            60s);
        QVERIFY2(started, qPrintable(QString("after %1 ms, state %2: %3")
                                         .arg(waited.elapsed())
                                         .arg(int(station.state()))
                                         .arg(QString::fromLocal8Bit(output))));
        // Killed once the weight has settled (and at least 2.6 s in): the description beside the
        // capture has had the new weight written by then.
        QElapsedTimer recording;
        recording.start();
        QVERIFY(test::waitUntil(
            [&] {
                output += station.readAllStandardOutput();
                return output.contains("settled");
            },
            20s));
        // Waits at least 500 ms after "settled", and until 2.6 s after "recording" was read. If
        // settled came 1.0 s in, it waits 1.6 s more; if 2.3 s in, it waits 500 ms.
        QTest::qWait(int(std::max<qint64>(500, 2600 - recording.elapsed())));
        // A negative pid sends the signal to the whole process group started by setsid, encoder
        // included.
        QCOMPARE(::kill(-pid_t(station.processId()), SIGKILL), 0);
        QVERIFY(station.waitForFinished(10000));
        // One capture (in more than one part when its encoder fell behind and stepped down).
        QCOMPARE(QDir(shared.path()).entryList({"capture-*.json"}).size(), 1);
        QVERIFY(!QDir(shared.path()).entryList({"capture-*.mp4"}).isEmpty());

        Station s;
        // Set before start(), so recovery looks in the folder the child used.
        s.sharedCaptures = shared.path();
        s.start();
        QVERIFY2(test::waitUntil([&] { return s.rows().size() == 1; }, 60s), qPrintable(s.loggedErrors()));
        const Recording row = s.rows().front();
        QCOMPARE(row.trackingNumber, QString::fromLatin1(kTracking));
        QVERIFY(test::decodesCleanly(row.localPath));
        QVERIFY2(test::probeMedia(row.localPath).durationSeconds >= 1.0,
                 qPrintable(QString::number(test::probeMedia(row.localPath).durationSeconds)));
        QCOMPARE(sha256Of(row.localPath), row.sha256);
        // The metadata beside a clip picked up after a kill carries recovered set to true.
        QCOMPARE(metadataBeside(row.localPath).value("recovered").toBool(), true);
        // Stored with the last weight the scale gave, not the one at the start scan.
        QVERIFY2(row.weightValue == std::optional<double>(kSettledWeight),
                 qPrintable(QStringLiteral("recovered with %1; %2")
                                .arg(row.weightValue ? QString::number(*row.weightValue) : QStringLiteral("none"),
                                     QString::fromLocal8Bit(output))));
        // Everything named capture- leaves the shared folder once the recording is filed.
        QVERIFY(test::waitUntil([&] { return QDir(shared.path()).entryList({"capture-*"}).isEmpty(); }, 10s));
        // Logged once the leftovers are gone (their removal runs off the UI thread).
        QVERIFY(test::waitUntil([&] { return s.logger->hasCaptured(LogLevel::warning, "recovered"); }, 10s));
#endif
    }
};

// Run as a child by the kill test: records until it is killed.
// A simulated scale that has not settled yet when the recording starts: the weight changes while
// the parcel records, and the child says when it has settled.
int recordUntilKilled(int argc, char* argv[]) {
    // Builds its own application, because main returns straight into this function without making
    // one.
    QApplication app(argc, argv);
    Station s;
    // argv[2] is the shared capture folder passed by the parent.
    s.sharedCaptures = QString::fromLocal8Bit(argv[2]);
    // The simulated scale aims at kSettledWeight and is not settled yet when the recording starts.
    s.settings = s.settings.copyWith({.scaleSettings = s.settings.scaleSettings.copyWith(
                                          {.enabled = true, .connectionType = ScaleConnectionType::simulator,
                                           .simulatedWeight = kSettledWeight})});
    auto& controller = s.start();
    auto& scale = s.container->read(scaleControllerProvider);
    test::runTask(controller.startRecording(false, QString(), QString::fromLatin1(kTracking)), 30s);
    // Exits with 1 when capture did not start; the parent then never sees its recording line and
    // its wait fails.
    if (controller.state().status != RecordingStatus::recording) return 1;
    const auto atStart = scale.state().reading;
    // The parent waits for this line; it also prints the weight at the start, or none.
    std::printf("recording %s\n", atStart ? qPrintable(QString::number(atStart->weight)) : "none");
    // Flushed at once, because stdout is a pipe and would otherwise hold the line in its buffer.
    std::fflush(stdout);
    QObject::connect(&scale, &ControllerBase::changed, &app, [&scale] {
        // Prints "settled" once, at the first stable reading; later changes do nothing.
        static bool told = false;
        if (told || !scale.state().reading || !scale.state().reading->stable) return;
        told = true;
        std::fputs("settled\n", stdout);
        std::fflush(stdout);
    });
    // Runs the event loop until the parent kills the process group.
    return app.exec();
}

int main(int argc, char* argv[]) {
    // The kill test re-runs this executable with exactly two extra arguments; any other command
    // line runs the test slots.
    if (argc == 3 && std::strcmp(argv[1], "--record-until-killed") == 0) return recordUntilKilled(argc, argv);
    QApplication app(argc, argv);
    TestRecordingController test;
    // Records where the source file lives, for Qt Test's lookups relative to it.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_recording_controller.moc"
