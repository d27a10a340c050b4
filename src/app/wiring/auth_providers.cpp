/*
 * Supplies the account store, which start-up must set, and builds the sign-in controller from it,
 * the clock, an optional logger and the journal when there is one.
 */
#include "app/wiring/auth_providers.h"

#include "features/auth/domain/auth_controller.h"
#include "features/auth/domain/user_repository.h"
#include "app/wiring/core_providers.h"
#include "core/async/clock.h"
#include "core/journal/station_journal.h"
#include "core/logging/app_logger.h"

namespace corvanta {

const Provider<UserRepository> userRepositoryProvider{"userRepositoryProvider", nullptr,
                                                      "UserRepository provider must be overridden during bootstrap."};
const Provider<AuthController> authControllerProvider{
    "authControllerProvider", [](ServiceContainer& c) {
        auto journal = stationJournalIfSet(c);
        auto auth = std::make_shared<AuthController>(c.readShared(userRepositoryProvider), c.readShared(clockProvider),
                                                     c.readSharedIfSet(appLoggerProvider), journal);
        // Entries of what a person does name whoever is signed in.
        if (journal) {
            // The connection lives on the controller itself, so it captures a raw pointer; a
            // shared one would keep the controller alive through its own connection. Signing out
            // clears the journal's account.
            QObject::connect(auth.get(), &ControllerBase::changed, auth.get(), [journal, raw = auth.get()] {
                const auto& user = raw->state().currentUser;
                journal->setAccount(user ? user->username : QString());
            });
        }
        return auth;
    }};

} // namespace corvanta
