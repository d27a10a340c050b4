/*
 * Declares the account store as a start-up value with no factory, to be overridden, and builds the
 * AuthController from the container, which it reads itself.
 */
#include "features/auth/auth_providers.h"

#include "features/auth/domain/auth_controller.h"
#include "features/auth/domain/user_repository.h"

namespace corvanta {

const Provider<UserRepository> userRepositoryProvider{"userRepositoryProvider", nullptr,
                                                      "UserRepository provider must be overridden during bootstrap."};
const Provider<AuthController> authControllerProvider{
    "authControllerProvider", [](ServiceContainer& c) { return std::make_shared<AuthController>(c); }};

} // namespace corvanta
