/*
 * Registers the serial scale service and the controller over it. The controller reads the service,
 * so making the controller makes the service first. Each factory registers a dispose hook that
 * holds only a weak pointer, so the hook never keeps its object alive. The service's disconnect is
 * awaited, while the controller's dispose is called synchronously.
 */
#include "app/wiring/scale_providers.h"

#include "app/wiring/core_providers.h"
#include "features/scale/data/libserialport_driver.h"
#include "features/scale/data/serial_scale_service.h"
#include "features/scale/domain/scale_controller.h"
#include "app/wiring/settings_providers.h"

namespace corvanta {

const Provider<ScaleService> scaleServiceProvider{
    "scaleServiceProvider", [](ServiceContainer& c) -> std::shared_ptr<ScaleService> {
        auto service = std::make_shared<SerialScaleService>(std::make_unique<LibSerialPortDriver>(),
                                                            c.readShared(clockProvider));
        // If the service is already gone when disposal runs, `lock()` yields null and the hook
        // does nothing.
        c.onDispose(scaleServiceProvider, [service = std::weak_ptr<ScaleService>(service)]() -> QCoro::Task<> {
            if (auto alive = service.lock()) co_await alive->disconnect();
        });
        return service;
    }};

const Provider<ScaleController> scaleControllerProvider{
    "scaleControllerProvider", [](ServiceContainer& c) {
        auto controller =
            std::make_shared<ScaleController>(c.read(scaleServiceProvider), c.read(settingsControllerProvider));
        // `dispose()` is synchronous; the `co_return` only makes this lambda a coroutine so it can
        // return the Task the hook needs.
        c.onDispose(scaleControllerProvider, [controller = std::weak_ptr<ScaleController>(controller)]() -> QCoro::Task<> {
            if (auto alive = controller.lock()) alive->dispose();
            co_return;
        });
        return controller;
    }};

} // namespace corvanta
