#pragma once

#include "features/library/domain/compression_queue.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace corvanta {

class RecordingRepository;
class SettingsController;
class VideoCompressionService;

// Works through one batch of recordings at a time, compressing them one after the other and
// writing each one's compression status to the database; publishes the job states by uuid.
class CompressionController final : public CompressionQueue {
    Q_OBJECT
public:
    // Called after each recording's rows changed, so that the library reloads.
    using RecordingsChanged = std::function<void()>;

    CompressionController(std::shared_ptr<RecordingRepository> repository,
                          std::shared_ptr<VideoCompressionService> service,
                          std::shared_ptr<SettingsController> settings, RecordingsChanged recordingsChanged = {});

    // Compresses `recordings` in the order given with the compression settings of this moment;
    // with `queueForUpload`, each compressed one joins the upload queue. Ignored while a batch runs
    // or for an empty list. A compression failure never stops the batch; a failing database write
    // ends it and is passed on.
    [[nodiscard]] QCoro::Task<> enqueue(std::vector<Recording> recordings, bool queueForUpload = false) override;
    // Kills the running compression; no further recording of the batch starts.
    void cancel() override;

    [[nodiscard]] bool running() const { return m_running; }
    [[nodiscard]] bool cancelRequested() const { return m_cancelRequested; }

    // What the library shows for a failed compression: the failure's message first (for ffmpeg,
    // its trimmed error output), then the command that was run.
    [[nodiscard]] static QString failureText(const std::exception_ptr& error);

private:
    [[nodiscard]] QCoro::Task<> runBatch(std::vector<Recording> recordings, bool queueForUpload);
    void setJob(const QString& uuid, CompressionJobState job);

    std::shared_ptr<RecordingRepository> m_repository;
    std::shared_ptr<VideoCompressionService> m_service;
    std::shared_ptr<SettingsController> m_settings;
    RecordingsChanged m_recordingsChanged;
    bool m_running = false;
    bool m_cancelRequested = false;
};

} // namespace corvanta
