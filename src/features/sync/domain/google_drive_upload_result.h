#pragma once

#include <QString>

namespace corvanta {

// What an upload to Drive gives back. `shareUrl` is always the same text as `driveUrl`.
struct GoogleDriveUploadResult {
    QString fileId;
    QString driveUrl;
    QString shareUrl;

    bool operator==(const GoogleDriveUploadResult&) const = default;
};

} // namespace corvanta
