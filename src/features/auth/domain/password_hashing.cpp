/*
 * Creates and checks stored passwords in three forms and tells them apart by the shape of the
 * stored text. The current form is "pbkdf2-sha256$cost$digest" with a separate hex salt. The
 * legacy form is one SHA-256 of salt text, ":" and password. The wrapped form is that legacy
 * digest put through PBKDF2 under its own scheme name. verifyPassword tries legacy, then wrapped,
 * then current; parseHash rejects any malformed text, so a damaged hash simply fails to verify.
 * Every slow path goes through pbkdf2, which keys the inner and outer SHA-256 states once and
 * wipes its buffers before returning.
 */
#include "features/auth/domain/password_hashing.h"

#include "core/async/run_on.h"
#include "core/platform/secure_random.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QScopeGuard>
#include <QStringList>

#include <optional>

#include <openssl/crypto.h>
#include <openssl/evp.h>
// The plain SHA-256 state is copied between rounds; OpenSSL 3 marks that interface deprecated.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <openssl/sha.h>

#include <cstring>

namespace corvanta {

namespace {

// Stored as 32 hex digits.
constexpr int saltBytes = 16;
// One SHA-256 output, so the derived key is exactly one PBKDF2 block, stored as 64 hex digits.
constexpr int digestBytes = 32;
// A damaged or hostile cost must not keep a pool thread busy for minutes.
constexpr qint64 maximumIterations = 10'000'000;
const QString scheme = QStringLiteral("pbkdf2-sha256");
// PBKDF2 over the hex text of the old form's digest, with the old salt's text as its salt.
const QString wrappedLegacyScheme = QStringLiteral("pbkdf2-sha256-legacy");

// Upper-case digits fail, and an empty text passes, so callers check the length themselves.
bool isLowerHex(const QString& text) {
    for (const QChar c : text) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    }
    return true;
}

// The legacy form: 64 lower-case hex digits, nothing else.
bool isLegacyHash(const QString& hash) { return hash.size() == 2 * digestBytes && isLowerHex(hash); }

struct ParsedHash {
    int iterations = 0;
    QByteArray digest;
};

// "pbkdf2-sha256$600000$<64 hex>" splits into three parts. Since the first part must equal
// expectedScheme exactly, a wrapped-legacy text never parses as the current form, and the reverse
// holds too.
std::optional<ParsedHash> parseHash(const QString& hash, const QString& expectedScheme = scheme) {
    const auto parts = hash.split(QLatin1Char('$'));
    if (parts.size() != 3 || parts[0] != expectedScheme) return std::nullopt;
    bool isNumber = false;
    const qint64 iterations = parts[1].toLongLong(&isNumber);
    // Digits only: toLongLong would also take a sign or surrounding spaces.
    for (const QChar c : parts[1])
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    // The upper bound also keeps the value within int for the cast below.
    if (!isNumber || iterations < 1 || iterations > maximumIterations) return std::nullopt;
    if (parts[2].size() != 2 * digestBytes || !isLowerHex(parts[2])) return std::nullopt;
    return ParsedHash{int(iterations), QByteArray::fromHex(parts[2].toLatin1())};
}

// PBKDF2-HMAC-SHA256 for one 32-byte block. OpenSSL's own PBKDF2 makes and frees a context every
// round; these rounds reuse the two keyed hash states instead (no allocation per round, which under
// the memory checker turned one hash into seconds). Checked against the published vectors.
QByteArray pbkdf2(const QString& password, const QByteArray& salt, int iterations) {
    // HMAC key rule: a password longer than the 64-byte block is hashed to 32 bytes first, and a
    // shorter one is zero-padded, because `key` starts zeroed.
    const QByteArray secret = password.toUtf8();
    unsigned char key[SHA256_CBLOCK] = {};
    if (secret.size() > SHA256_CBLOCK) {
        SHA256(reinterpret_cast<const unsigned char*>(secret.constData()), size_t(secret.size()), key);
    } else {
        std::memcpy(key, secret.constData(), size_t(secret.size()));
    }
    unsigned char pad[SHA256_CBLOCK];
    SHA256_CTX inner;
    SHA256_CTX outer;
    // The inner (0x36) and outer (0x5c) padded keys are absorbed once; each HMAC below copies
    // these states instead of rekeying.
    for (int i = 0; i < SHA256_CBLOCK; ++i) pad[i] = key[i] ^ 0x36;
    SHA256_Init(&inner);
    SHA256_Update(&inner, pad, sizeof pad);
    for (int i = 0; i < SHA256_CBLOCK; ++i) pad[i] = key[i] ^ 0x5c;
    SHA256_Init(&outer);
    SHA256_Update(&outer, pad, sizeof pad);
    // `out` may be the same buffer as `data`, as in the round loop; the input is fully absorbed
    // before `out` is written.
    const auto hmac = [&inner, &outer](const unsigned char* data, size_t size, unsigned char* out) {
        SHA256_CTX context = inner;
        SHA256_Update(&context, data, size);
        SHA256_Final(out, &context);
        context = outer;
        SHA256_Update(&context, out, SHA256_DIGEST_LENGTH);
        SHA256_Final(out, &context);
        OPENSSL_cleanse(&context, sizeof context);
    };
    // U1 = HMAC(password, salt || INT(1)).
    const QByteArray firstBlock = salt + QByteArray("\0\0\0\1", 4); // block index 1, big-endian
    unsigned char u[SHA256_DIGEST_LENGTH];
    unsigned char t[SHA256_DIGEST_LENGTH];
    hmac(reinterpret_cast<const unsigned char*>(firstBlock.constData()), size_t(firstBlock.size()), u);
    std::memcpy(t, u, sizeof t);
    // With iterations 1 only U1 is used; otherwise T = U1 xor U2 xor ... xor Uc.
    for (int round = 1; round < iterations; ++round) {
        hmac(u, sizeof u, u);
        for (size_t i = 0; i < sizeof t; ++i) t[i] ^= u[i];
    }
    // Copied out before `t` is wiped.
    QByteArray digest(reinterpret_cast<const char*>(t), SHA256_DIGEST_LENGTH);
    OPENSSL_cleanse(key, sizeof key);
    OPENSSL_cleanse(pad, sizeof pad);
    OPENSSL_cleanse(&inner, sizeof inner);
    OPENSSL_cleanse(&outer, sizeof outer);
    OPENSSL_cleanse(u, sizeof u);
    OPENSSL_cleanse(t, sizeof t);
    static_assert(digestBytes == SHA256_DIGEST_LENGTH);
    return digest;
}

bool sameBytes(const QByteArray& a, const QByteArray& b) {
    // Sizes are compared first; CRYPTO_memcmp then compares the contents in a time that does not
    // depend on where they differ.
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

} // namespace

PasswordHash hashPassword(const QString& password) {
    // A fresh random salt for every call, so the same password never gives the same stored text
    // twice.
    const QByteArray salt = secureRandomBytes(saltBytes);
    const QByteArray digest = pbkdf2(password, salt, passwordHashIterations);
    return {QStringLiteral("%1$%2$%3").arg(scheme).arg(passwordHashIterations).arg(QString::fromLatin1(digest.toHex())),
            QString::fromLatin1(salt.toHex())};
}

QCoro::Task<PasswordHash> hashPasswordInBackground(QString password) {
    auto hashing = runInBackground([password = std::move(password)] { return hashPassword(password); });
    co_return co_await std::move(hashing);
}

namespace {

// The salt goes in as its stored text, not as decoded bytes, followed by ":" and the password in
// UTF-8.
QByteArray legacyDigest(const QString& password, const QString& storedSalt) {
    return QCryptographicHash::hash((storedSalt + QLatin1Char(':') + password).toUtf8(), QCryptographicHash::Sha256);
}

// The PBKDF2 password is the legacy digest as lower-case hex text and the salt is the stored salt
// text in UTF-8, so wrapping needs only what is stored, never the password.
QByteArray wrappedLegacyDigest(const QByteArray& legacy, const QString& storedSalt, int iterations) {
    return pbkdf2(QString::fromLatin1(legacy.toHex()), storedSalt.toUtf8(), iterations);
}

} // namespace

bool isOldFormHash(const QString& storedHash) { return isLegacyHash(storedHash); }

// The stored salt is kept because both layers use it; the cost is the current
// passwordHashIterations.
std::optional<PasswordHash> wrapLegacyHash(const QString& storedHash, const QString& storedSalt) {
    if (!isLegacyHash(storedHash)) return std::nullopt;
    const QByteArray digest =
        wrappedLegacyDigest(QByteArray::fromHex(storedHash.toLatin1()), storedSalt, passwordHashIterations);
    return PasswordHash{QStringLiteral("%1$%2$%3")
                            .arg(wrappedLegacyScheme)
                            .arg(passwordHashIterations)
                            .arg(QString::fromLatin1(digest.toHex())),
                        storedSalt};
}

bool verifyPassword(const QString& password, const QString& storedHash, const QString& storedSalt) {
    // A single SHA-256, so checking the legacy form is fast.
    if (isLegacyHash(storedHash)) return sameBytes(legacyDigest(password, storedSalt), QByteArray::fromHex(storedHash.toLatin1()));
    if (const auto wrapped = parseHash(storedHash, wrappedLegacyScheme))
        return sameBytes(wrappedLegacyDigest(legacyDigest(password, storedSalt), storedSalt, wrapped->iterations),
                         wrapped->digest);
    // Current form: the salt must be 1 to 64 bytes as lower-case hex.
    const auto parsed = parseHash(storedHash);
    // Salts of other lengths are accepted for hashes made elsewhere; they just have to be bytes.
    if (!parsed || storedSalt.isEmpty() || storedSalt.size() > 128 || storedSalt.size() % 2 != 0 ||
        !isLowerHex(storedSalt))
        return false;
    return sameBytes(pbkdf2(password, QByteArray::fromHex(storedSalt.toLatin1()), parsed->iterations), parsed->digest);
}

// Legacy and wrapped-legacy texts fail this default-scheme parse, so they always need a rehash,
// and so does a damaged text. A cost above the current one does not.
bool needsRehash(const QString& storedHash) {
    const auto parsed = parseHash(storedHash);
    return !parsed || parsed->iterations < passwordHashIterations;
}

} // namespace corvanta
