#pragma once

#include <QCoroTask>

namespace corvanta {

enum class MediaPermissionTarget { camera, microphone };

// Opens the system's privacy page for the camera or the microphone. Windows: the "ms-settings:"
// pages through explorer.exe. Linux: GNOME's settings program when it is installed.
// Returns once the program has started; fails when it cannot be started.
[[nodiscard]] QCoro::Task<> openPrivacySettings(MediaPermissionTarget target);

} // namespace corvanta
