#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace corvanta::test {

class LocalHttpServer;

// An Ed25519 key pair made for one test with OpenSSL (no key file is kept anywhere).
struct UpdateSigningKey {
    QByteArray privateKeyPem; // as `openssl genpkey -algorithm ed25519` writes it
    QString publicKey;        // base64 of the raw 32 bytes, as [update] public_keys holds it

    [[nodiscard]] static UpdateSigningKey generate();
};

// One release as its manifest describes it.
struct PublishedRelease {
    QString version;
    QString downloadUrl;
    QByteArray installer;
    QString releaseNotes;
    QDateTime expires = QDateTime::currentDateTimeUtc().addDays(30);
};

// The manifest's CSV for `release` (length and digest those of its installer).
[[nodiscard]] QByteArray updateManifestText(const PublishedRelease& release);

// Serves `manifest` at `path` and its signature by `key` at `path` + ".sig".
void publishSignedManifest(LocalHttpServer& server, const QString& path, const QByteArray& manifest,
                           const UpdateSigningKey& key);

} // namespace corvanta::test
