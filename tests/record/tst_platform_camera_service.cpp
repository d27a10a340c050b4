// The platform camera service, run for real against test-pattern cameras that a GStreamer plugin
// of the test fixtures provides (tests/fixtures/gst_fake_camera).
#include "core/logging/app_logger.h"
#include "features/record/data/platform_camera_service.h"
#include "features/record/domain/camera_preview.h"
#include "record/media_probe.h"
#include "support/run_task.h"
#include "support/temp_profile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

using namespace corvanta;
using namespace std::chrono_literals;

namespace {

// Low resolution at 30 fps. The tests below expect it to open with a 320x240 preview.
const CameraConfiguration small{CameraResolution::low, 30, false};

// Clips go to the temporary profile's captures folder, so paths can be checked against it. Waiting
// up to 3 s for a first frame, over up to 5 attempts, gives a slow fixture time to start.
PlatformCameraService::Options optionsIn(const test::TempProfile& profile) {
    PlatformCameraService::Options options;
    options.captureFolder = profile.folders().captures;
    options.firstFrameTimeout = 3000ms;
    options.openAttempts = 5;
    return options;
}

// Runs the action and returns the code of any CameraError it throws. It returns an empty string
// when nothing is thrown; exceptions of other types pass through.
QString cameraErrorCode(const std::function<void()>& action) {
    try {
        action();
    } catch (const CameraError& e) {
        return e.code();
    }
    return {};
}

} // namespace

class TestPlatformCameraService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // When the fixture plugin was not built, every test in this class is skipped from here.
    void initTestCase() {
#ifndef CORVANTA_FAKE_CAMERA_DIR
        QSKIP("The fake camera plugin was not built (no gstreamer-1.0 development files).");
#endif
    }

    // Runs after each test, so a failure mode set by one test never reaches the next.
    void cleanup() { qunsetenv("CORVANTA_FAKE_CAMERA_FAIL"); }

    // The four devices follow the four names given in main, with their positions as ids. The
    // trailing path in angle brackets is dropped from the first name. The second entry is only a
    // path, so it falls back to "Camera".
    void discoveryShowsReadableNamesWithPositionalIds() {
        test::TempProfile profile;
        PlatformCameraService service(optionsIn(profile), std::make_shared<AppLogger>());
        const auto devices = test::runTask(service.discoverDevices());
        QCOMPARE(devices.size(), std::size_t(4));
        QCOMPARE(devices[0], (CameraDevice{"0", "Corvanta Desk Camera"}));
        QCOMPARE(devices[1], (CameraDevice{"1", "Camera"}));
    }

    // Each misuse has its own error. An id used before any discovery is unavailable. After
    // discovery, a name that is not a position is a FormatError, and "4" is past the last of four
    // devices (ids 0 to 3). Starting or stopping with no camera open is a StateError.
    void misuseIsReportedBeforeThePlatformIsTouched() {
        test::TempProfile profile;
        PlatformCameraService service(optionsIn(profile), std::make_shared<AppLogger>());
        try {
            test::runTask(service.initialize("0", small));
            QFAIL("an id was accepted before any discovery");
        } catch (const StateError& e) {
            QCOMPARE(e.message(), QStringLiteral("Camera device is no longer available."));
        }
        (void)test::runTask(service.discoverDevices());
        QVERIFY_THROWS_EXCEPTION(FormatError, test::runTask(service.initialize("first", small)));
        QVERIFY_THROWS_EXCEPTION(StateError, test::runTask(service.initialize("4", small)));
        try {
            (void)test::runTask(service.stopVideoRecording());
            QFAIL("stop without a camera was accepted");
        } catch (const StateError& e) {
            QCOMPARE(e.message(), QStringLiteral("Camera is not initialized."));
        }
        QVERIFY_THROWS_EXCEPTION(StateError, test::runTask(service.startVideoRecording()));
    }

    // Full life cycle on device 0: discover, open, preview, record about 2 s, stop, then dispose
    // twice.
    void openPreviewRecordStopAndClose() {
        test::TempProfile profile;
        PlatformCameraService service(optionsIn(profile), std::make_shared<AppLogger>());
        (void)test::runTask(service.discoverDevices());
        // Opening gets 30 s, well above the fixture's 3 s first-frame timeout per attempt.
        test::runTask(service.initialize("0", small), 30s);
        auto* preview = service.controller();
        QVERIFY(preview && preview->isInitialized());
        QCOMPARE(preview->previewSize(), QSize(320, 240));
        QVideoFrame frame;
        // Polls until the sink holds a valid frame; the frame is kept for the size check below.
        QVERIFY(test::waitUntil([&] { return (frame = preview->videoSink()->videoFrame()).isValid(); }, 5s));
        QCOMPARE(frame.toImage().size(), QSize(320, 240));

        // The clip may hold what was captured while the start was being confirmed, so its length
        // lies between the time from start-confirmed to stop and the time the two calls spanned.
        QElapsedTimer outer;
        // Started before startVideoRecording, so it also counts the time the start takes.
        outer.start();
        test::runTask(service.startVideoRecording(), 30s);
        QVERIFY(service.isCapturing());
        QElapsedTimer inner;
        inner.start();
        QTest::qWait(2000);
        // For example, if starting takes 0.3 s and stopping 0.2 s, least is about 2.0 and most
        // about 2.5. The clip must then last between 1.5 and 3.0 s, given the 0.5 s slack.
        const double least = inner.elapsed() / 1000.0;
        const QString path = test::runTask(service.stopVideoRecording(), 30s);
        const double most = outer.elapsed() / 1000.0;
        QVERIFY(!service.isCapturing());
        // The clip lands directly in the profile's captures folder.
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(profile.folders().captures).absoluteFilePath());

        const auto probe = test::probeMedia(path);
        QVERIFY2(probe.readable, qPrintable(path));
        QCOMPARE(probe.videoCodec, QStringLiteral("h264"));
        QCOMPARE(probe.pixelFormat, QStringLiteral("yuv420p"));
        QCOMPARE(QSize(probe.width, probe.height), QSize(320, 240));
        // The configuration records no sound track.
        QVERIFY(probe.audioCodec.isEmpty());
        QVERIFY2(probe.durationSeconds >= least - 0.5 && probe.durationSeconds <= most + 0.5,
                 qPrintable(QString("clip %1 s, recorded %2 to %3 s").arg(probe.durationSeconds).arg(least).arg(most)));
        QVERIFY(test::decodesCleanly(path));

        // A QPointer turns null when its object is deleted, which shows whether dispose really
        // releases the camera object.
        QPointer<CameraPreview> held = service.controller();
        QVERIFY(held);
        QSignalSpy changes(&service, &CameraService::controllerChanged);
        // The first dispose clears the controller and signals the change once.
        test::runTask(service.dispose(), 30s);
        QCOMPARE(service.controller(), nullptr);
        QVERIFY2(held.isNull(), "the camera object is released");
        QCOMPARE(changes.size(), 1);
        // A second dispose is harmless and signals nothing. Recording calls afterwards fail as
        // they would with no camera.
        test::runTask(service.dispose());
        QCOMPARE(changes.size(), 1);
        QVERIFY_THROWS_EXCEPTION(StateError, (void)test::runTask(service.stopVideoRecording()));
    }

    // Opening device 1 at high resolution, while device 0 is open, deletes the first preview
    // object and gives a 1280x720 preview.
    void openingAnotherCameraClosesTheFirst() {
        test::TempProfile profile;
        PlatformCameraService service(optionsIn(profile), std::make_shared<AppLogger>());
        (void)test::runTask(service.discoverDevices());
        test::runTask(service.initialize("0", small), 30s);
        QPointer<CameraPreview> first = service.controller();
        test::runTask(service.initialize("1", {CameraResolution::high, 30, false}), 30s);
        QVERIFY(first.isNull());
        QCOMPARE(service.controller()->previewSize(), QSize(1280, 720));
        test::runTask(service.dispose(), 30s);
    }

    // Switching cameras while the preview shows one (as the settings page does) never holds up
    // the UI thread: a 10 ms timer keeps firing through every close and open, and the preview
    // shows the new camera's pictures each time.
    void aCameraSwitchWhilePreviewingKeepsTheUiThreadTurning() {
        // The ticker records the longest gap between its 10 ms timeouts. A blocking close or open
        // on the UI thread would show up as a long gap.
        test::TempProfile profile;
        PlatformCameraService service(optionsIn(profile), std::make_shared<AppLogger>());
        (void)test::runTask(service.discoverDevices());
        QElapsedTimer sinceTick;
        qint64 longestGap = 0;
        QTimer ticker;
        // A precise timer keeps the measured gaps close to the real stalls.
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestGap = qMax(longestGap, sinceTick.restart());
        });
        struct Switch {
            QString device;
            CameraResolution resolution;
            QSize size;
        };
        // Each entry is a device, the resolution asked for, and the preview size that must follow.
        // Devices 2 and 3 offer Full HD, so veryHigh gives 1920x1080 on both. Ending back on
        // device 0 reopens a camera used earlier.
        const std::vector<Switch> switches{{"0", CameraResolution::low, {320, 240}},
                                           {"2", CameraResolution::veryHigh, {1920, 1080}},
                                           {"1", CameraResolution::high, {1280, 720}},
                                           {"3", CameraResolution::veryHigh, {1920, 1080}},
                                           {"0", CameraResolution::low, {320, 240}}};
        sinceTick.start();
        ticker.start(10);
        for (const auto& [device, resolution, size] : switches) {
            test::runTask(service.initialize(device, {resolution, 30, false}), 30s);
            QCOMPARE(service.controller()->previewSize(), size);
            auto* sink = service.controller()->videoSink();
            // The device id goes into the failure message, to show which switch never produced a
            // picture.
            QVERIFY2(test::waitUntil([&] { return sink->videoFrame().isValid(); }, 5s), qPrintable(device));
            QTest::qWait(300); // previewing
        }
        ticker.stop();
        test::runTask(service.dispose(), 30s);
        // 250 ms is the most the UI thread may stand still across all five switches.
        QVERIFY2(longestGap <= 250, qPrintable(QString("the UI thread stood still for %1 ms").arg(longestGap)));
    }

    void aCameraThatSendsNoPictureFailsToOpen() {
        // In stall mode the fixture opens but sends no frames.
        qputenv("CORVANTA_FAKE_CAMERA_FAIL", "stall");
        test::TempProfile profile;
        auto options = optionsIn(profile);
        // A shorter timeout and only two attempts keep the expected failure quick.
        options.firstFrameTimeout = 1500ms;
        options.openAttempts = 2;
        // This service is built without a logger argument.
        PlatformCameraService service(options);
        (void)test::runTask(service.discoverDevices());
        // The failure surfaces as a CameraError with the code CameraNoFrames.
        QCOMPARE(cameraErrorCode([&] { test::runTask(service.initialize("0", small), 30s); }),
                 QStringLiteral("CameraNoFrames"));
        // The unopened camera object stays held until dispose, yet it does not count as
        // initialised for capture.
        QVERIFY2(service.controller() && !service.controller()->isInitialized(), "the unopened object is held");
        try {
            test::runTask(service.startVideoRecording());
            QFAIL("capture started on a camera that never opened");
        } catch (const StateError& e) {
            QCOMPARE(e.message(), QStringLiteral("Camera is not initialized."));
        }
        test::runTask(service.dispose(), 30s);
        QCOMPARE(service.controller(), nullptr);
    }

    // Device 2 lists raw YUY2 at Full HD first, and device 3 offers only MJPEG; both must give the
    // same kind of clip.
    void typicalOffersRecordFullHd420UnderLoad_data() {
        QTest::addColumn<QString>("device");
        QTest::newRow("YUY2 first, then I420") << "2";
        QTest::newRow("MJPEG only") << "3";
    }
    // Clips decode fully and are 4:2:0 H.264 at the size asked for, with both cores busy.
    void typicalOffersRecordFullHd420UnderLoad() {
        QFETCH(QString, device);
        test::TempProfile profile;
        // The entries are captured rather than dropped; what the false option does is set by
        // AppLogger itself.
        auto logger = std::make_shared<AppLogger>(AppLogger::Options{false});
        logger->captureEntries();
        PlatformCameraService service(optionsIn(profile), logger);
        (void)test::runTask(service.discoverDevices());
        test::runTask(service.initialize(device, {CameraResolution::veryHigh, 30, false}), 30s);
        QCOMPARE(service.controller()->previewSize(), QSize(1920, 1080));
        // Keeps both cores busy while the two clips are recorded.
        test::BusyLoops load;
        // Two clips from one open camera check that a second capture works after the first is
        // stopped.
        for (int clip = 0; clip < 2; ++clip) {
            QElapsedTimer scans;
            scans.start();
            test::runTask(service.startVideoRecording(), 30s);
            QTest::qWait(3000);
            // Timed from just before the start to just before the stop, matching the span the
            // clip's timestamps must cover.
            const double seconds = scans.elapsed() / 1000.0;
            const QString path = test::runTask(service.stopVideoRecording(), 30s);
            const auto probe = test::probeMedia(path);
            QVERIFY2(probe.readable, qPrintable(path));
            QCOMPARE(probe.videoCodec, QStringLiteral("h264"));
            QCOMPARE(probe.pixelFormat, QStringLiteral("yuv420p"));
            QCOMPARE(QSize(probe.width, probe.height), QSize(1920, 1080));
            // The clip's clock is the scans': a busy machine costs pictures (counted and logged),
            // never time.
            QVERIFY2(qAbs(probe.videoSeconds - seconds) <= 0.2,
                     qPrintable(QString("clip %1 s, scans %2 s apart").arg(probe.videoSeconds).arg(seconds)));
            QVERIFY(test::decodesCleanly(path));
            // After each stop the feed holds no recorder, so nothing carries over into the next
            // clip.
            QCOMPARE(service.feed()->recorder(), nullptr);
        }
        test::runTask(service.dispose(), 30s);
    }

    void picturesStoppingDuringCaptureAreShownAtOnceAndTheClipKept_data() {
        QTest::addColumn<QString>("mode");
        // The fixture ends its frames after 45, either with an error from the source or by simply
        // stopping.
        QTest::newRow("source fails") << "die:45";
        QTest::newRow("frames stop, no error") << "stop:45";
    }
    void picturesStoppingDuringCaptureAreShownAtOnceAndTheClipKept() {
        QFETCH(QString, mode);
        qputenv("CORVANTA_FAKE_CAMERA_FAIL", mode.toUtf8());
        test::TempProfile profile;
        PlatformCameraService service(optionsIn(profile), std::make_shared<AppLogger>());
        (void)test::runTask(service.discoverDevices());
        test::runTask(service.initialize("0", small), 30s);
        test::runTask(service.startVideoRecording(), 30s);
        // Connected once capture has started, so only an interruption during recording is counted.
        QSignalSpy interrupted(&service, &CameraService::captureInterrupted);
        // The source ends after 45 frames (1.5 s from opening): reported within 2 s of that.
        QElapsedTimer since;
        since.start();
        QVERIFY(test::waitUntil([&] { return !interrupted.isEmpty(); }, 5s));
        // This bound is counted from after recording started, which is later than the opening the
        // 1.5 s runs from. So 3600 ms covers that 1.5 s plus the 2 s allowed.
        QVERIFY2(since.elapsed() <= 3600, qPrintable(QString("shown after %1 ms").arg(since.elapsed())));
        // Stopping after an interruption still returns the clip, holding what came before the
        // pictures stopped.
        const QString path = test::runTask(service.stopVideoRecording(), 30s);
        const auto probe = test::probeMedia(path);
        QVERIFY2(probe.readable, qPrintable(path));
        QVERIFY(probe.durationSeconds > 0.5);
        QVERIFY(test::decodesCleanly(path));
        test::runTask(service.dispose(), 30s);
    }
};

// Every environment variable here must be set before the application and the media layer start.
int main(int argc, char* argv[]) {
#ifdef CORVANTA_FAKE_CAMERA_DIR
    // Before the media layer starts: it reads these once.
    qputenv("GST_PLUGIN_PATH", CORVANTA_FAKE_CAMERA_DIR);
    // Keeping the plugin registry beside the plugin avoids writing a registry elsewhere.
    qputenv("GST_REGISTRY", CORVANTA_FAKE_CAMERA_DIR "/registry.bin");
#endif
    // Read once: the media layer keeps watching the devices it first listed.
    qputenv("CORVANTA_FAKE_CAMERA_NAMES",
            "Corvanta Desk Camera <usb-0000:00:14.0-1>|  <only-a-path>|Typical Webcam|MJPEG Webcam");
    // What typical USB webcams offer: raw 4:2:2 at Full HD first, or MJPEG only.
    qputenv("CORVANTA_FAKE_CAMERA_CAPS",
            "video/x-raw,format=I420,width=320,height=240,framerate=30/1;"
            "video/x-raw,format=I420,width=1280,height=720,framerate=30/1|"
            "video/x-raw,format=I420,width=320,height=240,framerate=30/1;"
            "video/x-raw,format=I420,width=1280,height=720,framerate=30/1|"
            "video/x-raw,format=YUY2,width=1920,height=1080,framerate=30/1;"
            "video/x-raw,format=I420,width=1280,height=720,framerate=30/1|"
            "image/jpeg,width=1920,height=1080,framerate=30/1;image/jpeg,width=640,height=480,framerate=30/1");
    // Offscreen is used only when no platform was chosen, so a run can still pick its own.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The preview and video sinks need a GUI application, even offscreen.
    QGuiApplication app(argc, argv);
    TestPlatformCameraService test;
    // QTest receives the command-line arguments, so single tests can still be picked.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_platform_camera_service.moc"
