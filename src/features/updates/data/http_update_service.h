#pragma once

#include "features/updates/domain/update_service.h"

#include <QString>

#include <chrono>

namespace corvanta {

// The update service over HTTP(S): GET of the manifest, a streamed GET of the installer into the
// temporary folder's "CorvantaUpdates", checked against the published digest before it is kept.
class HttpUpdateService final : public UpdateService {
public:
    struct Options {
        QString manifestUrl;     // the installation's [update] manifest_url
        QString currentVersion;  // the version this program was built as
        QString temporaryFolder; // the user's temporary folder
        // A transfer with no byte for this long fails.
        std::chrono::milliseconds transferTimeout = std::chrono::seconds(60);
    };

    explicit HttpUpdateService(Options options);

    [[nodiscard]] QString currentVersion() const override { return m_options.currentVersion; }
    [[nodiscard]] QCoro::Task<UpdateCheckResult> check() override;
    [[nodiscard]] QCoro::Task<QString> downloadInstaller(UpdateCheckResult result, Progress onProgress) override;

    // Where a download of `version` ends up.
    [[nodiscard]] static QString installerPath(const QString& temporaryFolder, const QString& version);

private:
    Options m_options;
};

} // namespace corvanta
