#pragma once

#include "features/recordings/domain/recording.h"

#include <QMap>
#include <QString>

#include <chrono>
#include <optional>

namespace corvanta {

// One recording's place in the compression queue, as the library shows it.
struct CompressionJobState {
    CompressionStatus status = CompressionStatus::none; // as the recording's compression status
    double progress = 0.0;
    std::optional<std::chrono::milliseconds> remaining; // while compressing
    std::optional<QString> error;                       // for "failed"
    // Sizes of the last finished run, before and after; the copy is not kept when it is no
    // smaller (the status is then back to "none").
    std::optional<qint64> originalSize;
    std::optional<qint64> compressedSize;
    bool keptOriginal = false;

    bool operator==(const CompressionJobState&) const = default;
};

// Job states by recording uuid. Entries stay while the program runs, so the last outcome shows.
using CompressionJobs = QMap<QString, CompressionJobState>;

} // namespace corvanta
