/*
 * Registers the container provider for the application's router: it builds the router from the
 * current sign-in state and, whenever the auth controller reports a change, asks the container to
 * invalidate it so a later read builds a new one.
 */
#include "app/app_providers.h"

#include "app/router.h"
#include "features/auth/auth_providers.h"
#include "features/auth/domain/auth_controller.h"

namespace corvanta {

const Provider<AppRouter> appRouterProvider{"appRouterProvider", [](ServiceContainer& c) {
                                                auto& auth = c.read(authControllerProvider);
                                                // With router.get() as context, the connection below
                                                // ends when this router is destroyed; the lambda
                                                // holds the container by reference, so the container
                                                // must outlive the router.
                                                auto router = std::make_shared<AppRouter>(auth.state());
                                                // Observing the sign-in state: any change replaces the router.
                                                QObject::connect(&auth, &ControllerBase::changed, router.get(),
                                                                 [&c] { c.invalidate(appRouterProvider); });
                                                return router;
                                            }};

} // namespace corvanta
