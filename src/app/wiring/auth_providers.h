#pragma once

#include "core/container/service_container.h"

namespace corvanta {

class UserRepository;
class AuthController;

// Start-up value: the account store over the preferences store.
extern const Provider<UserRepository> userRepositoryProvider;
extern const Provider<AuthController> authControllerProvider;

} // namespace corvanta
