#pragma once

#include "features/updates/domain/update_check_result.h"

#include <QCoroTask>

#include <functional>

namespace corvanta {

// Checks whether a newer version has been published (in a manifest signed by a key the
// installation trusts), downloads its installer into the user's private folder, verified against
// the signed length and SHA-256, and starts it after checking it once more.
class UpdateService {
public:
    // (bytes received, total bytes; 0 when the server does not announce the length)
    using Progress = std::function<void(qint64 received, qint64 total)>;

    virtual ~UpdateService() = default;

    // The installed program's version.
    [[nodiscard]] virtual QString currentVersion() const = 0;
    [[nodiscard]] virtual QCoro::Task<UpdateCheckResult> check() = 0;
    // The full path of the verified installer.
    [[nodiscard]] virtual QCoro::Task<QString> downloadInstaller(UpdateCheckResult result, Progress onProgress) = 0;
    // Starts the installer that downloadInstaller gave for `result`, once it has been found
    // unchanged (the user's own file, the signed length and digest) right before the start.
    [[nodiscard]] virtual QCoro::Task<> startInstaller(UpdateCheckResult result, QString installerPath) = 0;
};

} // namespace corvanta
