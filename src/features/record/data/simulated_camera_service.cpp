#include "features/record/data/simulated_camera_service.h"

#include "core/async/process_runner.h"
#include "core/errors/app_error.h"
#include "core/platform/app_folders.h"
#include "core/platform/installation_config.h"
#include "features/record/data/mp4_inspection.h"
#include "features/record/domain/camera_preview.h"

#include <QCoroProcess>
#include <QCoroTimer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QTimer>
#include <QUuid>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <cstring>

namespace corvanta {

using namespace std::chrono_literals;

namespace {

constexpr int maximumPreviewWidth = 640;

QImage drawPreviewImage(QSize size, qint64 elapsedMs, const QString& name) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0x1d, 0x26, 0x33));
    QPainter painter(&image);
    // A bar sweeping across once every three seconds makes movement obvious.
    const int barWidth = qMax(8, size.width() / 10);
    const int x = int((elapsedMs % 3000) * (size.width() + barWidth) / 3000) - barWidth;
    painter.fillRect(QRect(x, 0, barWidth, size.height()), QColor(0x15, 0x5e, 0xef));
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(qMax(10, size.height() / 8));
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss")));
    font.setPixelSize(qMax(8, size.height() / 16));
    painter.setFont(font);
    painter.drawText(image.rect().adjusted(8, 8, -8, -8), Qt::AlignLeft | Qt::AlignTop, name);
    return image;
}

QVideoFrame toVideoFrame(const QImage& image) {
    QVideoFrameFormat format(image.size(), QVideoFrameFormat::pixelFormatFromImageFormat(image.format()));
    QVideoFrame frame(format);
    if (!frame.map(QVideoFrame::WriteOnly)) return {};
    const int rowBytes = qMin<int>(int(image.bytesPerLine()), frame.bytesPerLine(0));
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0), image.constScanLine(y), size_t(rowBytes));
    frame.unmap();
    return frame;
}

QString tail(const QByteArray& output) {
    return QString::fromLocal8Bit(output.right(600)).trimmed();
}

} // namespace

struct SimulatedCameraService::Camera {
    QString name;
    CameraConfiguration configuration;
    std::unique_ptr<CameraPreview> preview = std::make_unique<CameraPreview>();
    std::unique_ptr<QTimer> ticker;
    QElapsedTimer clock;
};

struct SimulatedCameraService::Capture {
    std::unique_ptr<QProcess> process = makeWorkerProcess();
    QString path;
    QElapsedTimer clock;
};

SimulatedCameraService::SimulatedCameraService(Options options, QObject* parent)
    : CameraService(parent), m_options(std::move(options)) {}

SimulatedCameraService::~SimulatedCameraService() {
    // A capture still running at this point is abandoned; never leave ffmpeg behind.
    if (m_capture && m_capture->process->state() != QProcess::NotRunning) {
        m_capture->process->kill();
        m_capture->process->waitForFinished(2000);
    }
}

SimulatedCameraService::Options SimulatedCameraService::optionsFrom(const InstallationConfig& config,
                                                                    const AppFolders& folders) {
    Options options;
    options.temporaryFolder = folders.temporary;
    const QString devices = config.simulatedCameraDevices.trimmed();
    if (devices.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) {
        options.deviceNames.clear();
    } else if (!devices.isEmpty()) {
        options.deviceNames = devices.split(QLatin1Char('|'));
    }
    for (const auto& pair : config.simulatedCameraOpenFailure.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const auto separator = pair.indexOf(QLatin1Char(':'));
        if (separator <= 0) continue;
        options.openFailures[pair.left(separator).trimmed()] = pair.mid(separator + 1).trimmed();
    }
    return options;
}

QSize SimulatedCameraService::frameSizeFor(CameraResolution resolution) {
    if (const auto nominal = nominalFrameSize(resolution)) {
        // Nothing above Full HD: the simulated device's largest picture.
        if (nominal->width <= 1920) return {nominal->width, nominal->height};
    }
    return {1920, 1080};
}

QCoro::Task<std::vector<CameraDevice>> SimulatedCameraService::discoverDevices() {
    m_discovered = m_options.deviceNames;
    std::vector<CameraDevice> devices;
    for (qsizetype i = 0; i < m_discovered.size(); ++i) {
        const QString name = m_discovered[i].trimmed();
        devices.push_back({QString::number(i), name.isEmpty() ? QStringLiteral("Camera") : name});
    }
    co_return devices;
}

QCoro::Task<> SimulatedCameraService::initialize(QString deviceId, CameraConfiguration configuration) {
    bool isNumber = false;
    const int index = deviceId.toInt(&isNumber);
    if (!isNumber) throw FormatError(QStringLiteral("Invalid camera id: \"%1\"").arg(deviceId));
    if (index < 0 || index >= m_discovered.size()) throw StateError(QString::fromLatin1(deviceUnavailableMessage));
    if (m_camera || m_capture) {
        auto closing = dispose();
        co_await std::move(closing);
    }

    auto camera = std::make_unique<Camera>();
    camera->name = m_discovered[index];
    camera->configuration = configuration;
    const QSize size = frameSizeFor(configuration.resolution);
    m_camera = std::move(camera);
    Q_EMIT controllerChanged();
    Camera* opening = m_camera.get();

    QTimer delay;
    delay.setSingleShot(true);
    delay.start(m_options.openDelay);
    co_await delay;
    if (m_camera.get() != opening) throw StateError(QStringLiteral("The camera was closed while it was opening."));

    if (const auto failure = m_options.openFailures.find(deviceId); failure != m_options.openFailures.end())
        throw CameraError(failure->second, QString::fromLatin1(refusedDescription));

    const QSize previewSize = size.width() > maximumPreviewWidth
                                  ? QSize(maximumPreviewWidth, maximumPreviewWidth * size.height() / size.width())
                                  : size;
    opening->ticker = std::make_unique<QTimer>();
    opening->clock.start();
    auto* preview = opening->preview.get();
    const QString name = opening->name;
    QObject::connect(opening->ticker.get(), &QTimer::timeout, preview, [preview, opening, previewSize, name] {
        preview->videoSink()->setVideoFrame(toVideoFrame(drawPreviewImage(previewSize, opening->clock.elapsed(), name)));
    });
    opening->ticker->start(1000 / qMax(1, m_options.previewFramesPerSecond));
    preview->setPreviewSize(size);
    preview->setInitialized(true);
}

CameraPreview* SimulatedCameraService::controller() const { return m_camera ? m_camera->preview.get() : nullptr; }

QCoro::Task<> SimulatedCameraService::startVideoRecording() {
    if (!m_camera || !m_camera->preview->isInitialized()) throw StateError(QString::fromLatin1(notInitializedMessage));
    if (m_capture) throw StateError(QStringLiteral("A video recording is already running."));

    const QString folder = m_options.temporaryFolder.isEmpty() ? QDir::tempPath() : m_options.temporaryFolder;
    if (!QDir().mkpath(folder))
        throw FileSystemError(QStringLiteral("Cannot create the temporary folder %1").arg(folder), folder);
    auto capture = std::make_unique<Capture>();
    capture->path = QDir(folder).filePath(
        QStringLiteral("capture-%1.mp4").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));

    const auto& configuration = m_camera->configuration;
    const QSize size = frameSizeFor(configuration.resolution);
    const int fps = qBound(1, configuration.fps, 120);
    QStringList arguments{QStringLiteral("-hide_banner"), QStringLiteral("-nostats"), QStringLiteral("-loglevel"),
                          QStringLiteral("error"), QStringLiteral("-re"), QStringLiteral("-f"),
                          QStringLiteral("lavfi"), QStringLiteral("-i"),
                          QStringLiteral("testsrc2=size=%1x%2:rate=%3").arg(size.width()).arg(size.height()).arg(fps)};
    if (configuration.audioEnabled) {
        arguments << QStringLiteral("-re") << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                  << QStringLiteral("sine=frequency=440:sample_rate=48000");
    }
    arguments << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
              << QStringLiteral("ultrafast") << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p")
              << QStringLiteral("-g") << QString::number(fps * 2);
    if (configuration.audioEnabled)
        arguments << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a") << QStringLiteral("96k");
    arguments << QStringLiteral("-f") << QStringLiteral("mp4") << QStringLiteral("-y") << capture->path;

    capture->process->setProgram(m_options.ffmpegProgram);
    capture->process->setArguments(arguments);
    capture->process->setProcessChannelMode(QProcess::SeparateChannels);
    // Not QCoro's start(): it waits out its whole time-out when the program cannot start at all.
    // A failed start shows below as a process that is not running.
    capture->process->start();
    // The clip's clock starts when ffmpeg writes its file, not when the process was launched.
    for (int waited = 0; waited < 5000 && !QFileInfo::exists(capture->path); waited += 10) {
        if (capture->process->state() == QProcess::NotRunning) break;
        QTimer tick;
        tick.setSingleShot(true);
        tick.start(10);
        co_await tick;
    }
    if (capture->process->error() == QProcess::FailedToStart) {
        throw ProcessError(m_options.ffmpegProgram, arguments,
                           QStringLiteral("Cannot start ffmpeg: %1").arg(capture->process->errorString()));
    }
    if (capture->process->state() == QProcess::NotRunning) {
        throw CameraError(QStringLiteral("RecordingFailed"),
                          QStringLiteral("The simulated capture ended at once: %1")
                              .arg(tail(capture->process->readAllStandardError())));
    }
    capture->clock.start();
    m_capture = std::move(capture);
}

QCoro::Task<QString> SimulatedCameraService::stopVideoRecording() {
    if (!m_camera) throw StateError(QString::fromLatin1(notInitializedMessage));
    if (!m_capture) throw StateError(QStringLiteral("No video recording is running."));
    auto finishing = finishCapture(std::move(m_capture));
    co_return co_await std::move(finishing);
}

QCoro::Task<QString> SimulatedCameraService::finishCapture(std::unique_ptr<Capture> capture) {
    const double recordedSeconds = double(capture->clock.elapsed()) / 1000.0;
    QProcess* process = capture->process.get();
    if (process->state() != QProcess::NotRunning) {
        // "q" asks ffmpeg to finish the file (index included) and exit.
        process->write("q");
        const bool finished = co_await qCoro(process).waitForFinished(m_options.stopTimeout);
        if (!finished) {
            process->kill();
            co_await qCoro(process).waitForFinished(2s);
            throw CameraError(QStringLiteral("RecordingFailed"),
                              QStringLiteral("The simulated capture did not stop in time; the file was kept at %1")
                                  .arg(capture->path));
        }
    }
    if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0) {
        throw CameraError(QStringLiteral("RecordingFailed"),
                          QStringLiteral("The simulated capture failed (%1); the file was kept at %2")
                              .arg(tail(process->readAllStandardError()), capture->path));
    }
    auto check = ensureUsableRecording(capture->path, recordedSeconds);
    co_await std::move(check);
    co_return capture->path;
}

void SimulatedCameraService::releaseCamera() {
    if (!m_camera) return;
    if (m_camera->ticker) m_camera->ticker->stop();
    m_camera->preview->setInitialized(false);
    m_camera.reset();
    Q_EMIT controllerChanged();
}

QCoro::Task<> SimulatedCameraService::dispose() {
    if (m_capture) {
        // Closed under a running capture: the clip is finished properly and left where it is.
        try {
            auto finishing = finishCapture(std::move(m_capture));
            (void)co_await std::move(finishing);
        } catch (const std::exception&) {
            // Nobody asked for this clip; its failure has no one to go to.
        }
    }
    releaseCamera();
}

} // namespace corvanta
