#pragma once

#include "core/container/service_container.h"

namespace corvanta {

class AppRouter;

// The navigation structure, made anew on every change of the sign-in state.
extern const Provider<AppRouter> appRouterProvider;

} // namespace corvanta
