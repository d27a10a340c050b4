#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace corvanta {

// A password as stored in an account: `hash` names its scheme and cost
// ("pbkdf2-sha256$600000$<64 hex digits>"), `salt` is 16 random bytes as 32 hex digits.
struct PasswordHash {
    QString hash;
    QString salt;

    bool operator==(const PasswordHash&) const = default;
};

// PBKDF2-HMAC-SHA256 rounds for new and changed passwords. Slow on purpose: a stolen account
// list costs an attacker this much per guess.
inline constexpr int passwordHashIterations = 600000;

// Hashes `password` (exactly as typed) with a fresh random salt. Takes about 0.3 s: never call it
// on the UI thread; hashPasswordInBackground does it on a pool thread.
[[nodiscard]] PasswordHash hashPassword(const QString& password);
[[nodiscard]] QCoro::Task<PasswordHash> hashPasswordInBackground(QString password);

// Whether `password` matches a stored hash and salt, in the current form or the older one (one
// SHA-256 of salt, ":" and password, 64 hex digits). Comparison in constant time; a damaged hash
// text never matches. As slow as hashing: off the UI thread.
[[nodiscard]] bool verifyPassword(const QString& password, const QString& storedHash, const QString& storedSalt);

// Whether a stored hash is of the old single-SHA-256 form (64 hex digits, nothing else).
[[nodiscard]] bool isOldFormHash(const QString& storedHash);

// A stored hash of the old single-SHA-256 form wrapped in the slow hash (PBKDF2 over the old
// digest; the salt stays as stored, it is part of the old digest): no weak hash stays stored for an
// account that does not sign in. None when `storedHash` is not of the old form. Slow: off the UI
// thread. The wrapped form verifies the same password and is rewritten at the next sign-in.
[[nodiscard]] std::optional<PasswordHash> wrapLegacyHash(const QString& storedHash, const QString& storedSalt);

// Whether a stored hash is in an older form or at a lower cost than new ones, and should be
// rewritten after its next successful sign-in.
[[nodiscard]] bool needsRehash(const QString& storedHash);

} // namespace corvanta
