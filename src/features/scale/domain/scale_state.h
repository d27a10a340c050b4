#pragma once

#include "features/scale/domain/scale_reading.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace corvanta {

struct ScaleState {
    // A reading has arrived since the last connect and no error after it.
    bool connected = false;
    // A connect was issued and neither a reading nor an error has arrived yet.
    bool connecting = false;
    // The latest reading, kept across reconnects, disconnects and errors until a newer one.
    std::optional<ScaleReading> reading;
    std::optional<QString> error;
    QStringList availablePorts;

    struct Changes {
        std::optional<bool> connected;
        std::optional<bool> connecting;
        std::optional<ScaleReading> reading;
        std::optional<QString> error;
        std::optional<QStringList> availablePorts;
        // Drops the error whatever `error` says.
        bool clearError = false;
    };

    [[nodiscard]] ScaleState copyWith(const Changes& changes) const;
    bool operator==(const ScaleState&) const = default;
};

} // namespace corvanta
