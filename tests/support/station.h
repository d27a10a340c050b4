#pragma once

#include "app/startup/composition_root.h"
#include "features/auth/domain/app_permission.h"
#include "support/temp_profile.h"

#include <optional>

#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace corvanta {
class AuthController;
class ServiceContainer;
class AppRoot;
}

namespace corvanta::test {

// Writes the installation configuration of a test station into `profile` (the first
// administrator's password, the simulated camera, then `extraLines` under [camera]) and points the
// program at it.
void writeStationConfig(const TempProfile& profile, const QString& adminPassword, const QString& backend,
                        const QString& extraLines);
inline void writeStationConfig(const TempProfile& profile, const QString& adminPassword, const QString& extraLines = {}) {
    writeStationConfig(profile, adminPassword, QStringLiteral("simulated"), extraLines);
}

// Start-up over `profile` with a logger that writes nothing.
[[nodiscard]] CompositionRoot::Options quietStartOptions(const TempProfile& profile);

// Adds a local account to a started program's user store.
void addStationUser(ServiceContainer& container, const QString& name, const QString& password,
                    AppPermissionSet permissions);

// The whole program started over a throw-away profile with the simulated camera, shown: the one
// fixture of whole-program tests, the bench and the screenshot tool.
struct StationSetup {
    // The camera backend ("simulated", or "platform" for the fake camera of the fixtures) and extra
    // lines under [camera] of the installation configuration.
    QString cameraBackend = QStringLiteral("simulated");
    QString cameraLines;
    QSize size{1280, 800};
    // Runs on the finished container before the window is shown (settings, scale, extra accounts).
    std::function<void(ServiceContainer&)> prepare;
    // Signs in as "packer" with these permissions when set; stays on the sign-in screen otherwise.
    std::optional<AppPermissionSet> signInWith;
};

class Station {
public:
    static constexpr auto adminPassword = "station-admin-pw";
    static constexpr auto packerPassword = "pw-123";

    Station() : Station(StationSetup{}) {}
    explicit Station(StationSetup setup);
    ~Station();
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    [[nodiscard]] ServiceContainer& container() const { return *m_result.container; }
    [[nodiscard]] AppRoot& app() const { return *m_result.app; }
    // The window the program sits in, as the start-up window holds it in the program: resize,
    // show and hide this one.
    [[nodiscard]] QWidget& window() const { return *m_window; }
    [[nodiscard]] AuthController& auth() const;
    [[nodiscard]] const TempProfile& profile() const { return m_profile; }

    // Signs in through the controller; false when refused.
    bool signIn(const QString& name, const QString& password);
    // What a barcode scanner does: types `code` into whatever has the keyboard focus (the window
    // when nothing has, as on a page without fields), then presses Enter.
    void typeScan(const QString& code) const;

private:
    TempProfile m_profile;
    StartedApp m_result;
    std::unique_ptr<QWidget> m_window;
};

} // namespace corvanta::test
