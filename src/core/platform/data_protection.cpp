/*
 * Protects and unprotects byte blobs with a secret bound to the signed-in user: Windows DPAPI with
 * the key name as entropy, elsewhere AES-256-GCM under a random key kept in the session's Secret
 * Service. Both throw FormatError when a blob itself cannot be opened and
 * ProtectionUnavailableError when the facility fails, so callers can tell a blob that is lost from
 * a store that is only unreachable. createForPlatform returns the one implementation compiled for
 * the platform.
 */
#include "core/platform/data_protection.h"
#include "core/platform/secure_random.h"

#include "core/async/run_on.h"
#include "core/errors/app_error.h"

#ifdef Q_OS_WIN
#include <windows.h>
#include <dpapi.h>
#else
#include <openssl/evp.h>
#include "core/platform/keychain_job.h"

#include <QCoroSignal>
#endif

#include <utility>
#include <vector>

namespace corvanta {

#ifdef Q_OS_WIN

namespace {

// The answers that describe the blob itself (malformed, altered, another entropy, another user's
// master key) rather than the facility.
bool blobIsUnusable(DWORD error) {
    // The code is compared as an HRESULT so the NTE_ values and the Win32 codes wrapped in
    // HRESULT(...) match in one switch.
    switch (static_cast<HRESULT>(error)) {
    case HRESULT(ERROR_INVALID_DATA):
    case HRESULT(ERROR_INVALID_PARAMETER):
    case NTE_BAD_DATA:
    case NTE_BAD_LEN:
    case NTE_BAD_VER:
    case NTE_BAD_ALGID:
    case NTE_BAD_HASH:
    case NTE_BAD_SIGNATURE:
    case NTE_BAD_KEY:
    case NTE_BAD_KEY_STATE:
        return true;
    default:
        return false;
    }
}

QByteArray dpapiTransform(const QByteArray& bytes, const QByteArray& keyName, bool protect) {
    // Flags 0: neither CRYPTPROTECT_LOCAL_MACHINE nor CRYPTPROTECT_UI_FORBIDDEN, so only the same
    // Windows account can open the blob. The key's name goes in as the blob's own entropy, so a
    // blob made under one name (another purpose, another program of the account) opens under no other.
    std::vector<BYTE> buffer(bytes.begin(), bytes.end());
    std::vector<BYTE> entropyBytes(keyName.begin(), keyName.end());
    // Empty input is passed as a null pointer of length zero, and empty entropy as no entropy blob
    // at all.
    DATA_BLOB input{static_cast<DWORD>(buffer.size()), buffer.empty() ? nullptr : buffer.data()};
    DATA_BLOB entropy{static_cast<DWORD>(entropyBytes.size()), entropyBytes.empty() ? nullptr : entropyBytes.data()};
    DATA_BLOB* entropyArgument = entropyBytes.empty() ? nullptr : &entropy;
    DATA_BLOB output{0, nullptr};
    const BOOL ok = protect ? CryptProtectData(&input, nullptr, entropyArgument, nullptr, nullptr, 0, &output)
                            : CryptUnprotectData(&input, nullptr, entropyArgument, nullptr, nullptr, 0, &output);
    // Read at once, before LocalFree or any other call can overwrite the thread's last error.
    const DWORD lastError = ok ? 0 : GetLastError();
    QByteArray result;
    if (ok) result = QByteArray(reinterpret_cast<const char*>(output.pbData), static_cast<qsizetype>(output.cbData));
    // The system allocates the output buffer; it is freed on both paths, after its bytes were
    // copied into result.
    if (output.pbData) LocalFree(output.pbData);
    if (!ok) {
        const QString message = QStringLiteral("Windows DPAPI failed: ") + QString::number(lastError);
        // Only unprotecting can blame the blob; any failure while protecting, and any other code,
        // counts as the facility being unavailable.
        if (!protect && blobIsUnusable(lastError)) throw FormatError(message);
        throw ProtectionUnavailableError(message);
    }
    return result;
}

class WindowsDpapiProtection final : public DataProtection {
public:
    explicit WindowsDpapiProtection(QString keyName) : m_keyName(keyName.toUtf8()) {}

    QCoro::Task<QByteArray> transform(QByteArray bytes, bool protect) override {
        // Runs the blocking DPAPI call off the calling thread with its own copies of the input and
        // the key name.
        auto work = runInBackground([bytes, keyName = m_keyName, protect] { return dpapiTransform(bytes, keyName, protect); });
        co_return co_await std::move(work);
    }

private:
    QByteArray m_keyName;
};

} // namespace

std::shared_ptr<DataProtection> DataProtection::createForPlatform(QString keyName) {
    return std::make_shared<WindowsDpapiProtection>(std::move(keyName));
}

#else

namespace {

const QString keychainService = QStringLiteral("Corvanta");
// A 32-byte key for AES-256, a 12-byte nonce and a 16-byte tag; with the version byte every blob
// is 29 bytes longer than its plaintext, so an empty plaintext gives 29 bytes.
constexpr int keyLength = 32;
constexpr int nonceLength = 12;
constexpr int tagLength = 16;
constexpr char blobVersion = 1;

QString failureText(const QString& why) {
    return QStringLiteral("Secret Service protection failed: ") + why;
}

[[noreturn]] void fail(const QString& why) {
    throw ProtectionUnavailableError(failureText(why));
}

[[noreturn]] void failDamaged(const QString& why) {
    throw FormatError(failureText(why));
}

// version (1 byte) | nonce (12) | ciphertext | tag (16)
QByteArray aesGcm(const QByteArray& key, const QByteArray& bytes, bool protect) {
    using Ctx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;
    Ctx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx) fail(QStringLiteral("no cipher context"));
    const auto* keyData = reinterpret_cast<const unsigned char*>(key.constData());
    int length = 0;
    if (protect) {
        const QByteArray nonce = secureRandomBytes(nonceLength);
        // Each protect draws a fresh random nonce, so protecting the same bytes twice gives
        // different blobs.
        QByteArray out(1 + nonceLength + bytes.size() + tagLength, Qt::Uninitialized);
        out[0] = blobVersion;
        std::copy(nonce.begin(), nonce.end(), out.begin() + 1);
        auto* cipherText = reinterpret_cast<unsigned char*>(out.data() + 1 + nonceLength);
        // The tag is written right after the ciphertext, at offset 13 plus the plaintext length;
        // GCM adds no padding, so the final call writes no bytes.
        if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, keyData,
                               reinterpret_cast<const unsigned char*>(nonce.constData())) != 1 ||
            EVP_EncryptUpdate(ctx.get(), cipherText, &length, reinterpret_cast<const unsigned char*>(bytes.constData()),
                              static_cast<int>(bytes.size())) != 1 ||
            EVP_EncryptFinal_ex(ctx.get(), cipherText + length, &length) != 1 ||
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, tagLength, cipherText + bytes.size()) != 1) {
            fail(QStringLiteral("encryption failed"));
        }
        return out;
    }
    // Anything shorter than 29 bytes, or with another first byte, is reported as damaged rather
    // than as the store being unavailable.
    if (bytes.size() < 1 + nonceLength + tagLength || bytes[0] != blobVersion) failDamaged(QStringLiteral("not a protected blob"));
    const auto* nonce = reinterpret_cast<const unsigned char*>(bytes.constData() + 1);
    const int cipherLength = static_cast<int>(bytes.size()) - 1 - nonceLength - tagLength;
    const auto* cipherText = nonce + nonceLength;
    QByteArray tag = bytes.right(tagLength);
    QByteArray plain(cipherLength, Qt::Uninitialized);
    auto* plainData = reinterpret_cast<unsigned char*>(plain.data());
    // The tag must be set before the final call, which checks it; a wrong key, a changed nonce,
    // tag or ciphertext byte all fail there the same way.
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, keyData, nonce) != 1 ||
        EVP_DecryptUpdate(ctx.get(), plainData, &length, cipherText, cipherLength) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, tagLength, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), plainData + length, &length) != 1) {
        failDamaged(QStringLiteral("the protected data is damaged or was made with another key"));
    }
    return plain;
}

// The key lives only in the Secret Service of the user's session; the blob alone opens nothing.
class SecretServiceProtection final : public DataProtection {
public:
    explicit SecretServiceProtection(QString keyName) : m_keyName(std::move(keyName)) {}

    QCoro::Task<QByteArray> transform(QByteArray bytes, bool protect) override {
        // Protecting may create the key on first use; unprotecting never does.
        const QByteArray key = co_await loadKey(protect);
        co_return aesGcm(key, bytes, protect);
    }

private:
    QCoro::Task<QByteArray> loadKey(bool createWhenMissing) {
        // Returned as a copy: QCoro moves a non-const lvalue that is co_returned, the cached key too.
        if (!m_key.isEmpty()) co_return std::as_const(m_key);
        auto read = std::make_unique<QKeychain::ReadPasswordJob>(keychainService);
        read->setKey(m_keyName);
        read = co_await runKeychainJob(std::move(read));
        // A stored entry of any length other than 32 bytes is not used; it is handled like a
        // missing entry.
        if (read->error() == QKeychain::NoError && read->binaryData().size() == keyLength) {
            m_key = read->binaryData();
            co_return std::as_const(m_key);
        }
        if (read->error() != QKeychain::NoError && read->error() != QKeychain::EntryNotFound)
            fail(read->errorString());
        // A locked collection answers a lookup like a missing entry, so a missing key is no proof
        // that the blob is lost: it counts as the store being unavailable.
        if (!createWhenMissing) fail(QStringLiteral("no key in the Secret Service"));
        // Reached only on the protect path with no usable key: a new random key is written to the
        // Secret Service and cached only once the write succeeded.
        const QByteArray key = secureRandomBytes(keyLength);
        auto write = std::make_unique<QKeychain::WritePasswordJob>(keychainService);
        write->setKey(m_keyName);
        write->setBinaryData(key);
        write = co_await runKeychainJob(std::move(write));
        if (write->error() != QKeychain::NoError) fail(write->errorString());
        m_key = key;
        co_return key;
    }

    QString m_keyName;
    // Cached for this object's life after the first successful read or write, so later calls skip
    // the Secret Service.
    QByteArray m_key;
};

} // namespace

std::shared_ptr<DataProtection> DataProtection::createForPlatform(QString keyName) {
    return std::make_shared<SecretServiceProtection>(std::move(keyName));
}

#endif

} // namespace corvanta
