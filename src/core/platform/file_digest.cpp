/*
 * Computes SHA-256 digests with OpenSSL's EVP interface and returns them as lower-case
 * hexadecimal. sha256OfFile opens a path unbuffered and hands the open file to sha256OfOpenFile,
 * which streams it through one digest context in 4 MiB blocks, from its current position to its
 * end. sha256OfBytes digests an in-memory array in a single call. Any failure to open, read or
 * digest throws FileSystemError, carrying the path when one is known.
 */
#include "core/platform/file_digest.h"

#include "core/errors/app_error.h"

#include <QFile>
#include <QScopeGuard>

#include <openssl/evp.h>
#include <openssl/crypto.h>

#include <memory>
#include <vector>

namespace corvanta {

QString sha256OfFile(const QString& path) {
    QFile file(path);
    // Unbuffered because the loop below already reads 4 MiB at a time, so Qt's own buffer would
    // add nothing.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw FileSystemError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()), path);
    return sha256OfOpenFile(file);
}

QString sha256OfOpenFile(QFile& file) {
    // Pool threads outlive the digest; release OpenSSL's per-thread state now.
    const auto releaseThreadState = qScopeGuard([] { OPENSSL_thread_stop(); });
    const QString path = file.fileName();
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        throw FileSystemError(QStringLiteral("Cannot start a SHA-256 digest"), path);
    // Large enough that system calls cost nothing next to the bytes.
    std::vector<char> buffer(4 * 1024 * 1024);
    for (;;) {
        // read returns 0 at the end of the file and a negative value on error; a short positive
        // read simply goes round the loop again.
        const qint64 read = file.read(buffer.data(), static_cast<qint64>(buffer.size()));
        if (read < 0) throw FileSystemError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()), path);
        if (read == 0) break;
        if (EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(read)) != 1)
            throw FileSystemError(QStringLiteral("SHA-256 digest failed"), path);
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        throw FileSystemError(QStringLiteral("SHA-256 digest failed"), path);
    // For SHA-256 the length comes back as 32 bytes, so the hex text is 64 characters long.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length)).toHex());
}

QString sha256OfBytes(const QByteArray& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.constData(), static_cast<std::size_t>(bytes.size()), digest, &length, EVP_sha256(), nullptr) != 1)
        throw FileSystemError(QStringLiteral("SHA-256 digest failed"));
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length)).toHex());
}

} // namespace corvanta
