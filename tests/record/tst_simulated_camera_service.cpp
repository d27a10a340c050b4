/*
 * Tests the simulated camera service from discovery to finished clip. Covered: the errors
 * initialize raises for malformed, undiscovered or refusing ids; how the preview controller is
 * replaced or cleared by initialize and dispose; live preview frames; and recordings probed for
 * codec, size, length and sound sync. Most tests build a temporary profile whose captures folder
 * receives the clips, then call discoverDevices, initialize, startVideoRecording and
 * stopVideoRecording or dispose in that order, driving each task through runTask. Other tests
 * block the capture source's frame handler, slow ffmpeg behind a shell wrapper, change the band's
 * weight mid-capture, and read options from installation config.
 */
#include "core/platform/installation_config.h"
#include "core/errors/app_error.h"
#include "core/logging/app_logger.h"
#include "features/record/data/live_recorder.h"
#include "features/record/data/simulated_camera_service.h"
#include "features/record/data/simulated_capture_source.h"
#include "features/record/data/video_overlay_service.h"
#include "features/record/domain/evidence_band_request.h"
#include "features/scale/domain/scale_reading.h"
#include "features/settings/domain/app_settings.h"
#include "support/media.h"
#include "features/record/domain/camera_preview.h"
#include "record/media_probe.h"
#include "support/run_task.h"
#include "support/temp_profile.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>

#include <mutex>
#include <thread>

using namespace corvanta;
using namespace std::chrono_literals;

namespace {

// Points captures at the profile's folder and shortens the open delay to 10 ms so initialize
// returns quickly. Every other field keeps its default, which the first test shows yields a single
// device "0" named "Simulated Camera".
SimulatedCameraService::Options quickOptions(const test::TempProfile& profile) {
    SimulatedCameraService::Options options;
    options.captureFolder = profile.folders().captures;
    options.openDelay = 10ms;
    return options;
}

// Low resolution, 30 fps, no sound. The preview test shows low gives a 320x240 picture.
const CameraConfiguration small{CameraResolution::low, 30, false};

} // namespace

class TestSimulatedCameraService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A non-numeric id fails as a FormatError before any lookup. A numeric id that discovery did
    // not list fails as a StateError with a fixed message.
    void discoveryAndIdErrors() {
        test::TempProfile profile;
        auto options = quickOptions(profile);
        SimulatedCameraService service(options);
        const auto devices = test::runTask(service.discoverDevices());
        QCOMPARE(devices.size(), std::size_t(1));
        QCOMPARE(devices[0], (CameraDevice{"0", "Simulated Camera"}));
        QVERIFY_THROWS_EXCEPTION(FormatError, test::runTask(service.initialize("abc", small)));
        try {
            test::runTask(service.initialize("1", small));
            QFAIL("an id outside the discovery was accepted");
        } catch (const StateError& e) {
            QCOMPARE(e.message(), QStringLiteral("Camera device is no longer available."));
        }

        // A second service built with no device names discovers nothing, so even "0" is refused.
        options.deviceNames.clear();
        SimulatedCameraService none(options);
        QVERIFY(test::runTask(none.discoverDevices()).empty());
        QVERIFY_THROWS_EXCEPTION(StateError, test::runTask(none.initialize("0", small)));
    }

    void refusesToOpenWithTheConfiguredCode() {
        test::TempProfile profile;
        auto options = quickOptions(profile);
        options.deviceNames = {"Desk", "Door"};
        // Maps device id "1" to the code its open fails with; initialize surfaces that code
        // through CameraError.
        options.openFailures["1"] = "CameraAccessDenied";
        SimulatedCameraService service(options);
        (void)test::runTask(service.discoverDevices());
        try {
            test::runTask(service.initialize("1", small));
            QFAIL("the refusing device opened");
        } catch (const CameraError& e) {
            QCOMPARE(e.code(), QStringLiteral("CameraAccessDenied"));
        }
        // After a refused open the service still holds a controller, but it is not initialized.
        // Capture is then refused, while a later initialize of a working id on the same service
        // succeeds.
        QVERIFY2(service.controller() && !service.controller()->isInitialized(), "the unopened object is still held");
        try {
            test::runTask(service.startVideoRecording());
            QFAIL("capture started on an unopened camera");
        } catch (const StateError& e) {
            QCOMPARE(e.message(), QStringLiteral("Camera is not initialized."));
        }
        test::runTask(service.initialize("0", small));
        QVERIFY(service.controller()->isInitialized());
    }

    void notInitializedAndRepeatedDispose() {
        test::TempProfile profile;
        SimulatedCameraService service(quickOptions(profile));
        // Stopping before any initialize is a StateError, not a no-op.
        QVERIFY_THROWS_EXCEPTION(StateError, (void)test::runTask(service.stopVideoRecording()));
        (void)test::runTask(service.discoverDevices());
        test::runTask(service.initialize("0", small));
        // The spy is attached after initialize, so only dispose's change is counted. The second
        // dispose neither throws nor emits, which keeps the count at 1.
        QSignalSpy changes(&service, &CameraService::controllerChanged);
        test::runTask(service.dispose());
        test::runTask(service.dispose());
        QCOMPARE(changes.size(), 1);
        QCOMPARE(service.controller(), nullptr);
        try {
            (void)test::runTask(service.stopVideoRecording());
            QFAIL("stop after dispose was accepted");
        } catch (const StateError& e) {
            QCOMPARE(e.message(), QStringLiteral("Camera is not initialized."));
        }
    }

    void secondInitializeReplacesTheFirstCamera() {
        test::TempProfile profile;
        SimulatedCameraService service(quickOptions(profile));
        (void)test::runTask(service.discoverDevices());
        test::runTask(service.initialize("0", small));
        // A QPointer turns null when its object is destroyed, so the check below shows
        // re-initialize deleted the first controller rather than reusing it.
        QPointer<CameraPreview> first = service.controller();
        test::runTask(service.initialize("0", {CameraResolution::high, 30, false}));
        QVERIFY2(first.isNull(), "the first camera object was closed");
        // The high resolution maps to 1280x720, against 320x240 for low.
        QCOMPARE(service.controller()->previewSize(), QSize(1280, 720));
    }

    void previewShowsAMovingPicture() {
        test::TempProfile profile;
        SimulatedCameraService service(quickOptions(profile));
        (void)test::runTask(service.discoverDevices());
        test::runTask(service.initialize("0", small));
        auto* preview = service.controller();
        QCOMPARE(preview->previewSize(), QSize(320, 240));
        QCOMPARE(preview->aspectRatio(), 320.0 / 240.0);
        QVideoFrame first;
        // Polls the sink for up to 3 s; the assignment inside the lambda keeps the first valid
        // frame for comparison.
        QVERIFY(test::waitUntil([&] { return (first = preview->videoSink()->videoFrame()).isValid(); }, 3s));
        const QImage before = first.toImage();
        // Half a second at 30 fps is about 15 frames, so a moving source must produce a different
        // picture.
        QTest::qWait(500);
        const QImage after = preview->videoSink()->videoFrame().toImage();
        QCOMPARE(before.size(), QSize(320, 240));
        QVERIFY2(before != after, "the picture moves");
    }

    // A busy machine holds the camera's thread up: the pictures it missed are dropped, and every
    // later picture is stamped with the moment it is taken. Pictures stamped ever earlier than they
    // come would look to the capture's stall watchdog like a camera that stopped.
    void aCameraHeldUpDropsWhatItMissedRatherThanFallingBehind() {
        // The handlers below run on the source's own thread, so every shared counter is guarded by
        // the mutex.
        SimulatedCaptureSource source({.name = QStringLiteral("held up"), .size = {64, 48}, .fps = 30, .withSound = false});
        std::mutex mutex;
        int frames = 0;
        qint64 worstLateNs = 0;
        int afterHold = 0;
        CaptureSource::Handlers handlers;
        handlers.frame = [&](const CapturedFrame& frame) {
            std::lock_guard lock(mutex);
            // The third frame sleeps 600 ms inside the handler, holding the source up. At 30 fps
            // about 18 frames fall into that gap.
            if (++frames == 3) {
                std::this_thread::sleep_for(600ms);
                return;
            }
            if (frames < 3) return;
            // Lateness is the capture clock now minus the frame's stamp. Only frames after the
            // hold are measured, since earlier ones cannot show falling behind.
            worstLateNs = qMax(worstLateNs, captureClockNs() - frame.capturedNs);
            ++afterHold;
        };
        source.setHandlers(handlers);
        test::runTask(source.open());
        // Waits up to 10 s for ten frames after the hold. The source is closed before the asserts
        // so it stops even when the check fails.
        const bool delivered = test::waitUntil([&] {
            std::lock_guard lock(mutex);
            return afterHold >= 10;
        }, 10s);
        test::runTask(source.close());
        QVERIFY2(delivered, "the camera sent no pictures after it was held up");
        // Stamps that wait for the missed pictures are over half a second behind here.
        QVERIFY2(worstLateNs < 250'000'000, qPrintable(QStringLiteral("%1 ms behind").arg(worstLateNs / 1'000'000)));
    }

    // Rows vary sound and how long capture runs. A 0 ms wait stops right after start, with almost
    // no microphone data.
    void recordsAPlayableClipOfTheRecordedLength_data() {
        QTest::addColumn<bool>("audio");
        QTest::addColumn<int>("waitMs");
        QTest::newRow("with sound") << true << 2000;
        QTest::newRow("without sound") << false << 2000;
        // The microphone has given next to nothing: the sound is silence, but it is there.
        QTest::newRow("with sound, stopped at once") << true << 0;
    }
    // The clip covers start to stop (its clock starts when capture is asked for, not when the
    // encoder is ready), and a clip with sound has a sound track as long as its picture.
    void recordsAPlayableClipOfTheRecordedLength() {
        QFETCH(bool, audio);
        QFETCH(int, waitMs);
        test::TempProfile profile;
        SimulatedCameraService service(quickOptions(profile));
        (void)test::runTask(service.discoverDevices());
        // The third configuration field switches the sound track on or off.
        test::runTask(service.initialize("0", {CameraResolution::low, 30, audio}));
        // The timer starts before startVideoRecording. That matches the clip's clock, which begins
        // when capture is requested.
        QElapsedTimer recording;
        recording.start();
        test::runTask(service.startVideoRecording());
        QVERIFY(service.isCapturing());
        QTest::qWait(waitMs);
        const double seconds = recording.elapsed() / 1000.0;
        QString path;
        try {
            // Stopping finishes encoding and joining parts, so it gets up to 30 s; any failure
            // becomes a readable test message.
            path = test::runTask(service.stopVideoRecording(), 30s);
        } catch (const std::exception& error) {
            QFAIL(qPrintable(errorText(error)));
        }
        QVERIFY(!service.isCapturing());
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(profile.folders().captures).absoluteFilePath());
        QVERIFY(path.endsWith(".mp4"));

        const auto probe = test::probeMedia(path);
        QVERIFY2(probe.readable, qPrintable(path));
        QCOMPARE(probe.videoCodec, QStringLiteral("h264"));
        QCOMPARE(probe.pixelFormat, QStringLiteral("yuv420p"));
        QCOMPARE(QSize(probe.width, probe.height), QSize(320, 240));
        QCOMPARE(probe.audioCodec, audio ? QStringLiteral("aac") : QString());
        // For a 2000 ms wait the measured span is just over 2 s, and the clip must lie within 0.2
        // s of it.
        QVERIFY2(qAbs(probe.videoSeconds - seconds) <= 0.2,
                 qPrintable(QString("clip %1 s, recorded %2 s").arg(probe.videoSeconds).arg(seconds)));
        if (audio)
            QVERIFY2(qAbs(probe.audioSeconds - probe.videoSeconds) <= 0.05,
                     qPrintable(QString("sound %1 s, picture %2 s").arg(probe.audioSeconds).arg(probe.videoSeconds)));
        QVERIFY(test::decodesCleanly(path));
        QVERIFY2(service.controller()->isInitialized(), "the camera stays open after a capture");
        // Intermediate files named capture-* must all be removed once the clip is finished.
        QVERIFY2(QDir(profile.folders().captures).entryList({"capture-*"}).isEmpty(), "the capture's parts are gone");
    }

    // An encoder that cannot keep up is replaced by a faster one before any picture is dropped;
    // one that is only slow to start (x264 and the band's filters loading) is kept. Either way the
    // parts make one clip with its band, of the recorded length, sound in step.
    void aSlowEncoderStepsDownItsPresetAndLosesNothing_data() {
        QTest::addColumn<QByteArray>("wrapper");
        // Half-speed row: the throttle passes w*h*3/2 bytes times 15 per second. For 320x240 that
        // is 115,200 bytes per frame and 1,728,000 bytes/s, half of what 30 fps needs. Arguments
        // without veryfast run ffmpeg untouched.
        QTest::addColumn<bool>("stepsDown");
        // The pictures reach the first preset through a reader that passes half a second of them per second.
        QTest::newRow("half speed") << QByteArray(
            "case \"$*\" in *veryfast*) ;; *) exec ffmpeg \"$@\" ;; esac\n"
            "size=$(echo \"$*\" | sed -n 's/.*-video_size \\([0-9]*\\)x\\([0-9]*\\).*/\\1 \\2/p')\n"
            "python3 -c '\n"
            "import sys, time\n"
            "w, h = map(int, sys.argv[1:3])\n"
            "rate = w * h * 3 // 2 * 15\n"
            "start = time.monotonic(); passed = 0\n"
            "while True:\n"
            "    chunk = sys.stdin.buffer.read1(65536)\n"
            "    if not chunk: break\n"
            "    sys.stdout.buffer.write(chunk); sys.stdout.buffer.flush(); passed += len(chunk)\n"
            "    wait = passed / rate - (time.monotonic() - start)\n"
            "    if wait > 0: time.sleep(wait)\n"
            "' $size | ffmpeg \"$@\"\n") << true;
        // Sleeps 2 s only when invoked with veryfast, then runs ffmpeg at full speed. The encoder
        // is slow to start but keeps up, so no step down is expected.
        QTest::newRow("slow start") << QByteArray("case \"$*\" in *veryfast*) sleep 2 ;; esac\nexec ffmpeg \"$@\"\n")
                                    << false;
    }

    void aSlowEncoderStepsDownItsPresetAndLosesNothing() {
#ifdef Q_OS_WIN
        // The wrapper needs a POSIX shell, sed and python3, so the test is skipped on Windows.
        QSKIP("the slowed encoder is a shell script in front of ffmpeg");
#endif
        QFETCH(QByteArray, wrapper);
        QFETCH(bool, stepsDown);
        test::TempProfile profile;
        const QString slowFfmpeg = profile.file("slow-ffmpeg.sh");
        {
            QFile script(slowFfmpeg);
            QVERIFY(script.open(QIODevice::WriteOnly));
            // The shebang is prepended and owner-execute added so the service can run the script
            // in place of ffmpeg.
            script.write("#!/bin/sh\n" + wrapper);
            script.close();
            script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        }
        auto options = quickOptions(profile);
        options.ffmpegProgram = slowFfmpeg;
        auto logger = std::make_shared<AppLogger>(AppLogger::Options{false});
        // Entries are kept in memory so hasCaptured can check the step-down warning afterwards.
        logger->captureEntries();
        SimulatedCameraService service(options, logger);
        (void)test::runTask(service.discoverDevices());
        test::runTask(service.initialize("0", {CameraResolution::low, 30, true}));
        RecordingRequest request;
        EvidenceOverlayRequest band;
        band.trackingNumber = QStringLiteral("TH123456");
        band.startedAt = QDateTime::currentDateTime();
        request.band = band;
        request.fontFile = InstallationConfig::defaultOverlayFontFile();
        QElapsedTimer recording;
        recording.start();
        // The request carries a band and font, so the band's filters run in the slowed encoder
        // too.
        test::runTask(service.startVideoRecording(request));
        QTest::qWait(6000);
        const double seconds = recording.elapsed() / 1000.0;
        // A step down shows as at least one preset step; in both rows no frame may be dropped.
        QCOMPARE(service.feed()->recorder()->presetSteps() >= 1, stepsDown);
        QCOMPARE(service.feed()->recorder()->framesDropped(), 0);
        const QString path = test::runTask(service.stopVideoRecording(), 30s);

        // The "preset superfast" warning appears in the log exactly when the preset stepped down.
        QCOMPARE(logger->hasCaptured(LogLevel::warning, "preset superfast"), stepsDown);
        const auto probe = test::probeMedia(path);
        QVERIFY2(probe.readable, qPrintable(path));
        QCOMPARE(probe.pixelFormat, QStringLiteral("yuv420p"));
        QVERIFY2(qAbs(probe.videoSeconds - seconds) <= 0.2,
                 qPrintable(QString("clip %1 s, recorded %2 s").arg(probe.videoSeconds).arg(seconds)));
        QVERIFY2(qAbs(probe.audioSeconds - probe.videoSeconds) <= 0.05,
                 qPrintable(QString("sound %1 s, picture %2 s").arg(probe.audioSeconds).arg(probe.videoSeconds)));
        QVERIFY(test::decodesCleanly(path));
        // Sound and picture stay in step across the join.
        const auto marks = test::markTimes(path, 30);
        const auto offset = test::worstOffset(marks);
        QVERIFY(offset.has_value());
        QVERIFY2(*offset <= 0.1, qPrintable(QString("%1 s apart: %2").arg(*offset).arg(test::describeMarks(marks))));
        // No capture-* parts may remain after the parts are joined into one clip.
        QVERIFY(QDir(profile.folders().captures).entryList({"capture-*"}).isEmpty());
    }

    // Picture and tone change together once a second; in the clip they must still change within
    // 0.1 s of each other, all through it.
    void soundStaysInStepWithThePicture() {
        test::TempProfile profile;
        SimulatedCameraService service(quickOptions(profile));
        (void)test::runTask(service.discoverDevices());
        test::runTask(service.initialize("0", {CameraResolution::low, 30, true}));
        test::runTask(service.startVideoRecording());
        // 6.5 s spans at least five of the once-a-second changes the sync check needs.
        QTest::qWait(6500);
        const QString path = test::runTask(service.stopVideoRecording(), 30s);
        const auto marks = test::markTimes(path, 30);
        QVERIFY2(marks.picture.size() >= 5, qPrintable(QString::number(marks.picture.size())));
        const auto offset = test::worstOffset(marks);
        QVERIFY(offset.has_value());
        QVERIFY2(*offset <= 0.1,
                 qPrintable(QString("picture and sound %1 s apart: %2").arg(*offset).arg(test::describeMarks(marks))));
    }

    void missingFfmpegIsAProcessError() {
        test::TempProfile profile;
        auto options = quickOptions(profile);
        // A program path that does not exist; starting capture must fail as a ProcessError within
        // 10 s.
        options.ffmpegProgram = profile.file("no-such-ffmpeg");
        SimulatedCameraService service(options);
        (void)test::runTask(service.discoverDevices());
        test::runTask(service.initialize("0", small));
        QVERIFY_THROWS_EXCEPTION(ProcessError, test::runTask(service.startVideoRecording(), 10s));
        // A failed start leaves the service not capturing.
        QVERIFY(!service.isCapturing());
    }

    // The scale's reading changes while a parcel records: the band shows each weight in turn, and
    // the clip's last pictures the one set last (what the row stores). Read back from the picture
    // against the same texts drawn by the same filter on a black frame.
    void theBandsWeightFollowsTheScale() {
        test::TempProfile profile;
        SimulatedCameraService service(quickOptions(profile));
        (void)test::runTask(service.discoverDevices());
        test::runTask(service.initialize("0", small));
        AppSettings settings;
        // The weight shown at the start; 1.0 kg is drawn through the same settings-based text the
        // band uses.
        const ScaleReading first{.weight = 1.0, .unit = ScaleWeightUnit::kg, .measuredAt = QDateTime::currentDateTime()};
        EvidenceOverlayRequest band = evidenceBandRequest(settings, QStringLiteral("TH123456"), QStringLiteral("SO-1"),
                                                          first, QDateTime::currentDateTime());
        RecordingRequest request;
        request.band = band;
        request.fontFile = InstallationConfig::defaultOverlayFontFile();
        request.description = R"({"weightValue":1.0})";
        // The early text is built by the same helpers as the band. The late text carries
        // staleWeightMark, matching what setBandWeight is given.
        const QString early = bandWeightItemText(bandWeightText(settings, first));
        const QString late = QStringLiteral("WEIGHT  27.350 kg") + QLatin1String(staleWeightMark);
        test::runTask(service.startVideoRecording(request));
        QTest::qWait(1500);
        // After 1.5 s the band switches to the late weight while capture continues.
        service.setBandWeight(late);
        // The description beside the capture follows too, replaced whole: what a start after a
        // crash would file the clip with.
        const QByteArray lateDescription = R"({"weightValue":27.35,"weightUnit":"kg"})";
        service.setCaptureDescription(lateDescription);
        // Returns the contents of the single capture-*.json beside the capture. It returns an
        // empty array when there are zero or several such files, or the file cannot be opened.
        const auto descriptionBeside = [&] {
            const auto found = QDir(profile.folders().captures).entryInfoList({"capture-*.json"});
            if (found.size() != 1) return QByteArray();
            QFile file(found.front().absoluteFilePath());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        // The sidecar is rewritten asynchronously, so this polls up to 5 s for the late
        // description.
        QVERIFY2(test::waitUntil([&] { return descriptionBeside() == lateDescription; }, 5s), descriptionBeside().constData());
        QTest::qWait(1500);
        const QString path = test::runTask(service.stopVideoRecording(), 30s);
        QVERIFY(QDir(profile.folders().captures).entryList({"capture-*"}).isEmpty());

        const auto probe = test::probeMedia(path);
        QVERIFY2(probe.readable && probe.width > 0, qPrintable(path));
        // The reader renders texts with the band's layout at the clip's size, so ink positions
        // match the recorded picture.
        const test::BandWeightReader reader(band, request.fontFile, QSize(probe.width, probe.height));
        QVERIFY2(reader.isValid(), "the band has a weight item");
        const auto earlyInk = reader.drawn(early, profile.file("weight-reference.txt"));
        const auto lateInk = reader.drawn(late, profile.file("weight-reference.txt"));
        // More than 30 pixels must differ between the two weights, or reading the clip could not
        // tell them apart.
        QVERIFY2(test::BandWeightReader::differing(earlyInk, lateInk) > 30, "the two weights look different");

        // Counts, among pixels that distinguish the weights, those agreeing with the expected text
        // (near) and with the other (far). The expected text wins only if near exceeds three times
        // far.
        const auto check = [&](double at, const QList<bool>& expected, const QList<bool>& other, const char* what) {
            const auto seen = reader.inClip(path, at);
            QVERIFY2(!seen.isEmpty() && !expected.isEmpty(), "a picture to compare");
            const auto [near, far] = test::BandWeightReader::agreement(seen, expected, other);
            QVERIFY2(near > 3 * far, qPrintable(QStringLiteral("%1 at %2 s: of the pixels telling the weights apart, %3 "
                                                               "show the expected one, %4 the other")
                                                    .arg(QLatin1String(what))
                                                    .arg(at)
                                                    .arg(near)
                                                    .arg(far)));
        };
        // 0.7 s falls before the switch at about 1.5 s, and the second check sits 0.2 s before the
        // clip's end, well after it.
        check(0.7, earlyInk, lateInk, "the first reading");
        check(probe.videoSeconds - 0.2, lateInk, earlyInk, "the reading at the stop");
    }

    // Disposing mid-capture still finalizes exactly one readable mp4 in the captures folder.
    void disposeDuringCaptureFinishesTheFile() {
        test::TempProfile profile;
        SimulatedCameraService service(quickOptions(profile));
        (void)test::runTask(service.discoverDevices());
        test::runTask(service.initialize("0", small));
        test::runTask(service.startVideoRecording());
        QTest::qWait(500);
        test::runTask(service.dispose(), 30s);
        QVERIFY(!service.isCapturing());
        const auto clips = QDir(profile.folders().captures).entryList({"*.mp4"});
        QCOMPARE(clips.size(), 1);
        QVERIFY(test::probeMedia(QDir(profile.folders().captures).filePath(clips[0])).readable);
    }

    // Devices are pipe-separated names, with "none" meaning no camera and empty meaning the
    // default name. Failures are "id:code" pairs.
    void optionsFromTheInstallation_data() {
        QTest::addColumn<QString>("devices");
        QTest::addColumn<QString>("failures");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("refusedId");
        QTest::addColumn<QString>("refusedCode");
        QTest::newRow("defaults") << "" << "" << QStringList{"Simulated Camera"} << "" << "";
        QTest::newRow("two devices, one refusing") << "Desk|Door" << "1:CameraAccessDenied" << QStringList{"Desk", "Door"}
                                                  << "1" << "CameraAccessDenied";
        QTest::newRow("no camera") << "none" << "" << QStringList{} << "" << "";
    }
    void optionsFromTheInstallation() {
        QFETCH(QString, devices);
        QFETCH(QString, failures);
        QFETCH(QStringList, names);
        QFETCH(QString, refusedId);
        QFETCH(QString, refusedCode);
        InstallationConfig config;
        config.cameraBackend = "simulated";
        config.simulatedCameraDevices = devices;
        config.simulatedCameraOpenFailure = failures;
        test::TempProfile profile;
        const auto options = SimulatedCameraService::optionsFrom(config, profile.folders());
        QCOMPARE(options.deviceNames, names);
        QCOMPARE(options.captureFolder, profile.folders().captures);
        // Exactly one failure entry is expected when a refused id is given, none otherwise.
        QCOMPARE(options.openFailures.size(), refusedId.isEmpty() ? std::size_t(0) : std::size_t(1));
        if (!refusedId.isEmpty()) QCOMPARE(options.openFailures.at(refusedId), refusedCode);
    }

    // Reads the same keys from the [camera] section of a config file. Several failures are
    // comma-separated "id:code" pairs.
    void installationFileKeys() {
        test::TempProfile profile;
        const QString path = profile.file("corvanta.conf");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[camera]\nbackend=simulated\nsimulated_devices=Desk|Door\n"
                   "simulated_open_failure=0:CameraAccessDenied,1:CameraNotFound\n");
        file.close();
        const auto config = InstallationConfig::read(path);
        QVERIFY(config.usesSimulatedCamera());
        const auto options = SimulatedCameraService::optionsFrom(config, profile.folders());
        QCOMPARE(options.deviceNames, (QStringList{"Desk", "Door"}));
        QCOMPARE(options.openFailures.at("0"), QStringLiteral("CameraAccessDenied"));
        QCOMPARE(options.openFailures.at("1"), QStringLiteral("CameraNotFound"));
    }
};

QTEST_MAIN(TestSimulatedCameraService)
#include "tst_simulated_camera_service.moc"
