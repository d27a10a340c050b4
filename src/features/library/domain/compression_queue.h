#pragma once

#include "core/model/state_controller.h"
#include "features/library/domain/recording.h"

#include <QCoroTask>
#include <QMap>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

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

// What the library asks of the compression queue: the job states, a batch, a stop.
class CompressionQueue : public StateController<CompressionJobs> {
public:
    using StateController::StateController;

    // Compresses `recordings` in the order given; with `queueForUpload`, each compressed one joins
    // the upload queue.
    [[nodiscard]] virtual QCoro::Task<> enqueue(std::vector<Recording> recordings, bool queueForUpload = false) = 0;
    // Kills the running compression; no further recording of the batch starts.
    virtual void cancel() = 0;
};

} // namespace corvanta
