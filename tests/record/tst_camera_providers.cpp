/*
 * Checks the container wiring of the camera. The installation's `cameraBackend` picks the service
 * implementation, and the preview controller mirrors the session's open camera. Shutting down the
 * container, or invalidating the service entry, closes the camera and clears the preview.
 * `Station` builds a TestContainer over a temporary profile with the chosen backend. Its
 * `session()` reads the session controller and blocks until the first discovery has finished,
 * which each test relies on before activating.
 */
#include "features/library/data/recordings_schema.h"
#include "core/database/app_database.h"
#include "core/logging/app_logger.h"
#include "core/platform/installation_config.h"
#include "app/wiring/core_providers.h"
#include "app/wiring/record_providers.h"
#include "app/wiring/settings_providers.h"
#include "features/record/data/platform_camera_service.h"
#include "features/record/data/simulated_camera_service.h"
#include "features/record/domain/camera_preview_controller.h"
#include "features/record/domain/camera_session_controller.h"
#include "features/settings/domain/settings_controller.h"
#include "record/fake_camera_service.h"
#include "support/run_task.h"
#include "support/temp_profile.h"
#include "support/test_container.h"

#include <QCoroFuture>
#include <QTest>

using namespace corvanta;
using namespace std::chrono_literals;

namespace {

// Wraps the void future in a coroutine so `test::runTask` can drive the event loop until it
// finishes.
QCoro::Task<> awaitFuture(QFuture<void> future) { co_await future; }

struct Station {
    explicit Station(const QString& backend) {
        auto config = std::make_shared<InstallationConfig>();
        config->cameraBackend = backend;
        // Settings changes re-plan the daily clean-up, which reads the database.
        testContainer = std::make_unique<test::TestContainer>(profile, test::TestContainer::Setup{.config = *config});
        container = testContainer->container.get();
        repository = testContainer->settingsRepository;
    }

    CameraSessionController& session() {
        auto& controller = container->read(cameraSessionControllerProvider);
        // Blocks until the first discovery completes, so `state().value()` holds the device list
        // for the caller.
        test::runTask(awaitFuture(controller.buildFinished()));
        return controller;
    }

    test::TempProfile profile;
    std::unique_ptr<test::TestContainer> testContainer;
    std::shared_ptr<test::MemorySettingsRepository> repository;
    ServiceContainer* container = nullptr;
};

} // namespace

class TestCameraProviders : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void installationChoosesTheCameraBackend() {
        Station simulated("simulated");
        QVERIFY(dynamic_cast<SimulatedCameraService*>(&simulated.container->read(cameraServiceProvider)));
        Station platform("platform");
        QVERIFY(dynamic_cast<PlatformCameraService*>(&platform.container->read(cameraServiceProvider)));
        // The platform backend has made no preview object before any camera is opened.
        QCOMPARE(platform.container->read(cameraServiceProvider).controller(), nullptr);
    }

    void previewFollowsTheSessionAndShutdownClosesTheCamera() {
        Station station("simulated");
        auto& session = station.session();
        // With the simulated backend, discovery has finished before any activation, and its first
        // device is reported under this name.
        QCOMPARE(session.state().value()->devices.front().name, QStringLiteral("Simulated Camera"));
        auto& preview = station.container->read(cameraPreviewControllerProvider);
        QCOMPARE(preview.preview(), nullptr);

        test::runTask(session.activate());
        QVERIFY(preview.preview());
        QVERIFY(preview.preview()->isInitialized());
        QCOMPARE(preview.preview(), station.container->read(cameraServiceProvider).controller());

        test::runTask(session.suspend());
        QCOMPARE(preview.preview(), nullptr);

        test::runTask(session.activate());
        QVERIFY(preview.preview());
        // Shutdown must dispose the open camera, leaving both the service's controller and the
        // preview controller empty.
        test::runTask(station.container->shutdown());
        QCOMPARE(station.container->read(cameraServiceProvider).controller(), nullptr);
        QCOMPARE(preview.preview(), nullptr);
    }

    void replacingTheServiceEntryClosesTheOldCameraAndClearsThePreview() {
        Station station("simulated");
        auto& session = station.session();
        test::runTask(session.activate());
        // `readShared` keeps the old service alive after invalidation, so its disposal can still
        // be watched.
        auto old = station.container->readShared(cameraServiceProvider);
        auto& preview = station.container->read(cameraPreviewControllerProvider);
        QVERIFY(preview.preview());
        station.container->invalidate(cameraServiceProvider);
        QCOMPARE(preview.preview(), nullptr);
        // The preview is cleared at once, but the replaced service's disposal completes later. The
        // test therefore polls for up to five seconds instead of checking immediately.
        QVERIFY2(test::waitUntil([&] { return old->controller() == nullptr; }, 5s), "the old service was disposed");
    }
};

QTEST_MAIN(TestCameraProviders)
#include "tst_camera_providers.moc"
