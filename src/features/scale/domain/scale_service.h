#pragma once

#include "features/settings/domain/app_settings.h"

#include <QCoroTask>
#include <QStringList>

namespace corvanta {

class ScaleReadingStream;

// The boundary between the station and the weighing scale.
class ScaleService {
public:
    virtual ~ScaleService() = default;

    // Queues closing whatever is open, then opening with a copy of `settings`, and returns the
    // readings stream at once. Failures to open arrive as errors on the stream.
    virtual ScaleReadingStream& connect(ScaleSettings settings) = 0;
    // Queues closing whatever is open; finishes once that has run. Never fails.
    [[nodiscard]] virtual QCoro::Task<> disconnect() = 0;
    // Serial port names in the order the system lists them; empty when they cannot be listed.
    // Asks the serial library, so it finishes later and behind any open or close already queued.
    [[nodiscard]] virtual QCoro::Task<QStringList> availablePorts() = 0;
};

} // namespace corvanta
