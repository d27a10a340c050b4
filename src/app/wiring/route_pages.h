#pragma once

#include "app/app_root.h"

#include <QString>
#include <QWidget>

#include <memory>

namespace corvanta {

class AppRouter;
class ServiceContainer;

// The page of a framed route ("record", "recordings", "sync", "settings", "users"), gated as the
// route asks, made under `parent` so it takes the window's theme. Screens that are not built yet show their title.
[[nodiscard]] QWidget* createRoutePage(ServiceContainer& container, const QString& routeName,
                                       const std::shared_ptr<AppRouter>& router, QWidget* parent);

// What the root window is built over: the settings, the sign-in state, and the pages above.
[[nodiscard]] AppRoot::Services appRootServices(ServiceContainer& container);

} // namespace corvanta
