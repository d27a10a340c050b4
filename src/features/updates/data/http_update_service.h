#pragma once

#include "features/updates/domain/update_service.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

namespace corvanta {

class PreferencesStore;

// The update service over HTTP(S): GETs of the manifest and of its signature beside it
// ("<manifest path>.sig"), checked against the installation's public keys; a streamed GET of the
// installer, bounded by the signed length, into a file of its own in the user's private staging
// folder, checked against the signed digest before it is kept and again right before it starts.
// The highest version a verified manifest has named is kept in the user's preferences: an older
// manifest, signed or not, is refused from then on.
class HttpUpdateService final : public UpdateService {
public:
    struct Options {
        QString manifestUrl;    // the installation's [update] manifest_url
        QString publicKeys;     // the installation's [update] public_keys
        QString currentVersion; // the version this program was built as
        QString stagingFolder;  // the user's own folder for downloaded installers
        std::shared_ptr<PreferencesStore> preferences;
        // A transfer with no byte for this long fails.
        std::chrono::milliseconds transferTimeout = std::chrono::seconds(60);
        // Starts the checked installer; empty: a detached process (tests record the call instead).
        std::function<void(const QString& program, const QStringList& arguments)> launch;
    };

    // The preference that holds the highest verified version.
    static constexpr auto highestVersionKey = "update_highest_version";

    explicit HttpUpdateService(Options options);

    [[nodiscard]] QString currentVersion() const override { return m_options.currentVersion; }
    [[nodiscard]] QCoro::Task<UpdateCheckResult> check() override;
    [[nodiscard]] QCoro::Task<QString> downloadInstaller(UpdateCheckResult result, Progress onProgress) override;
    [[nodiscard]] QCoro::Task<> startInstaller(UpdateCheckResult result, QString installerPath) override;

    // Where a download of `version` ends up; throws FormatError for a version that is not plain.
    [[nodiscard]] static QString installerPath(const QString& stagingFolder, const QString& version);
    // Where the manifest's signature is published: its path with ".sig" added, the query kept.
    [[nodiscard]] static QUrl signatureUrl(const QUrl& manifestUrl);

private:
    Options m_options;
};

} // namespace corvanta
