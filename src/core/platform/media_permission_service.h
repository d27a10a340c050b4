#pragma once

#include "core/platform/privacy_settings.h"

#include <QCoroTask>

namespace corvanta {

// Sends the operator to the system's camera or microphone privacy page.
class MediaPermissionService final {
public:
    [[nodiscard]] QCoro::Task<> openSystemSettings(MediaPermissionTarget target) { return openPrivacySettings(target); }
};

} // namespace corvanta
