#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace corvanta {

// What a clip's metadata file says about it: the fields that identify the clip and prove its
// content. The file is the one RecordingStorage::metadataText writes.
struct RecordingMetadata {
    QString uuid;
    QString trackingNumber;
    std::optional<QString> orderNumber;
    QString recordedAt;
    QString fileName;
    qint64 fileSize = 0;
    QString sha256;
    QString station;
    bool isReturnedProduct = false;

    bool operator==(const RecordingMetadata&) const = default;
};

// Reads a metadata file's text. Throws FormatError when it is not a JSON object holding text
// under "uuid", "fileName" and "sha256" and a whole number under "fileSize"; the other fields
// are optional.
[[nodiscard]] RecordingMetadata parseRecordingMetadata(const QByteArray& text);

} // namespace corvanta
