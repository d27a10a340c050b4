#pragma once

#include "features/scale/domain/scale_reading.h"

#include <QObject>
#include <QString>

namespace corvanta {

// The broadcast stream of a scale service: readings and error texts. It lives as long as its
// service; whatever is published while nobody is connected is lost.
class ScaleReadingStream final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void publish(const ScaleReading& reading) { Q_EMIT readingArrived(reading); }
    void publishError(const QString& message) { Q_EMIT errorArrived(message); }

Q_SIGNALS:
    void readingArrived(const corvanta::ScaleReading& reading);
    // The text the operator sees: the service's own Thai texts, or the serial library's description.
    void errorArrived(const QString& message);
};

} // namespace corvanta
