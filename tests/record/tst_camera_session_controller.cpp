/*
 * Tests CameraSessionController over FakeCameraService and an in-memory settings repository.
 * Assertions read the fake's event log, the repository's save count and the captured log entries.
 * Each `Session` builds the settings controller from a stored device id. Its `start()` constructs
 * the controller and waits for the first discovery, swallowing a failure so the error state can be
 * examined. Cases cover choosing the stored or first camera, falling through refusing devices,
 * repeated activate and suspend, overlapping suspends sharing one close, activate waiting for a
 * pending close, a capturing camera kept open, and retry after no camera was found.
 */
#include "core/logging/app_logger.h"
#include "features/record/domain/camera_session_controller.h"
#include "features/settings/domain/settings_controller.h"
#include "record/fake_camera_service.h"
#include "support/run_task.h"

#include <QCoroFuture>
#include <QTest>

using namespace corvanta;
using namespace std::chrono_literals;

namespace {

QCoro::Task<> awaitFuture(QFuture<void> future) { co_await future; }

// One session over a scripted camera service and in-memory settings.
struct Session {
    explicit Session(QString storedDeviceId = {}) {
        // The stored id is written before the settings controller is made from it, so discovery
        // sees it as the previous choice.
        repository.stored = repository.stored.copyWith({.cameraDeviceId = storedDeviceId});
        settings = std::make_shared<SettingsController>(repository, repository.stored);
        // Captured entries back `warnings()` and the `hasCaptured` checks.
        logger->captureEntries();
    }

    CameraSessionController& start() {
        controller = std::make_unique<CameraSessionController>(service, settings, logger);
        try {
            // Runs until the first discovery finishes. When discovery fails this may throw, and
            // the error remains visible in `state()`.
            test::runTask(awaitFuture(controller->buildFinished()));
        } catch (const std::exception&) {
            // Tests of a failing discovery look at the state.
        }
        return *controller;
    }

    [[nodiscard]] const CameraSessionState& value() const { return *controller->state().value(); }
    [[nodiscard]] qsizetype warnings() const {
        qsizetype n = 0;
        // Counts only warning-level entries, so one refusing device followed by a success gives 1.
        for (const auto& entry : logger->capturedEntries()) n += entry.level == LogLevel::warning ? 1 : 0;
        return n;
    }

    test::MemorySettingsRepository repository;
    std::shared_ptr<test::FakeCameraService> service = std::make_shared<test::FakeCameraService>();
    std::shared_ptr<SettingsController> settings;
    std::shared_ptr<AppLogger> logger = std::make_shared<AppLogger>(AppLogger::Options{false});
    std::unique_ptr<CameraSessionController> controller;
};

// Rethrows the state's stored exception and returns it as E. If it is not an E, the exception
// escapes and the test fails.
template <class E>
E errorOf(const AsyncValue<CameraSessionState>& state) {
    try {
        std::rethrow_exception(state.errorValue());
    } catch (const E& e) {
        return e;
    }
}

} // namespace

class TestCameraSessionController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void discoveryChoosesTheStoredCameraOrTheFirst_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("saves");
        // Devices are "0" Front and "1" Side. A stored "1" is kept without a save, while a missing
        // "7" or nothing stored falls back to "0" and saves that once.
        QTest::newRow("stored camera still there") << "1" << "1" << 0;
        QTest::newRow("stored camera gone") << "7" << "0" << 1;
        QTest::newRow("nothing stored") << "" << "0" << 1;
    }
    void discoveryChoosesTheStoredCameraOrTheFirst() {
        QFETCH(QString, stored);
        QFETCH(QString, selected);
        QFETCH(int, saves);
        Session s(stored);
        s.start();
        QVERIFY(!s.controller->state().isLoading() && !s.controller->state().hasError());
        QCOMPARE(s.value().selectedDeviceId, selected);
        QCOMPARE(s.value().devices.size(), std::size_t(2));
        QCOMPARE(s.value().devices[1], (CameraDevice{"1", "Side"}));
        QVERIFY2(!s.value().isActive, "discovery never opens a camera");
        // Only discovery touched the service: no initialize and no open.
        QCOMPARE(s.service->events, QStringList{"discover"});
        QCOMPARE(s.repository.saves, saves);
        QCOMPARE(s.settings->state().cameraDeviceId, selected);
    }

    void noCameraIsAnErrorThatActivateReports() {
        Session s;
        s.service->deviceNames.clear();
        s.start();
        QVERIFY(s.controller->state().hasError());
        QVERIFY(!s.controller->state().hasValue());
        const auto error = errorOf<CameraError>(s.controller->state());
        QCOMPARE(error.code(), QStringLiteral("CameraNotFound"));
        QCOMPARE(error.description(), QStringLiteral("No camera was found."));
        QVERIFY(s.logger->hasCaptured(LogLevel::error, "No camera was found."));
        // Activate throws the stored discovery error, and with no device no initialize is
        // attempted.
        QVERIFY_THROWS_EXCEPTION(CameraError, test::runTask(s.controller->activate()));
        QVERIFY(!s.service->events.contains("initialize:0"));
    }

    void activateFallsBackToTheNextCameraAndStoresIt() {
        Session s("1");
        s.repository.stored = s.repository.stored.copyWith(
            {.cameraResolution = CameraResolution::low, .cameraFps = 24, .recordAudio = false});
        s.settings = std::make_shared<SettingsController>(s.repository, s.repository.stored);
        // Device "1" refuses, so activate logs one warning, falls through to "0" and saves "0" as
        // the new choice. The configuration comes from the replaced settings controller.
        s.service->refusals["1"] = "CameraAccessDenied";
        s.start();
        test::runTask(s.controller->activate());
        QVERIFY(!s.controller->state().hasError());
        QVERIFY(s.value().isActive);
        QCOMPARE(s.value().selectedDeviceId, QStringLiteral("0"));
        QCOMPARE(s.settings->state().cameraDeviceId, QStringLiteral("0"));
        QCOMPARE(s.warnings(), 1);
        QVERIFY(s.logger->hasCaptured(LogLevel::warning, "Camera 1 failed to initialize; trying the next device."));
        QCOMPARE(s.service->lastConfiguration, (CameraConfiguration{CameraResolution::low, 24, false}));
    }

    void everyCameraFailingReportsTheLastFailureAndKeepsTheValue() {
        Session s("0");
        s.service->deviceNames = {"A", "B", "C"};
        // Each device refuses with a different code. After all three fail, the error holds the
        // last code, CameraBroken. The previous inactive value with selection "0" is kept, and
        // nothing is saved.
        s.service->refusals = {{"0", "CameraAccessDenied"}, {"1", "CameraInUse"}, {"2", "CameraBroken"}};
        s.start();
        const int savesBefore = s.repository.saves;
        QVERIFY_THROWS_EXCEPTION(CameraError, test::runTask(s.controller->activate()));
        QCOMPARE(s.warnings(), 3);
        QVERIFY(s.controller->state().hasError());
        QCOMPARE(errorOf<CameraError>(s.controller->state()).code(), QStringLiteral("CameraBroken"));
        QVERIFY2(s.controller->state().hasValue() && !s.value().isActive, "the inactive value is carried");
        QCOMPARE(s.value().selectedDeviceId, QStringLiteral("0"));
        QCOMPARE(s.repository.saves, savesBefore);
        // The carried value says closed, so the next activate tries again.
        s.service->refusals.erase("0");
        test::runTask(s.controller->activate());
        QVERIFY(s.value().isActive);
    }

    void activateOnAnOpenCameraDoesNothing() {
        Session s;
        s.start();
        test::runTask(s.controller->activate());
        test::runTask(s.controller->activate());
        // The initialize tag count stays at 1, showing the second call returned without touching
        // the service.
        QCOMPARE(s.service->count("initialize:0"), 1);
    }

    void suspendPublishesInactiveAtOnceAndOverlappingCallsShareOneClose() {
        Session s;
        s.service->closeDelay = 50ms;
        s.start();
        test::runTask(s.controller->activate());
        // The task is held rather than run, so the checks below see what suspend published
        // synchronously before its close begins.
        auto first = s.controller->suspend();
        QVERIFY2(!s.value().isActive, "inactive is published before the camera closes");
        QVERIFY2(!s.service->events.contains("close:begin"), "the close waits for the current frame");
        auto second = s.controller->suspend();
        // Running the second call drives the shared close to its end; the first task then only has
        // to finish.
        test::runTask(std::move(second));
        QVERIFY2(s.service->events.contains("close:end"), "the second call completes after the shared close");
        test::runTask(std::move(first));
        // Two overlapping suspends produced a single close:begin in the fake's log.
        QCOMPARE(s.service->count("close:begin"), 1);
        QCOMPARE(s.service->controller(), nullptr);
        // Already closed: nothing more to do.
        test::runTask(s.controller->suspend());
        QCOMPARE(s.service->count("close:begin"), 1);
    }

    void activateRightAfterSuspendOpensOnlyAfterTheClose() {
        Session s;
        s.service->closeDelay = 100ms;
        s.start();
        test::runTask(s.controller->activate());
        // `closing` is still pending with a 100 ms close in flight when activate runs. The event
        // order then proves the initialize came after close:end.
        auto closing = s.controller->suspend();
        test::runTask(s.controller->activate());
        test::runTask(std::move(closing));
        const auto closed = s.service->events.indexOf("close:end");
        const auto reopened = s.service->events.lastIndexOf("initialize:0");
        QVERIFY2(closed >= 0 && reopened > closed, qPrintable(s.service->events.join(' ')));
        QVERIFY(s.value().isActive);
    }

    void aFailedCloseGoesToTheCallerAndTheStateStaysInactive() {
        Session s;
        s.service->closeFails = true;
        s.start();
        test::runTask(s.controller->activate());
        // The close error reaches the suspend caller but not the session state, which keeps its
        // inactive value.
        QVERIFY_THROWS_EXCEPTION(CameraError, test::runTask(s.controller->suspend()));
        QVERIFY(!s.controller->state().hasError());
        QVERIFY(!s.value().isActive);
    }

    void suspendKeepsACapturingCameraOpen() {
        Session s;
        s.start();
        test::runTask(s.controller->activate());
        // Recording is started directly on the fake, so `isCapturing()` reports true to the
        // controller.
        test::runTask(s.service->startVideoRecording());
        test::runTask(s.controller->suspend());
        QVERIFY2(s.value().isActive, "leaving the settings must not end a running recording");
        QVERIFY(!s.service->events.contains("close:begin"));
        test::runTask(s.controller->applySettings());
        // While capturing, `applySettings` and `selectDevice` only save. The open camera is
        // neither reinitialized nor switched to "1".
        test::runTask(s.controller->selectDevice("1"));
        QCOMPARE(s.service->count("initialize:0"), 1);
        QVERIFY(!s.service->events.contains("initialize:1"));
        QCOMPARE(s.settings->state().cameraDeviceId, QStringLiteral("1"));
        // The recording's own stop suspends afterwards; the next opening uses the new choice.
        (void)test::runTask(s.service->stopVideoRecording());
        test::runTask(s.controller->suspend());
        QVERIFY(s.service->events.contains("close:end"));
        test::runTask(s.controller->activate());
        QCOMPARE(s.service->events.last(), QStringLiteral("opened:1"));
    }

    void selectDevice() {
        Session s("0");
        s.start();
        const int saves = s.repository.saves;
        // Selecting the device already chosen saves nothing and touches no camera.
        test::runTask(s.controller->selectDevice("0"));
        QCOMPARE(s.repository.saves, saves);
        QCOMPARE(s.service->events, QStringList{"discover"});

        test::runTask(s.controller->selectDevice("1"));
        QCOMPARE(s.repository.saves, saves + 1);
        QCOMPARE(s.value().selectedDeviceId, QStringLiteral("1"));
        QVERIFY2(!s.value().isActive && !s.service->events.contains("initialize:1"), "a closed camera stays closed");

        test::runTask(s.controller->activate());
        // With a camera open, selecting another device reopens on it, so the log ends with
        // opened:0.
        test::runTask(s.controller->selectDevice("0"));
        QVERIFY(s.value().isActive);
        QCOMPARE(s.value().selectedDeviceId, QStringLiteral("0"));
        QCOMPARE(s.service->events.last(), QStringLiteral("opened:0"));
    }

    void applySettingsReopensOnlyAnOpenCamera() {
        Session s;
        s.start();
        const int saves = s.repository.saves;
        // An fps of 60 is saved through the settings controller while the camera is closed;
        // `applySettings` then causes no service call.
        test::runTask(s.settings->setCameraSettings({.cameraFps = 60}));
        test::runTask(s.controller->applySettings());
        QCOMPARE(s.service->events, QStringList{"discover"});
        QCOMPARE(s.repository.saves, saves + 1);

        test::runTask(s.controller->activate());
        test::runTask(s.settings->setCameraSettings({.cameraResolution = CameraResolution::high}));
        test::runTask(s.controller->applySettings());
        // The reopen carries both changes: the later resolution and the earlier fps of 60.
        QCOMPARE(s.service->count("initialize:0"), 2);
        QCOMPARE(s.service->lastConfiguration.resolution, CameraResolution::high);
        QCOMPARE(s.service->lastConfiguration.fps, 60);
        QVERIFY(s.value().isActive);
    }

    void retryDiscoversAgainAndOpens() {
        Session s;
        s.service->deviceNames.clear();
        s.start();
        QVERIFY(s.controller->state().hasError());
        s.service->deviceNames = {"Late camera"};
        // Records the state's kind on each change notification, to show that retry publishes
        // loading first.
        std::vector<AsyncValue<CameraSessionState>::Kind> kinds;
        connect(s.controller.get(), &ControllerBase::changed, this,
                [&] { kinds.push_back(s.controller->state().kind()); });
        test::runTask(s.controller->retry());
        // Retry runs discovery a second time and then opens the newly found device.
        QCOMPARE(s.service->count("discover"), 2);
        QVERIFY(s.value().isActive);
        QCOMPARE(s.value().devices.front().name, QStringLiteral("Late camera"));
        QVERIFY(!kinds.empty());
        QCOMPARE(kinds.front(), AsyncValue<CameraSessionState>::Kind::loading);
    }
};

QTEST_GUILESS_MAIN(TestCameraSessionController)
#include "tst_camera_session_controller.moc"
