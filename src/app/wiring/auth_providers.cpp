#include "app/wiring/auth_providers.h"

#include "features/auth/domain/auth_controller.h"
#include "features/auth/domain/user_repository.h"
#include "app/wiring/core_providers.h"
#include "core/async/clock.h"
#include "core/logging/app_logger.h"

namespace corvanta {

const Provider<UserRepository> userRepositoryProvider{"userRepositoryProvider", nullptr,
                                                      "UserRepository provider must be overridden during bootstrap."};
const Provider<AuthController> authControllerProvider{
    "authControllerProvider", [](ServiceContainer& c) {
        return std::make_shared<AuthController>(c.readShared(userRepositoryProvider), c.readShared(clockProvider),
                                                c.readSharedIfSet(appLoggerProvider));
    }};

} // namespace corvanta
