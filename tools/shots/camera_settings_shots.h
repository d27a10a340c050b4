#pragma once

#include "general_settings_shots.h"

namespace corvanta::shots {

// The camera and recording settings page: live (16:9 and 9:16) side by side and in one column,
// opening, the whole controls card, an access refusal and no camera, in the light and dark theme.
void cameraSettingsScreens(const SaveShot& save);

} // namespace corvanta::shots
