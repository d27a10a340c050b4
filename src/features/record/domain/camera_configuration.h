#pragma once

#include "features/settings/domain/settings_enums.h"

namespace corvanta {

// What to ask for when a camera is opened.
struct CameraConfiguration {
    CameraResolution resolution = CameraResolution::veryHigh;
    int fps = 30;
    bool audioEnabled = true;

    bool operator==(const CameraConfiguration&) const = default;
};

} // namespace corvanta
