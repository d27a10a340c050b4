#pragma once

#include "core/model/state_controller.h"
#include "features/scale/domain/scale_state.h"

#include <QCoroTask>
#include <QMetaObject>

namespace corvanta {

class ScaleService;
class SettingsController;

// Keeps the latest reading, the connection flags, the last error and the port list. Lists the
// ports and, when the scale is enabled, connects by itself right after creation. Never fails:
// service errors become the state's error text.
class ScaleController final : public StateController<ScaleState> {
    Q_OBJECT
public:
    ScaleController(ScaleService& service, SettingsController& settings, QObject* parent = nullptr);
    ~ScaleController() override;

    // Finishes once the new subscription is in place, not when the port is open. Uses the scale
    // settings of this moment, enabled or not (the settings page tests a disabled scale).
    [[nodiscard]] QCoro::Task<> connect();
    // Finishes when the service has closed the port; reading and error stay.
    [[nodiscard]] QCoro::Task<> disconnect();
    // Clears the error at once; the port list follows when the service has it.
    [[nodiscard]] QCoro::Task<> refreshPorts();

    // Ends the subscription and tells the service to disconnect without waiting (container disposal).
    void dispose();

private:
    void cancelSubscription();
    [[nodiscard]] QCoro::Task<> loadPorts();

    ScaleService& m_service;
    SettingsController& m_settings;
    QMetaObject::Connection m_readingSubscription;
    QMetaObject::Connection m_errorSubscription;
};

} // namespace corvanta
