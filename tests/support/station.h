#pragma once

#include "app/startup/app_bootstrap.h"
#include "features/auth/domain/app_permission.h"
#include "support/temp_profile.h"

#include <QString>

namespace corvanta {
class ServiceContainer;
}

namespace corvanta::test {

// Writes the installation configuration of a test station into `profile` (the first
// administrator's password, the simulated camera, then `extraLines` under [camera]) and points the
// program at it.
void writeStationConfig(const TempProfile& profile, const QString& adminPassword, const QString& extraLines = {});

// Start-up over `profile` with a logger that writes nothing.
[[nodiscard]] AppBootstrap::Options quietStartOptions(const TempProfile& profile);

// Adds a local account to a started program's user store.
void addStationUser(ServiceContainer& container, const QString& name, const QString& password,
                    AppPermissionSet permissions);

} // namespace corvanta::test
