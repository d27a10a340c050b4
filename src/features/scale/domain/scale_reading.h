#pragma once

#include "features/settings/domain/settings_enums.h"

#include <QDateTime>
#include <QString>

namespace corvanta {

// One weight as the scale sent it. No unit conversion is ever made.
struct ScaleReading {
    double weight = 0.0;
    ScaleWeightUnit unit = ScaleWeightUnit::kg;
    QDateTime measuredAt;
    bool stable = false;
    // Made up by the scale simulator, not weighed: marked wherever it is shown as evidence.
    bool simulated = false;

    // Fixed-point with exactly `decimalPlaces` digits, rounded half away from zero on the exact
    // stored binary value, then a space and the unit's name: 1.25 kg at 3 places is "1.250 kg".
    [[nodiscard]] QString format(int decimalPlaces) const;
    // `measuredAt` as "HH:mm:ss".
    [[nodiscard]] QString measuredTime() const;

    bool operator==(const ScaleReading&) const = default;
};

// `value` in fixed-point notation, rounded half away from zero on its exact binary value.
// A value below zero keeps its minus sign even when it rounds to zero; negative zero has none.
// Places outside 0..20 are clamped.
[[nodiscard]] QString formatFixedHalfAwayFromZero(double value, int decimalPlaces);

} // namespace corvanta
