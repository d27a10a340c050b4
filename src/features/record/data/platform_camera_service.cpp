#include "features/record/data/platform_camera_service.h"

#include "core/errors/app_error.h"
#include "core/logging/app_logger.h"
#include "features/record/data/mp4_inspection.h"
#include "features/record/data/platform_camera_support.h"
#include "features/record/domain/camera_preview.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QCamera>
#include <QCoroFuture>
#include <QDir>
#include <QElapsedTimer>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QPromise>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>

namespace corvanta {

// One camera object: the camera, its capture session, recorder and preview.
class PlatformCamera final : public QObject {
    Q_OBJECT
public:
    PlatformCamera(const QCameraDevice& device, const CameraConfiguration& configuration)
        : device(device), configuration(configuration), session(new QMediaCaptureSession(this)),
          camera(new QCamera(device, this)), recorder(new QMediaRecorder(this)), preview(new CameraPreview(this)) {
        session->setCamera(camera);
        session->setVideoSink(preview->videoSink());
        session->setRecorder(recorder);
        if (configuration.audioEnabled) {
            // The platform's default input; when it has none the failure shows at capture time.
            audio = new QAudioInput(QMediaDevices::defaultAudioInput(), this);
            session->setAudioInput(audio);
        }
        connect(recorder, &QMediaRecorder::errorOccurred, this, [this](QMediaRecorder::Error, const QString& text) {
            if (recorderError.isEmpty()) recorderError = text.isEmpty() ? QStringLiteral("recorder error") : text;
        });
    }

    ~PlatformCamera() override {
        // Recorder first, then the session that links everything, then the camera.
        delete recorder;
        delete session;
        delete audio;
        delete camera;
    }

    QCameraDevice device;
    CameraConfiguration configuration;
    QMediaCaptureSession* session;
    QCamera* camera;
    QMediaRecorder* recorder;
    QAudioInput* audio = nullptr;
    CameraPreview* preview;

    bool capturing = false;
    // The recorder stopped answering, or a capture failed: Qt 6.4 can then deadlock while
    // destroying the capture session, so the object is stopped and set aside instead.
    bool broken = false;
    QString recorderError;
    QString capturePath;
    QElapsedTimer captureClock;

Q_SIGNALS:
    // Emitted when the object is being closed; pending waits on it give up.
    void closing();
};

namespace {

// One bounded wait on the platform: finished by a signal handler, failed by another, by the time
// limit, or by the camera object being closed. Lives on the waiting coroutine's frame; its
// connections die with it.
class PlatformWait final {
public:
    PlatformWait(std::chrono::milliseconds limit, CameraError onTimeout) {
        m_promise.start();
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, &m_context,
                         [this, onTimeout] { fail(std::make_exception_ptr(onTimeout)); });
        m_timer.start(limit);
    }
    PlatformWait(const PlatformWait&) = delete;
    PlatformWait& operator=(const PlatformWait&) = delete;

    void succeed() {
        if (m_done) return;
        m_done = true;
        m_timer.stop();
        m_promise.finish();
    }
    void fail(std::exception_ptr error) {
        if (m_done) return;
        m_done = true;
        m_timer.stop();
        m_promise.setException(std::move(error));
        m_promise.finish();
    }
    void failWhenClosed(PlatformCamera* camera) {
        QObject::connect(camera, &PlatformCamera::closing, &m_context, [this] {
            fail(std::make_exception_ptr(StateError(QStringLiteral("The camera was closed while it was busy."))));
        });
    }
    [[nodiscard]] QObject* context() { return &m_context; }
    [[nodiscard]] QFuture<void> future() { return m_promise.future(); }

    // Asks the recorder to stop; the wait succeeds once it reports that it has.
    [[nodiscard]] QFuture<void> stopRecorder(QMediaRecorder* recorder) {
        QObject::connect(recorder, &QMediaRecorder::recorderStateChanged, &m_context,
                         [this](QMediaRecorder::RecorderState state) {
                             if (state == QMediaRecorder::StoppedState) succeed();
                         });
        recorder->stop();
        if (recorder->recorderState() == QMediaRecorder::StoppedState) succeed();
        return future();
    }

private:
    QObject m_context;
    QTimer m_timer;
    QPromise<void> m_promise;
    bool m_done = false;
};

bool isStillListed(const QCameraDevice& device) {
    const auto inputs = QMediaDevices::videoInputs();
    return std::any_of(inputs.begin(), inputs.end(), [&](const QCameraDevice& d) { return d.id() == device.id(); });
}

std::vector<CameraFormatOption> formatOptions(const QCameraDevice& device) {
    std::vector<CameraFormatOption> options;
    for (const auto& format : device.videoFormats())
        options.push_back({format.resolution(), format.pixelFormat(), format.minFrameRate(), format.maxFrameRate()});
    return options;
}

CameraError timeout(const QString& what) { return CameraError(QStringLiteral("CameraTimeout"), what); }

// Camera objects whose destruction could hang the program live on here, stopped, until it ends.
void setAside(PlatformCamera* camera) {
    static std::vector<PlatformCamera*> setAsideCameras;
    camera->setParent(nullptr);
    setAsideCameras.emplace_back(camera);
}

} // namespace

PlatformCameraService::PlatformCameraService(Options options, std::shared_ptr<AppLogger> logger, QObject* parent)
    : CameraService(parent), m_options(std::move(options)), m_logger(std::move(logger)) {}

PlatformCameraService::~PlatformCameraService() {
    if (m_controller && m_controller->broken) {
        setAside(m_controller.data());
        return;
    }
    delete m_controller.data();
}

void PlatformCameraService::warn(const QString& message) const {
    if (m_logger) m_logger->warning(message);
}

QCoro::Task<std::vector<CameraDevice>> PlatformCameraService::discoverDevices() {
    m_cameras = QMediaDevices::videoInputs();
    std::vector<CameraDevice> devices;
    for (qsizetype i = 0; i < m_cameras.size(); ++i)
        devices.push_back({QString::number(i), cleanCameraName(m_cameras[i].description())});
    co_return devices;
}

QCoro::Task<> PlatformCameraService::initialize(QString deviceId, CameraConfiguration configuration) {
    bool isNumber = false;
    const int index = deviceId.toInt(&isNumber);
    if (!isNumber) throw FormatError(QStringLiteral("Invalid camera id: \"%1\"").arg(deviceId));
    if (index < 0 || index >= m_cameras.size()) throw StateError(QString::fromLatin1(deviceUnavailableMessage));
    if (m_controller) {
        auto closing = close(m_controller);
        co_await std::move(closing);
    }

    auto opening = openNew(m_cameras[index], configuration);
    co_await std::move(opening);
}

PlatformCamera* PlatformCameraService::createCamera(const QCameraDevice& device,
                                                   const CameraConfiguration& configuration) {
    auto* camera = new PlatformCamera(device, configuration);
    const auto formats = device.videoFormats();
    if (const auto choice = chooseCameraFormat(formatOptions(device), configuration.resolution, configuration.fps))
        camera->camera->setCameraFormat(formats[qsizetype(*choice)]);
    m_controller = camera;
    Q_EMIT controllerChanged();
    return camera;
}

QCoro::Task<> PlatformCameraService::openNew(QCameraDevice device, CameraConfiguration configuration) {
    // Qt 6.4 sometimes starts a camera whose picture never arrives: its video surface gives up
    // for good when the UI thread is busy at that moment (more often on a loaded machine), and
    // restarting the same object does not bring it back. A new camera object does; silence after
    // the last attempt is the camera's own.
    const int attempts = qMax(1, m_options.openAttempts);
    for (int attempt = 1;; ++attempt) {
        QPointer<PlatformCamera> camera = createCamera(device, configuration);
        auto opening = open(camera);
        try {
            co_await std::move(opening);
            co_return;
        } catch (const CameraError& error) {
            if (attempt >= attempts || error.code() != QLatin1String("CameraNoFrames") || !camera) throw;
        }
        warn(QStringLiteral("The camera sent no picture; opening it again."));
        camera->broken = true; // its pipeline is in a state Qt may not tear down cleanly
        auto closing = close(camera);
        co_await std::move(closing);
    }
}

QCoro::Task<> PlatformCameraService::open(QPointer<PlatformCamera> camera) {
    auto starting = startCamera(camera);
    co_await std::move(starting);
    auto firstFrame = waitForFirstFrame(camera);
    const QSize frameSize = co_await std::move(firstFrame);
    camera->preview->setPreviewSize(frameSize);
    camera->preview->setInitialized(true);
}

QCoro::Task<> PlatformCameraService::startCamera(QPointer<PlatformCamera> camera) {
    PlatformWait active(m_options.openTimeout, timeout(QStringLiteral("The camera did not open in time.")));
    active.failWhenClosed(camera);
    const QCameraDevice device = camera->device;
    connect(camera->camera, &QCamera::activeChanged, active.context(), [&active](bool on) {
        if (on) active.succeed();
    });
    connect(camera->camera, &QCamera::errorOccurred, active.context(),
            [&active, device](QCamera::Error, const QString& text) {
                active.fail(std::make_exception_ptr(cameraErrorFromPlatform(text, isStillListed(device))));
            });
    camera->camera->start();
    if (camera->camera->error() != QCamera::NoError) {
        active.fail(
            std::make_exception_ptr(cameraErrorFromPlatform(camera->camera->errorString(), isStillListed(device))));
    } else if (camera->camera->isActive()) {
        active.succeed();
    }
    QFuture<void> opened = active.future();
    co_await opened;
    if (!camera) throw StateError(QStringLiteral("The camera was closed while it was opening."));
}

QCoro::Task<QSize> PlatformCameraService::waitForFirstFrame(QPointer<PlatformCamera> camera) {
    // An active camera whose source never produces anything raises no error of its own.
    QSize frameSize;
    PlatformWait frame(m_options.firstFrameTimeout,
                       CameraError(QStringLiteral("CameraNoFrames"), QStringLiteral("The camera sent no picture.")));
    frame.failWhenClosed(camera);
    connect(camera->preview->videoSink(), &QVideoSink::videoFrameChanged, frame.context(),
            [&frame, &frameSize](const QVideoFrame& video) {
                if (!video.isValid()) return;
                frameSize = video.size();
                frame.succeed();
            });
    const QCameraDevice device = camera->device;
    connect(camera->camera, &QCamera::errorOccurred, frame.context(),
            [&frame, device](QCamera::Error, const QString& text) {
                frame.fail(std::make_exception_ptr(cameraErrorFromPlatform(text, isStillListed(device))));
            });
    QFuture<void> firstFrame = frame.future();
    co_await firstFrame;
    if (!camera) throw StateError(QStringLiteral("The camera was closed while it was opening."));
    co_return frameSize;
}

QCoro::Task<> PlatformCameraService::stopCamera(QPointer<PlatformCamera> camera) {
    if (!camera || !camera->camera->isActive()) co_return;
    PlatformWait inactive(m_options.openTimeout, timeout(QStringLiteral("The camera did not close in time.")));
    connect(camera->camera, &QCamera::activeChanged, inactive.context(), [&inactive](bool on) {
        if (!on) inactive.succeed();
    });
    camera->camera->stop();
    if (!camera->camera->isActive()) inactive.succeed();
    QFuture<void> closed = inactive.future();
    try {
        co_await closed;
    } catch (const std::exception& error) {
        warn(QStringLiteral("Closing the camera: %1").arg(QString::fromUtf8(error.what())));
    }
}

PlatformCamera* PlatformCameraService::requireController() const {
    if (!m_controller) throw StateError(QString::fromLatin1(notInitializedMessage));
    return m_controller.data();
}

CameraPreview* PlatformCameraService::controller() const { return m_controller ? m_controller->preview : nullptr; }

bool PlatformCameraService::isCapturing() const { return m_controller && m_controller->capturing; }

QCoro::Task<> PlatformCameraService::startVideoRecording() {
    QPointer<PlatformCamera> camera = requireController();
    if (!camera->preview->isInitialized()) throw StateError(QString::fromLatin1(notInitializedMessage));
    if (camera->capturing) throw StateError(QStringLiteral("A video recording is already running."));
    // Nothing is recorded until media time is written, so a fresh camera object can take over
    // from one whose capture never wrote anything without losing a frame of the parcel.
    const int attempts = qMax(1, m_options.openAttempts);
    for (int attempt = 1;; ++attempt) {
        auto starting = beginCapture(camera);
        try {
            co_await std::move(starting);
            co_return;
        } catch (const CameraError& error) {
            if (error.code() != QLatin1String("RecordingNothingWritten")) throw;
            if (attempt >= attempts) throw CameraError(QStringLiteral("RecordingFailed"), error.description());
        }
        warn(QStringLiteral("Video capture wrote nothing; reopening the camera and starting again."));
        if (!camera) throw StateError(QStringLiteral("The camera was closed while capture was starting."));
        const QCameraDevice device = camera->device;
        const CameraConfiguration configuration = camera->configuration;
        auto closing = close(camera);
        co_await std::move(closing);
        auto opening = openNew(device, configuration);
        co_await std::move(opening);
        camera = m_controller;
    }
}

QCoro::Task<> PlatformCameraService::beginCapture(QPointer<PlatformCamera> camera) {
    const QString folder = m_options.temporaryFolder.isEmpty() ? QDir::tempPath() : m_options.temporaryFolder;
    if (!QDir().mkpath(folder))
        throw FileSystemError(QStringLiteral("Cannot create the temporary folder %1").arg(folder), folder);
    const QString path = QDir(folder).filePath(
        QStringLiteral("capture-%1.mp4").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));

    QMediaFormat format(QMediaFormat::MPEG4);
    format.setVideoCodec(QMediaFormat::VideoCodec::H264);
    if (camera->audio) format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
    camera->recorder->setMediaFormat(format);
    camera->recorder->setOutputLocation(QUrl::fromLocalFile(path));
    camera->recorderError.clear();

    {
        PlatformWait started(m_options.recorderTimeout, timeout(QStringLiteral("Video capture did not start in time.")));
        started.failWhenClosed(camera);
        connect(camera->recorder, &QMediaRecorder::recorderStateChanged, started.context(),
                [&started](QMediaRecorder::RecorderState state) {
                    if (state == QMediaRecorder::RecordingState) started.succeed();
                });
        connect(camera->recorder, &QMediaRecorder::errorOccurred, started.context(),
                [&started](QMediaRecorder::Error, const QString& text) {
                    started.fail(std::make_exception_ptr(CameraError(QStringLiteral("RecordingFailed"), text)));
                });
        camera->recorder->record();
        if (camera->recorder->recorderState() == QMediaRecorder::RecordingState) started.succeed();
        QFuture<void> running = started.future();
        try {
            co_await running;
        } catch (const CameraError&) {
            if (camera) camera->broken = true;
            throw;
        }
    }
    if (!camera) throw StateError(QStringLiteral("The camera was closed while capture was starting."));
    camera->capturing = true;
    camera->capturePath = path;
    camera->captureClock.start();
    {
        // Qt 6.4 can enter the recording state with nothing reaching the file; that surfaces
        // only as an empty clip at the end. Starting counts only once media time is written.
        PlatformWait writing(m_options.recorderTimeout,
                             CameraError(QStringLiteral("RecordingNothingWritten"),
                                         QStringLiteral("Video capture started but wrote nothing.")));
        writing.failWhenClosed(camera);
        connect(camera->recorder, &QMediaRecorder::durationChanged, writing.context(), [&writing](qint64 duration) {
            if (duration > 0) writing.succeed();
        });
        connect(camera->recorder, &QMediaRecorder::errorOccurred, writing.context(),
                [&writing](QMediaRecorder::Error, const QString& text) {
                    writing.fail(std::make_exception_ptr(CameraError(QStringLiteral("RecordingFailed"), text)));
                });
        if (camera->recorder->duration() > 0) writing.succeed();
        QFuture<void> written = writing.future();
        try {
            co_await written;
        } catch (const CameraError&) {
            if (camera) {
                camera->broken = true;
                camera->capturing = false;
                camera->recorder->stop();
            }
            throw;
        }
    }
}

QCoro::Task<QString> PlatformCameraService::stopVideoRecording() {
    QPointer<PlatformCamera> camera = requireController();
    if (!camera->capturing) throw StateError(QStringLiteral("No video recording is running."));
    const double recordedSeconds = double(camera->captureClock.elapsed()) / 1000.0;
    QString path = camera->capturePath;

    if (camera->recorder->recorderState() != QMediaRecorder::StoppedState) {
        PlatformWait stopped(m_options.recorderTimeout,
                             timeout(QStringLiteral("Video capture did not stop in time; the file was kept at %1")
                                         .arg(path)));
        stopped.failWhenClosed(camera);
        QFuture<void> finished = stopped.stopRecorder(camera->recorder);
        try {
            co_await finished;
        } catch (const CameraError&) {
            if (camera) {
                camera->capturing = false;
                camera->broken = true;
            }
            throw;
        }
    }
    if (!camera) throw StateError(QStringLiteral("The camera was closed while capture was stopping."));
    camera->capturing = false;
    if (const auto actual = camera->recorder->actualLocation(); actual.isLocalFile()) path = actual.toLocalFile();
    if (!camera->recorderError.isEmpty()) {
        camera->broken = true;
        throw CameraError(QStringLiteral("RecordingFailed"),
                          QStringLiteral("Video capture failed (%1); the file was kept at %2")
                              .arg(camera->recorderError, path));
    }
    auto check = ensureUsableRecording(path, recordedSeconds);
    try {
        co_await std::move(check);
    } catch (const CameraError&) {
        if (camera) camera->broken = true;
        throw;
    }
    co_return path;
}

QCoro::Task<> PlatformCameraService::close(QPointer<PlatformCamera> camera) {
    if (!camera) co_return;
    Q_EMIT camera->closing();
    if (m_controller == camera) {
        m_controller = nullptr;
        Q_EMIT controllerChanged();
    }
    camera->preview->setInitialized(false);

    if (camera->capturing && !camera->broken) {
        camera->capturing = false;
        PlatformWait stopped(m_options.recorderTimeout, timeout(QStringLiteral("Video capture did not stop in time.")));
        QFuture<void> finished = stopped.stopRecorder(camera->recorder);
        try {
            co_await finished;
        } catch (const std::exception& error) {
            if (camera) camera->broken = true;
            warn(QStringLiteral("Closing the camera: %1").arg(QString::fromUtf8(error.what())));
        }
    }
    auto stopping = stopCamera(camera);
    co_await std::move(stopping);
    if (!camera) co_return;
    if (camera->broken) {
        warn(QStringLiteral("The camera object is set aside undestroyed after a failed capture."));
        setAside(camera.data());
        co_return;
    }
    delete camera.data();
}

QCoro::Task<> PlatformCameraService::dispose() {
    if (!m_controller) co_return;
    auto closing = close(m_controller);
    co_await std::move(closing);
}

} // namespace corvanta

#include "platform_camera_service.moc"
