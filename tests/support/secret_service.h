#pragma once

namespace corvanta::test {

// The test session's keyring (tools/with_secret_service.sh): its default collection locked, as
// after a screen lock or at a start before the operator has logged in, and unlocked again with
// the session's password. Linux only; each returns whether it worked.
bool lockSecretService();
bool unlockSecretService();

} // namespace corvanta::test
