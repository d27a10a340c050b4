/*
 * Connects one capture source to the preview and, while recording, to a LiveRecorder. Source
 * callbacks arrive on capture threads and reach a shared CaptureRoute only through weak pointers,
 * so late callbacks do nothing once the feed and its route are gone. The route's mutex guards the
 * recorder, the latest frame and the preview sink, and preview pictures are queued to the sink's
 * thread one at a time. open waits for the first frame; startRecording attaches the recorder to
 * the route before its encoder starts, stopRecording detaches it before finishing, and close tears
 * everything down once.
 */
#include "features/record/data/camera_feed.h"

#include "core/errors/app_error.h"
#include "core/logging/app_logger.h"
#include "features/record/capture/capture_source.h"
#include "features/record/domain/camera_preview.h"

#include <QCoroFuture>
#include <QPromise>
#include <QTimer>
#include <QVideoSink>

#include <atomic>
#include <mutex>

namespace corvanta {

// Where the source threads hand their frames: the recorder while one runs, and the preview, at
// most one picture in flight to the UI thread so a busy UI thread skips pictures instead of
// piling them up.
struct CaptureRoute {
    // Guards recorder, latest and sink; previewPending is atomic so the UI thread can clear it
    // without taking the lock.
    std::mutex mutex;
    LiveRecorder* recorder = nullptr;
    CapturedFrame latest;
    QPointer<QVideoSink> sink;
    std::atomic<bool> previewPending{false};

    void frame(const CapturedFrame& frame) {
        std::lock_guard lock(mutex);
        // Every frame is kept, so a recording that starts later can begin with the current picture
        // (see startRecording).
        latest = frame;
        // pushFrame runs under the lock, so setRecorder(nullptr) returns only after any push in
        // progress has ended.
        if (recorder) recorder->pushFrame(frame);
    }
    CapturedFrame latestFrame() {
        std::lock_guard lock(mutex);
        return latest;
    }
    void audio(const CapturedAudio& audio) {
        std::lock_guard lock(mutex);
        if (recorder) recorder->pushAudio(audio);
    }
    void setRecorder(LiveRecorder* value) {
        std::lock_guard lock(mutex);
        recorder = value;
    }
};

namespace {

// The sink pointer is read under the lock because the destructor clears it from another thread.
void routePreview(const std::shared_ptr<CaptureRoute>& route, const QVideoFrame& frame) {
    QVideoSink* sink = nullptr;
    {
        std::lock_guard lock(route->mutex);
        sink = route->sink.data();
    }
    // exchange(true) both tests and claims the slot: while one picture is queued and not yet
    // shown, later pictures are dropped here.
    if (!sink || route->previewPending.exchange(true)) return;
    std::weak_ptr<CaptureRoute> weak = route;
    // Queued on the sink's thread with the sink as context, so the call does not run if the sink
    // is destroyed first. The flag is cleared before setVideoFrame, so the next picture can be
    // queued as soon as this one is handed over.
    QMetaObject::invokeMethod(
        sink,
        [sink, frame, weak] {
            if (auto alive = weak.lock()) alive->previewPending.store(false);
            sink->setVideoFrame(frame);
        },
        Qt::QueuedConnection);
}

} // namespace

CameraFeed::CameraFeed(std::unique_ptr<CaptureSource> camera, MicrophoneFactory microphone,
                       std::shared_ptr<AppLogger> logger, QObject* parent)
    : QObject(parent), m_camera(std::move(camera)), m_microphoneFactory(std::move(microphone)),
      m_logger(std::move(logger)), m_route(std::make_shared<CaptureRoute>()), m_preview(new CameraPreview(this)) {
    m_route->sink = m_preview->videoSink();
    // The handlers hold only weak pointers, so a source still delivering after the feed is gone
    // can neither keep the route alive nor push into it.
    std::weak_ptr<CaptureRoute> weak = m_route;
    CaptureSource::Handlers handlers;
    handlers.frame = [weak](const CapturedFrame& frame) {
        if (auto route = weak.lock()) route->frame(frame);
    };
    handlers.preview = [weak](const QVideoFrame& frame) {
        if (auto route = weak.lock()) routePreview(route, frame);
    };
    handlers.audio = [weak](const CapturedAudio& audio) {
        if (auto route = weak.lock()) route->audio(audio);
    };
    m_camera->setHandlers(handlers);
    // A camera failure during a recording is reported as an interruption of that recording;
    // otherwise it is reported as cameraFailed with the source's code.
    connect(m_camera.get(), &CaptureSource::failed, this, [this](const QString& code, const QString& description) {
        if (m_logger) m_logger->error(QStringLiteral("The camera failed: %1").arg(description));
        if (m_recorder) {
            Q_EMIT recordingInterrupted(QStringLiteral("The camera failed: ") + description);
        } else {
            Q_EMIT cameraFailed(code, description);
        }
    });
}

CameraFeed::~CameraFeed() {
    // Detaching under the route's lock waits out any frame or audio push in progress, so none
    // reaches the recorder, which is destroyed with the members after this body.
    m_route->setRecorder(nullptr);
    {
        std::lock_guard lock(m_route->mutex);
        m_route->sink = nullptr;
    }
}

// The connections are made before the camera opens, so a first frame that arrives during open() is
// not missed; the timeout only starts once open() returns.
QCoro::Task<> CameraFeed::open(std::chrono::milliseconds firstFrameTimeout) {
    QPointer<CameraFeed> self(this);
    QSize frameSize;
    QPromise<void> seen;
    seen.start();
    bool done = false;
    // A local context owns the three connections, so they are cut when open returns and never
    // touch these stack variables afterwards.
    QObject context;
    QTimer limit;
    limit.setSingleShot(true);
    // Whichever comes first, the first frame, a failure or the timeout, decides the outcome; done
    // turns later calls into no-ops, since a QPromise can be finished only once.
    auto settle = [&](std::exception_ptr error) {
        if (done) return;
        done = true;
        limit.stop();
        if (error) seen.setException(error);
        seen.finish();
    };
    connect(m_camera.get(), &CaptureSource::firstFrame, &context, [&](QSize size) {
        frameSize = size;
        settle(nullptr);
    });
    connect(m_camera.get(), &CaptureSource::failed, &context, [&](const QString& code, const QString& description) {
        settle(std::make_exception_ptr(CameraError(code, description)));
    });
    connect(&limit, &QTimer::timeout, &context, [&] {
        settle(std::make_exception_ptr(
            CameraError(QStringLiteral("CameraNoFrames"), QStringLiteral("The camera sent no picture."))));
    });
    auto opening = m_camera->open();
    co_await std::move(opening);
    // self becomes null if the feed was deleted while suspended; no member may be touched after
    // that.
    if (!self) throw StateError(QStringLiteral("The camera was closed while it was opening."));
    limit.start(firstFrameTimeout);
    QFuture<void> first = seen.future();
    co_await first;
    if (!self) throw StateError(QStringLiteral("The camera was closed while it was opening."));
    m_preview->setPreviewSize(frameSize);
    m_preview->setInitialized(true);
}

QCoro::Task<> CameraFeed::startRecording(LiveRecorder::Settings settings) {
    if (m_recorder) throw StateError(QStringLiteral("A video recording is already running."));
    QPointer<CameraFeed> self(this);
    // Without a factory or without withSound, no microphone is opened and settings.withSound is
    // passed on unchanged.
    if (settings.withSound && m_microphoneFactory) {
        m_microphone = m_microphoneFactory();
        CaptureSource::Handlers handlers;
        std::weak_ptr<CaptureRoute> weak = m_route;
        handlers.audio = [weak](const CapturedAudio& audio) {
            if (auto route = weak.lock()) route->audio(audio);
        };
        m_microphone->setHandlers(handlers);
        try {
            auto opening = m_microphone->open();
            co_await std::move(opening);
        } catch (const std::exception& error) {
            // If the feed is gone the error is passed on; otherwise the recording goes ahead
            // without sound.
            if (!self) throw;
            m_microphone.reset();
            settings.withSound = false;
            const QString reason = errorText(error);
            if (m_logger) m_logger->warning(QStringLiteral("Recording without sound: ") + reason);
            Q_EMIT soundUnavailable(reason);
        }
    }
    if (!self) throw StateError(QStringLiteral("The camera was closed while capture was starting."));

    // The last picture seen is handed to the recorder as its starting picture.
    settings.latestFrame = m_route->latestFrame();
    auto recorder = std::make_unique<LiveRecorder>(std::move(settings), m_logger);
    connect(recorder.get(), &LiveRecorder::interrupted, this, &CameraFeed::recordingInterrupted);
    // Pictures and sound go to the recorder while its encoder starts: the clip has them from its
    // origin on, not from the moment ffmpeg is ready.
    const std::shared_ptr<CaptureRoute> route = m_route;
    // The route is used through a local copy, so it can still be detached after the await even if
    // the feed was deleted meanwhile.
    route->setRecorder(recorder.get());
    std::exception_ptr failure;
    try {
        auto starting = recorder->start();
        co_await std::move(starting);
    } catch (...) {
        failure = std::current_exception();
    }
    // On failure or deletion the recorder is detached before the local unique_ptr destroys it.
    if (failure || !self) route->setRecorder(nullptr);
    if (failure) {
        if (self) {
            auto closing = closeMicrophone();
            co_await std::move(closing);
        }
        std::rethrow_exception(failure);
    }
    if (!self) throw StateError(QStringLiteral("The camera was closed while capture was starting."));
    // m_recorder is set only after start succeeds, so isRecording stays false while the encoder
    // starts.
    m_recorder = std::move(recorder);
}

QCoro::Task<> CameraFeed::closeMicrophone() {
    if (!m_microphone) co_return;
    // Moved out first, so m_microphone is already empty across the await.
    auto microphone = std::move(m_microphone);
    auto closing = microphone->close();
    co_await std::move(closing);
}

QCoro::Task<QString> CameraFeed::stopRecording() {
    if (!m_recorder) throw StateError(QStringLiteral("No video recording is running."));
    // Detached first, so no frame or sound is pushed while the recorder finishes; the microphone
    // is closed before finish runs.
    m_route->setRecorder(nullptr);
    std::unique_ptr<LiveRecorder> recorder = std::move(m_recorder);
    auto closing = closeMicrophone();
    co_await std::move(closing);
    auto finishing = recorder->finish();
    co_return co_await std::move(finishing);
}

QCoro::Task<> CameraFeed::close() {
    // A second close returns at once, even while the first is still running.
    if (m_closed) co_return;
    m_closed = true;
    QPointer<CameraFeed> self(this);
    m_preview->setInitialized(false);
    // Errors from finishing are swallowed, so the microphone and the camera are still closed.
    if (m_recorder) {
        try {
            auto finishing = stopRecording();
            (void)co_await std::move(finishing);
        } catch (const std::exception&) {
            // Nobody asked for this clip; the capture stays in the temporary folder.
        }
    }
    if (!self) co_return;
    auto closingMicrophone = closeMicrophone();
    co_await std::move(closingMicrophone);
    if (!self) co_return;
    auto closing = m_camera->close();
    co_await std::move(closing);
}

} // namespace corvanta
