#pragma once

#include "core/platform/app_folders.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

namespace corvanta {

class AppLogger;
class PreferencesStore;
class ServiceContainer;
class AppRoot;

struct StartedApp {
    StartedApp();
    StartedApp(std::unique_ptr<ServiceContainer> container, std::unique_ptr<AppRoot> app);
    StartedApp(StartedApp&&) noexcept;
    StartedApp& operator=(StartedApp&&) noexcept;
    ~StartedApp();

    std::unique_ptr<ServiceContainer> container;
    std::unique_ptr<AppRoot> app; // the application root
};

// Builds the long-lived services one after another and hands back the container and the root.
class CompositionRoot final {
public:
    struct Options {
        AppFolders folders = AppFolders::standard();
        // How long the preferences store and the database may take each.
        std::chrono::milliseconds waitLimit = std::chrono::seconds(15);
        // Opens the per-user preferences store; the default opens the file in the support folder.
        std::function<QCoro::Task<std::shared_ptr<PreferencesStore>>(const AppFolders&)> openPreferences;
        // Makes the logger; the default writes to standard error in development builds.
        std::function<std::shared_ptr<AppLogger>()> createLogger;
        // Makes the application root over the finished container.
        std::function<std::unique_ptr<AppRoot>(ServiceContainer&)> createApp;
    };

    CompositionRoot();
    explicit CompositionRoot(Options options);

    [[nodiscard]] QCoro::Task<StartedApp> initialize();

    [[nodiscard]] static QString preferencesFilePath(const AppFolders& folders);

private:
    template <class T>
    [[nodiscard]] QCoro::Task<T> waitFor(QCoro::Task<T> operation, QString label);

    Options m_options;
};

// The application root over the finished container.
[[nodiscard]] std::unique_ptr<AppRoot> createDefaultApp(ServiceContainer& container);

} // namespace corvanta
