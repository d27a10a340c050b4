/*
 * Mirrors a ScaleService into ScaleState for the screens. connect subscribes to the service's
 * reading stream and turns each reading or error into a new published state. disconnect,
 * refreshPorts and loadPorts await the service and publish once it answers. Each connect first
 * drops the previous pair of signal connections, so only one pair ever feeds the state. Coroutines
 * that await the service check a QPointer afterwards, because the controller may be destroyed
 * before the answer comes.
 */
#include "features/scale/domain/scale_controller.h"

#include "core/async/fire_and_forget.h"
#include "features/scale/domain/scale_reading_stream.h"
#include "features/scale/domain/scale_service.h"
#include "features/settings/domain/settings_controller.h"

#include <QPointer>

namespace corvanta {

ScaleController::ScaleController(ScaleService& service, SettingsController& settings, QObject* parent)
    : StateController(ScaleState{}, parent), m_service(service), m_settings(settings) {
    // Not awaited: the port list lands in state whenever the service has listed the ports.
    fireAndForget(loadPorts());
    if (m_settings.state().scaleSettings.enabled) {
        // Right after creation, ahead of events posted later.
        QMetaObject::invokeMethod(this, [this] { fireAndForget(connect()); }, Qt::QueuedConnection);
    }
}

ScaleController::~ScaleController() {
    cancelSubscription();
}

void ScaleController::cancelSubscription() {
    QObject::disconnect(m_readingSubscription);
    QObject::disconnect(m_errorSubscription);
    m_readingSubscription = {};
    m_errorSubscription = {};
}

QCoro::Task<> ScaleController::connect() {
    // The service may hand back the same stream object on every call, so without this each connect
    // would add another pair of handlers and every reading would be published once more.
    cancelSubscription();
    // connected falls to false at once while the last reading stays in state, and any old error is
    // dropped so the new attempt starts clean.
    publish(state().copyWith({.connected = false, .connecting = true, .clearError = true}));

    auto& stream = m_service.connect(m_settings.state().scaleSettings);
    m_readingSubscription = QObject::connect(&stream, &ScaleReadingStream::readingArrived, this,
                                             [this](const ScaleReading& reading) {
                                                 publish(state().copyWith({.connected = true,
                                                                           .connecting = false,
                                                                           .reading = reading,
                                                                           .clearError = true}));
                                             });
    // An error keeps the subscription: a later successful poll makes the scale connected again.
    m_errorSubscription = QObject::connect(&stream, &ScaleReadingStream::errorArrived, this,
                                           [this](const QString& message) {
                                               publish(state().copyWith(
                                                   {.connected = false, .connecting = false, .error = message}));
                                           });
    co_return;
}

QCoro::Task<> ScaleController::disconnect() {
    cancelSubscription();
    QPointer<ScaleController> self(this);
    co_await m_service.disconnect();
    // The controller may have been destroyed while the service closed the port; publishing then
    // would touch a dead object.
    if (!self) co_return;
    publish(state().copyWith({.connected = false, .connecting = false}));
}

QCoro::Task<> ScaleController::refreshPorts() {
    // The error goes at once, before the service answers, so the page stops showing it while the
    // ports are listed again.
    publish(state().copyWith({.clearError = true}));
    co_await loadPorts();
}

QCoro::Task<> ScaleController::loadPorts() {
    QPointer<ScaleController> self(this);
    QStringList ports = co_await m_service.availablePorts();
    // Same guard as in disconnect: the list is dropped if the controller went away during the
    // wait.
    if (!self) co_return;
    publish(state().copyWith({.availablePorts = std::move(ports)}));
}

void ScaleController::dispose() {
    // Subscriptions go first, so nothing the stream emits during the close reaches the state.
    cancelSubscription();
    fireAndForget(m_service.disconnect());
}

} // namespace corvanta
