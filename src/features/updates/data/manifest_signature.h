#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace corvanta {

// The update manifest is signed with Ed25519 over its exact bytes. The signature travels beside it
// as "<manifest>.sig": the 64-byte signature in base64 on one line.

// The installation's trusted keys ([update] public_keys): base64 of raw 32-byte Ed25519 public keys,
// separated by commas or spaces (several while a key is being replaced). Empty text gives none.
// Throws FormatError when one of them is not such a key.
[[nodiscard]] QList<QByteArray> parseManifestPublicKeys(const QString& text);

// Whether `signatureFile` (the .sig file's content) signs `manifest` under one of `publicKeys`.
[[nodiscard]] bool verifyManifestSignature(const QByteArray& manifest, const QByteArray& signatureFile,
                                           const QList<QByteArray>& publicKeys);

// The .sig file's content for `manifest`, signed with an Ed25519 private key in PEM form (as
// `openssl genpkey -algorithm ed25519` writes it). Throws FormatError for any other key.
[[nodiscard]] QByteArray signManifest(const QByteArray& privateKeyPem, const QByteArray& manifest);

// The vendor's release step: signs the file at `manifestPath` with the key file at `keyPath` and
// writes "<manifestPath>.sig"; returns its path. Blocking. Throws FileSystemError or FormatError.
QString signManifestFile(const QString& keyPath, const QString& manifestPath);

} // namespace corvanta
