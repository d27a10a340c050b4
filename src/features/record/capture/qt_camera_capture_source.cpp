// Cameras and microphone on Windows: Qt's camera delivers frames to a video sink whose signal is
// taken directly on the media thread; sound comes from Qt's audio source on a thread of its own.
// Written for Windows and compiled only there.
#include <QtGlobal>
#ifdef Q_OS_WIN

#include "features/record/capture/capture_source.h"

#include "core/errors/app_error.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QCamera>
#include <QCameraDevice>
#include <QImage>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPointer>
#include <QThread>
#include <QVideoFrame>
#include <QVideoSink>

#include <atomic>
#include <cstring>

namespace corvanta {

namespace {

// Maps Qt pixel formats to the short names that listCameras reports and open matches against, so
// both sides must use this one function; formats without a short name fall back to Qt's own text.
QString formatName(QVideoFrameFormat::PixelFormat format) {
    switch (format) {
    case QVideoFrameFormat::Format_Jpeg: return QStringLiteral("MJPG");
    case QVideoFrameFormat::Format_YUV420P: return QStringLiteral("I420");
    case QVideoFrameFormat::Format_NV12: return QStringLiteral("NV12");
    case QVideoFrameFormat::Format_YUYV: return QStringLiteral("YUY2");
    case QVideoFrameFormat::Format_UYVY: return QStringLiteral("UYVY");
    default: return QVideoFrameFormat::pixelFormatToString(format);
    }
}

// Converts a mapped frame to tightly packed I420.
QByteArray toI420(QVideoFrame& frame) {
    // The frame must already be mapped for reading. The planes are laid back to back: Y takes w*h
    // bytes, then U and V take ceil(w/2)*ceil(h/2) bytes each. For w=5 and h=3, Y is 15 bytes and
    // cw is 3 with two chroma rows, so U starts at 15, V at 21, and the total is 27 bytes.
    const QSize size = frame.size();
    const int w = size.width();
    const int h = size.height();
    QByteArray out(i420Bytes(size), Qt::Uninitialized);
    auto* y = reinterpret_cast<uchar*>(out.data());
    uchar* u = y + qsizetype(w) * h;
    uchar* v = u + qsizetype((w + 1) / 2) * ((h + 1) / 2);
    const int cw = (w + 1) / 2;
    switch (frame.pixelFormat()) {
    case QVideoFrameFormat::Format_YUV420P:
        // Rows are copied one by one because a source row (bytesPerLine) can be wider than the
        // picture; only w bytes of each row are kept.
        for (int r = 0; r < h; ++r) std::memcpy(y + r * w, frame.bits(0) + r * frame.bytesPerLine(0), size_t(w));
        for (int r = 0; r < (h + 1) / 2; ++r) {
            std::memcpy(u + r * cw, frame.bits(1) + r * frame.bytesPerLine(1), size_t(cw));
            std::memcpy(v + r * cw, frame.bits(2) + r * frame.bytesPerLine(2), size_t(cw));
        }
        return out;
    case QVideoFrameFormat::Format_NV12:
        for (int r = 0; r < h; ++r) std::memcpy(y + r * w, frame.bits(0) + r * frame.bytesPerLine(0), size_t(w));
        for (int r = 0; r < (h + 1) / 2; ++r) {
            // NV12's second plane interleaves U and V for each pixel pair; taking the even and odd
            // bytes splits it into the two separate planes.
            const uchar* uv = frame.bits(1) + r * frame.bytesPerLine(1);
            for (int c = 0; c < cw; ++c) {
                u[r * cw + c] = uv[2 * c];
                v[r * cw + c] = uv[2 * c + 1];
            }
        }
        return out;
    case QVideoFrameFormat::Format_YUYV:
        // YUYV packs two pixels into four bytes: luma sits at every even byte and chroma at
        // offsets 1 and 3 of each 4-byte group. Chroma is taken only from even rows, so each odd
        // row's chroma is dropped.
        for (int r = 0; r < h; ++r) {
            const uchar* line = frame.bits(0) + r * frame.bytesPerLine(0);
            for (int c = 0; c < w; ++c) y[r * w + c] = line[2 * c];
            if (r % 2 == 0) {
                for (int c = 0; c < cw; ++c) {
                    u[(r / 2) * cw + c] = line[4 * c + 1];
                    v[(r / 2) * cw + c] = line[4 * c + 3];
                }
            }
        }
        return out;
    default: {
        // Anything else goes through an RGB picture: slower, but every format works.
        const QImage image = frame.toImage().convertToFormat(QImage::Format_RGB32);
        for (int r = 0; r < h; ++r) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(r));
            for (int c = 0; c < w; ++c) {
                const int R = qRed(line[c]), G = qGreen(line[c]), B = qBlue(line[c]);
                // Fixed-point weights scaled by 256, with +128 for rounding before the shift;
                // black (0,0,0) gives Y = 16 and U = V = 128. Chroma is taken from the top-left
                // pixel of each 2x2 block, not averaged.
                y[r * w + c] = uchar(((66 * R + 129 * G + 25 * B + 128) >> 8) + 16);
                if (r % 2 == 0 && c % 2 == 0) {
                    u[(r / 2) * cw + c / 2] = uchar(((-38 * R - 74 * G + 112 * B + 128) >> 8) + 128);
                    v[(r / 2) * cw + c / 2] = uchar(((112 * R - 94 * G - 18 * B + 128) >> 8) + 128);
                }
            }
        }
        return out;
    }
    }
}

// open picks a matching camera format and wires the sink to take() on the delivering thread;
// take() turns each frame into an I420 CapturedFrame for the frame handler, plus a preview every
// other frame.
class QtCameraSource final : public CaptureSource {
public:
    QtCameraSource(QCameraDevice device, CaptureFormat format, double fps)
        : m_device(std::move(device)), m_format(std::move(format)), m_fps(fps) {}
    // m_closed is atomic because take() reads it on the delivering thread; setting it here makes
    // frames still arriving during destruction return early.
    ~QtCameraSource() override { m_closed = true; }

    QCoro::Task<> open() override {
        m_camera = new QCamera(m_device, this);
        m_session = new QMediaCaptureSession(this);
        m_sink = new QVideoSink(this);
        // The first device format that matches size, pixel name and rate wins. The rate gets 0.5
        // of slack at both ends, so 30 fps fits a format whose range is 29.97 to 29.97. With no
        // match, the camera keeps the format it starts with.
        for (const auto& format : m_device.videoFormats()) {
            if (format.resolution() == m_format.size && formatName(format.pixelFormat()) == m_format.pixelFormat &&
                m_fps >= format.minFrameRate() - 0.5 && m_fps <= format.maxFrameRate() + 0.5) {
                m_camera->setCameraFormat(format);
                break;
            }
        }
        m_session->setCamera(m_camera);
        m_session->setVideoSink(m_sink);
        // Taken on the thread that delivers the frame: the UI thread is never waited for.
        connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) { take(frame); },
                Qt::DirectConnection);
        // Errors after close are not reported, so stopping the camera never shows up as a failure.
        connect(m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error, const QString& text) {
            if (!m_closed) Q_EMIT failed(QStringLiteral("CameraError"), text);
        });
        m_camera->start();
        // Only errors set synchronously by start() are caught here; later ones arrive through
        // errorOccurred as failed.
        if (m_camera->error() != QCamera::NoError)
            throw CameraError(QStringLiteral("CameraError"), m_camera->errorString());
        co_return;
    }

    // Does not wait for the camera to stop; setting m_closed first makes take() drop any frame
    // still in flight.
    QCoro::Task<> close() override {
        m_closed = true;
        if (m_camera) m_camera->stop();
        co_return;
    }

private:
    void take(QVideoFrame frame) {
        // The arrival time is read before mapping and conversion, so the conversion cost does not
        // shift the timestamp.
        if (m_closed || !frame.isValid()) return;
        const qint64 arrived = captureClockNs();
        if (!frame.map(QVideoFrame::ReadOnly)) return;
        CapturedFrame captured;
        captured.size = frame.size();
        captured.capturedNs = arrived;
        captured.i420 = toI420(frame);
        frame.unmap();
        // exchange lets only the first frame report; the signal is queued, so it is emitted on the
        // object's own thread rather than on the delivering thread.
        if (!m_seenFrame.exchange(true)) {
            const QSize size = captured.size;
            QMetaObject::invokeMethod(this, [this, size] { Q_EMIT firstFrame(size); }, Qt::QueuedConnection);
        }
        if (m_handlers.frame) m_handlers.frame(captured);
        // Every other picture, downscaled here, for the screen.
        if (m_handlers.preview && (m_previewCount++ % 2) == 0) {
            // Scaled to at most previewWidth wide and never enlarged; rows are copied byte for
            // byte into a BGRX frame, using the shorter of the two row widths.
            const QImage small = frame.toImage().scaledToWidth(qMin(previewWidth, captured.size.width()))
                                     .convertToFormat(QImage::Format_RGB32);
            QVideoFrame preview(QVideoFrameFormat(small.size(), QVideoFrameFormat::Format_BGRX8888));
            if (preview.map(QVideoFrame::WriteOnly)) {
                for (int r = 0; r < small.height(); ++r)
                    std::memcpy(preview.bits(0) + r * preview.bytesPerLine(0), small.constScanLine(r),
                                size_t(qMin<qsizetype>(small.bytesPerLine(), preview.bytesPerLine(0))));
                preview.unmap();
                m_handlers.preview(preview);
            }
        }
    }

    QCameraDevice m_device;
    CaptureFormat m_format;
    double m_fps;
    QCamera* m_camera = nullptr;
    QMediaCaptureSession* m_session = nullptr;
    QVideoSink* m_sink = nullptr;
    std::atomic<bool> m_closed{false};
    std::atomic<bool> m_seenFrame{false};
    // Used only in take(); frames 0, 2, 4 and so on get a preview.
    quint64 m_previewCount = 0;
};

// Reads the default microphone on a thread of its own.
class QtMicrophoneSource final : public CaptureSource {
public:
    // The destructor does the same teardown as close, so a microphone that was never closed still
    // has its thread quit.
    ~QtMicrophoneSource() override { stopThread(); }

    QCoro::Task<> open() override {
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull()) throw CameraError(QStringLiteral("NoMicrophone"), QStringLiteral("No microphone found."));
        QAudioFormat format;
        format.setSampleRate(captureAudioRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format))
            throw CameraError(QStringLiteral("NoMicrophone"), QStringLiteral("The microphone cannot give 48 kHz mono."));
        // The thread and the reader are created without a parent; stopThread arranges their
        // deletion.
        m_thread = new QThread();
        m_thread->start();
        auto* reader = new QObject();
        reader->moveToThread(m_thread);
        m_reader = reader;
        // Handlers are copied by value into the reader thread, so a setHandlers call after open
        // does not affect this capture.
        auto handlers = m_handlers;
        QMetaObject::invokeMethod(reader, [reader, device, format, handlers] {
            // Created inside the reader thread with reader as its parent, so it lives on that
            // thread and is deleted with reader. If start() returns null, the thread keeps running
            // with no input and nothing is reported.
            auto* source = new QAudioSource(device, format, reader);
            QIODevice* input = source->start();
            if (!input) return;
            QObject::connect(input, &QIODevice::readyRead, reader, [input, handlers] {
                CapturedAudio audio;
                audio.pcm = input->readAll();
                // The stamp marks the first sample of the read, not its end: bytes/2 gives the
                // count of 16-bit mono samples, whose duration is subtracted from now. At a rate
                // of 48000, a 960-byte read is 480 samples and moves the stamp back 10 ms.
                audio.capturedNs =
                    captureClockNs() - qint64(audio.pcm.size() / 2) * 1'000'000'000 / captureAudioRate;
                if (handlers.audio && !audio.pcm.isEmpty()) handlers.audio(audio);
            });
        });
        co_return;
    }

    QCoro::Task<> close() override {
        stopThread();
        co_return;
    }

private:
    // The exchanges make a second call a no-op. The finished connections are made before quit, so
    // the deletion is not missed; the function returns without waiting for the thread to end.
    void stopThread() {
        if (!m_thread) return;
        QThread* thread = std::exchange(m_thread, nullptr);
        QObject* reader = std::exchange(m_reader, nullptr);
        QObject::connect(thread, &QThread::finished, reader, &QObject::deleteLater);
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->quit();
    }

    QThread* m_thread = nullptr;
    QObject* m_reader = nullptr;
};

} // namespace

namespace platform_capture {

// Each entry's handle keeps a copy of the QCameraDevice that openCamera casts back, so any
// CaptureDevice passed to openCamera must come from this function.
QCoro::Task<std::vector<CaptureDevice>> listCameras() {
    std::vector<CaptureDevice> devices;
    for (const auto& device : QMediaDevices::videoInputs()) {
        CaptureDevice entry;
        entry.name = device.description();
        for (const auto& format : device.videoFormats())
            entry.formats.push_back({format.resolution(), formatName(format.pixelFormat()), format.minFrameRate(),
                                     format.maxFrameRate()});
        entry.handle = std::make_shared<QCameraDevice>(device);
        devices.push_back(std::move(entry));
    }
    co_return devices;
}

std::unique_ptr<CaptureSource> openCamera(const CaptureDevice& device, const CaptureFormat& format, double fps) {
    return std::make_unique<QtCameraSource>(*std::static_pointer_cast<QCameraDevice>(device.handle), format, fps);
}

// The device is chosen only in open, so each open reads whatever input is the default at that
// moment.
std::unique_ptr<CaptureSource> openMicrophone() { return std::make_unique<QtMicrophoneSource>(); }

} // namespace platform_capture

} // namespace corvanta

#endif
