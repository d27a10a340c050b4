#pragma once

#include "features/scale/domain/scale_reading.h"

#include <optional>

namespace corvanta {

// Turns one line of a scale's output into a reading, whatever the scale's layout: the last number
// in the line, an optional unit word right behind it, and "ST" anywhere for a stable weight.
// Stateless; one shared instance serves every caller.
class ScaleProtocolParser final {
public:
    [[nodiscard]] static const ScaleProtocolParser& shared();

    // `line` without its line end. Nothing when the line holds no usable weight; never throws.
    [[nodiscard]] std::optional<ScaleReading> parse(const QString& line, ScaleWeightUnit defaultUnit) const;
};

} // namespace corvanta
