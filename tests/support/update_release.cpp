/*
 * Helpers for signed update manifests: a fresh Ed25519 key pair, the manifest CSV for one release,
 * and routes on a local HTTP server that serve the manifest next to its signature.
 */
#include "support/update_release.h"

#include "features/updates/data/manifest_signature.h"
#include "support/local_http_server.h"

#include <QCryptographicHash>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <stdexcept>

namespace corvanta::test {

UpdateSigningKey UpdateSigningKey::generate() {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"),
                                                            &EVP_PKEY_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> pem(BIO_new(BIO_s_mem()), &BIO_free);
    unsigned char raw[32];
    std::size_t rawLength = sizeof raw;
    // The private key is written as unencrypted PEM, with no cipher and no passphrase. The raw
    // public key call sets rawLength to the number of bytes it wrote.
    if (!key || !pem || PEM_write_bio_PrivateKey(pem.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
        EVP_PKEY_get_raw_public_key(key.get(), raw, &rawLength) != 1)
        throw std::runtime_error("cannot make an Ed25519 key");
    char* data = nullptr;
    const long size = BIO_get_mem_data(pem.get(), &data);
    // The PEM bytes are copied out of the memory BIO before the BIO is freed at return.
    return {QByteArray(data, static_cast<qsizetype>(size)),
            QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(raw), static_cast<qsizetype>(rawLength)).toBase64())};
}

QByteArray updateManifestText(const PublishedRelease& release) {
    const auto digest = QCryptographicHash::hash(release.installer, QCryptographicHash::Sha256).toHex();
    QString notes = release.releaseNotes;
    // CSV quoting: the notes field is wrapped in quotes and each quote inside it is doubled, so
    // notes of say "hi" become "say ""hi""". Every other field goes unquoted.
    notes.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QStringLiteral("latest_version,download_url,sha256,length,expires,release_notes\r\n%1,%2,%3,%4,%5,\"%6\"\r\n")
        .arg(release.version, release.downloadUrl, QString::fromLatin1(digest))
        .arg(release.installer.size())
        .arg(release.expires.toString(Qt::ISODate), notes)
        .toUtf8();
}

void publishSignedManifest(LocalHttpServer& server, const QString& path, const QByteArray& manifest,
                           const UpdateSigningKey& key) {
    server.route(path, {.body = manifest});
    server.route(path + QStringLiteral(".sig"), {.body = signManifest(key.privateKeyPem, manifest)});
}

} // namespace corvanta::test
