/*
 * Signs and verifies the update manifest with Ed25519 through OpenSSL's EVP interface. Public keys
 * are parsed from the installation's text into raw 32-byte keys. Verification decodes the one-line
 * base64 signature and tries it under each key in turn until one accepts. Signing reads a PEM
 * private key and produces the line that verification expects. signManifestFile adds the file
 * handling and bounds both reads.
 */
#include "features/updates/data/manifest_signature.h"

#include "core/errors/app_error.h"
#include "core/platform/durable_files.h"
#include "features/updates/domain/update_manifest.h"

#include <QFile>
#include <QRegularExpression>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace corvanta {

namespace {

constexpr qsizetype kEd25519KeyBytes = 32;
constexpr qsizetype kEd25519SignatureBytes = 64;
// A key file is a few hundred bytes; anything far larger is not one.
constexpr qint64 kLargestKeyFile = 16 * 1024;

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using SigningContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

const auto* const kUnsignedBytes = reinterpret_cast<const unsigned char*>("");

// Gives OpenSSL a non-null pointer even for an empty array; the length passed beside it is then 0,
// so nothing is read through it.
const unsigned char* bytesOf(const QByteArray& bytes) {
    return bytes.isEmpty() ? kUnsignedBytes : reinterpret_cast<const unsigned char*>(bytes.constData());
}

// Builds a raw Ed25519 key and checks the signature in one EVP_DigestVerify call. Any OpenSSL
// failure, including a key that is not 32 bytes, gives false rather than an error, so one unusable
// key never stops the caller from trying the next.
bool verifiesUnder(const QByteArray& publicKey, const QByteArray& manifest, const QByteArray& signature) {
    KeyPtr key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytesOf(publicKey),
                                           static_cast<std::size_t>(publicKey.size())),
               &EVP_PKEY_free);
    SigningContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!key || !context) return false;
    // Ed25519 hashes the message itself: no digest is named and the bytes go in whole.
    if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    return EVP_DigestVerify(context.get(), bytesOf(signature), static_cast<std::size_t>(signature.size()),
                            bytesOf(manifest), static_cast<std::size_t>(manifest.size())) == 1;
}

QByteArray readSmallFile(const QString& path, qint64 limit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()), path);
    // Reads one byte past the limit so that an oversized file is caught without reading all of it.
    // With the 16 KiB key limit, a file of 16385 bytes or more throws and one of exactly 16384
    // passes.
    const QByteArray bytes = file.read(limit + 1);
    if (bytes.size() > limit)
        throw FormatError(QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(limit));
    return bytes;
}

} // namespace

QList<QByteArray> parseManifestPublicKeys(const QString& text) {
    QList<QByteArray> keys;
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    // Runs of commas and whitespace count as one separator and empty pieces are dropped, so empty
    // text, or text made only of separators, gives an empty list.
    for (const auto& piece : text.split(separators, Qt::SkipEmptyParts)) {
        const auto decoded =
            QByteArray::fromBase64Encoding(piece.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // Strict decoding: a character outside base64 fails the piece rather than being skipped,
        // and valid base64 of the wrong length is refused too.
        if (!decoded || decoded.decoded.size() != kEd25519KeyBytes)
            throw FormatError(QStringLiteral("กุญแจตรวจลายเซ็นใน [update] public_keys ไม่ถูกต้อง"));
        keys.append(*decoded);
    }
    return keys;
}

bool verifyManifestSignature(const QByteArray& manifest, const QByteArray& signatureFile,
                             const QList<QByteArray>& publicKeys) {
    // Trimming removes the line break that signManifest appends, along with any surrounding
    // whitespace.
    const auto signature =
        QByteArray::fromBase64Encoding(signatureFile.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    // A malformed or wrong-sized signature is rejected before any key is tried; an empty key list
    // also ends in false.
    if (!signature || signature.decoded.size() != kEd25519SignatureBytes) return false;
    for (const auto& key : publicKeys) {
        if (verifiesUnder(key, manifest, *signature)) return true;
    }
    return false;
}

QByteArray signManifest(const QByteArray& privateKeyPem, const QByteArray& manifest) {
    std::unique_ptr<BIO, decltype(&BIO_free)> input(BIO_new_mem_buf(privateKeyPem.constData(),
                                                                    static_cast<int>(privateKeyPem.size())),
                                                    &BIO_free);
    // A failed buffer or parse leaves the key null and leads to the same FormatError as a key of
    // another type.
    KeyPtr key(input ? PEM_read_bio_PrivateKey(input.get(), nullptr, nullptr, nullptr) : nullptr, &EVP_PKEY_free);
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        throw FormatError(QStringLiteral("The key is not an Ed25519 private key in PEM form"));
    SigningContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    QByteArray signature(kEd25519SignatureBytes, Qt::Uninitialized);
    // Goes in as the buffer's capacity of 64 bytes and comes back as the count written, which must
    // be exactly 64.
    auto length = static_cast<std::size_t>(signature.size());
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length, bytesOf(manifest),
                       static_cast<std::size_t>(manifest.size())) != 1 ||
        length != static_cast<std::size_t>(kEd25519SignatureBytes))
        throw FormatError(QStringLiteral("Signing the manifest failed"));
    return signature.toBase64() + '\n';
}

QString signManifestFile(const QString& keyPath, const QString& manifestPath) {
    const QByteArray key = readSmallFile(keyPath, kLargestKeyFile);
    // Uses the same limit that a station applies when reading, so nothing gets signed that a
    // station would refuse for its size.
    const QByteArray manifest = readSmallFile(manifestPath, largestUpdateManifestBytes);
    const QString signaturePath = manifestPath + QStringLiteral(".sig");
    writeFileAtomically(signaturePath, signManifest(key, manifest));
    return signaturePath;
}

} // namespace corvanta
