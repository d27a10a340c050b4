/*
 * Runs one batch of recordings through VideoCompressionService, one after another, and publishes
 * each one's job state by uuid. enqueue guards against overlapping batches and resets m_running
 * even when the batch throws. runBatch writes "compressing" to the repository before each run,
 * then writes compressed, none or failed depending on the outcome. cancel sets m_cancelRequested,
 * which stops the loop before the next recording and tells a killed run apart from a real failure.
 */
#include "features/compression/domain/compression_controller.h"

#include "core/errors/app_error.h"
#include "features/compression/data/video_compression_service.h"
#include "features/library/domain/recording_repository.h"
#include "features/settings/domain/settings_controller.h"

#include <QPointer>

namespace corvanta {

CompressionController::CompressionController(std::shared_ptr<RecordingRepository> repository,
                                             std::shared_ptr<VideoCompressionService> service,
                                             std::shared_ptr<SettingsController> settings,
                                             RecordingsChanged recordingsChanged)
    : CompressionQueue(CompressionJobs{}), m_repository(std::move(repository)), m_service(std::move(service)),
      m_settings(std::move(settings)), m_recordingsChanged(std::move(recordingsChanged)) {}

// A ProcessError gives its message, then the command line on the next line. Any other exception
// goes to errorText.
QString CompressionController::failureText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ProcessError& failure) {
        return failure.message() + u'\n' + failure.commandLine();
    } catch (...) {
        return errorText(std::current_exception());
    }
}

// Works on a copy of the whole map and republishes it, replacing any earlier state for that uuid.
void CompressionController::setJob(const QString& uuid, CompressionJobState job) {
    auto jobs = state();
    jobs.insert(uuid, std::move(job));
    publish(std::move(jobs));
}

void CompressionController::cancel() {
    m_cancelRequested = true;
    m_service->cancel();
}

QCoro::Task<> CompressionController::enqueue(std::vector<Recording> recordings, bool queueForUpload) {
    // A second call while a batch runs returns at once and does not queue its recordings.
    if (m_running || recordings.empty()) co_return;
    m_running = true;
    m_cancelRequested = false;
    QPointer<CompressionController> self(this);
    std::exception_ptr failure;
    try {
        auto batch = runBatch(std::move(recordings), queueForUpload);
        co_await std::move(batch);
    } catch (...) {
        failure = std::current_exception();
    }
    // After destruction, the member must not be touched, and the self check prevents that. The
    // failure is still passed on after m_running is reset.
    if (self) m_running = false;
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> CompressionController::runBatch(std::vector<Recording> recordings, bool queueForUpload) {
    // The batch keeps its collaborators and settings to the end, whatever changes meanwhile.
    QPointer<CompressionController> self(this);
    const auto repository = m_repository;
    const auto service = m_service;
    const auto recordingsChanged = m_recordingsChanged;
    const CompressionSettings settings = m_settings->state().compressionSettings;

    for (const auto& recording : recordings) {
        // A cancel is noticed here, before the next recording's database write, so none of the
        // later recordings is touched.
        if (!self || m_cancelRequested) co_return;
        const QString uuid = recording.uuid;
        setJob(uuid, {.status = CompressionStatus::compressing, .progress = 0.0});
        // Writing "compressing" before ffmpeg starts is what lets settleInterrupted find this row
        // if the program is killed mid-run.
        auto markCompressing = repository->updateCompression(CompressionStatus::compressing, uuid);
        co_await std::move(markCompressing);
        if (!self) co_return;

        std::optional<CompressionResult> result;
        std::exception_ptr failure;
        VideoCompressionService::ProgressHandler onProgress =
            [self, uuid](double fraction, std::optional<std::chrono::milliseconds> remaining) {
                if (self)
                    self->setJob(uuid, {.status = CompressionStatus::compressing,
                                        .progress = fraction,
                                        .remaining = remaining});
            };
        try {
            auto compression = service->compress(recording, settings, std::move(onProgress));
            result = co_await std::move(compression);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) co_return;

        if (result) {
            // A copy that saved nothing leaves the row at "none" with no path or size stored. It
            // still counts as a result for the upload queue below.
            const auto status = result->keptOriginal ? CompressionStatus::none : CompressionStatus::compressed;
            auto markEnded = result->keptOriginal
                                 ? repository->updateCompression(status, uuid)
                                 : repository->updateCompression(status, uuid, result->outputPath, result->size);
            co_await std::move(markEnded);
            if (!self) co_return;
            setJob(uuid, {.status = status,
                          .progress = 1.0,
                          .originalSize = result->originalSize,
                          .compressedSize = result->size,
                          .keptOriginal = result->keptOriginal});
            if (queueForUpload) {
                auto queue = repository->updateSyncStatus(QStringList{uuid}, SyncStatus::pending);
                co_await std::move(queue);
                if (!self) co_return;
            }
        } else {
            // A killed run fails like any other; the flag tells the cancel apart.
            const bool cancelled = m_cancelRequested;
            const auto status = cancelled ? CompressionStatus::none : CompressionStatus::failed;
            auto markEnded = repository->updateCompression(status, uuid);
            co_await std::move(markEnded);
            if (!self) co_return;
            CompressionJobState ended{.status = status, .progress = 0.0};
            if (!cancelled) ended.error = failureText(failure);
            setJob(uuid, std::move(ended));
        }
        // Called after each recording, success or failure, so the library reloads one row's change
        // at a time.
        if (recordingsChanged) recordingsChanged();
    }
}

} // namespace corvanta
