#pragma once

#include "features/updates/domain/update_check_result.h"

#include <QCoroTask>

#include <functional>

namespace corvanta {

// Checks whether a newer version has been published and downloads its installer, verified
// against the published SHA-256. Never starts the installer.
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
};

} // namespace corvanta
