/*
 * Produces a synthetic camera on a worker thread. run paces frames against captureClockNs at the
 * configured rate. For each frame it draws an I420 picture with a sweeping bar, a matching slice
 * of 16-bit tone, and every few frames a downscaled RGB preview, and passes them to m_handlers on
 * that thread. open waits the configured delay, refuses when openFailure is set, then starts the
 * thread. close and the destructor clear m_running and wait for the loop, with close waiting off
 * the calling thread. isMarked decides, for the same instant, both the brighter picture and the
 * sounding tone.
 */
#include "features/record/data/simulated_capture_source.h"

#include "core/async/run_on.h"
#include "core/errors/app_error.h"

#include <QCoroTimer>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <cmath>
#include <cstring>
#include <thread>

namespace corvanta {

namespace {

// Copies row by row, because the frame's stride may differ from the image's. A failed map yields
// an empty, invalid frame.
QVideoFrame toVideoFrame(const QImage& image) {
    QVideoFrame frame(QVideoFrameFormat(image.size(), QVideoFrameFormat::pixelFormatFromImageFormat(image.format())));
    if (!frame.map(QVideoFrame::WriteOnly)) return {};
    const int rowBytes = qMin<int>(int(image.bytesPerLine()), frame.bytesPerLine(0));
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0), image.constScanLine(y), size_t(rowBytes));
    frame.unmap();
    return frame;
}

// A bar sweeping across once every three seconds makes movement obvious.
QRect barAt(QSize size, qint64 sinceStartNs) {
    // The bar is a tenth of the width, at least 8, rounded down to even. For example, at width
    // 1280 it is 128 wide, and at 1500 ms its x is 1500·1408/3000 − 128 = 576.
    const int barWidth = qMax(8, size.width() / 10) & ~1;
    const qint64 ms = sinceStartNs / 1'000'000;
    const int x = int((ms % 3000) * (size.width() + barWidth) / 3000) - barWidth;
    // Clipping keeps the bar inside the picture, so drawI420 writes only within each row.
    return QRect(x, 0, barWidth, size.height()).intersected(QRect(QPoint(0, 0), size));
}

// Assumes `frame` was sized by i420Bytes(size). The luma plane comes first, and everything after
// it is chroma set to the neutral 128, which makes the picture grey.
void drawI420(QByteArray& frame, QSize size, qint64 sinceStartNs) {
    const bool marked = SimulatedCaptureSource::isMarked(sinceStartNs);
    const qsizetype lumaBytes = qsizetype(size.width()) * size.height();
    std::memset(frame.data(), marked ? 170 : 40, size_t(lumaBytes));
    std::memset(frame.data() + lumaBytes, 128, size_t(frame.size() - lumaBytes));
    const QRect bar = barAt(size, sinceStartNs);
    if (bar.isEmpty()) return;
    // Only luma gets the bar, so it shows as a lighter band without colour.
    for (int y = 0; y < size.height(); ++y)
        std::memset(frame.data() + qsizetype(y) * size.width() + bar.x(), marked ? 140 : 80, size_t(bar.width()));
}

QImage drawPreview(QSize size, qint64 sinceStartNs, const QString& name) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(SimulatedCaptureSource::isMarked(sinceStartNs) ? QColor(0x2e, 0x3b, 0x4e) : QColor(0x1d, 0x26, 0x33));
    QPainter painter(&image);
    painter.fillRect(barAt(size, sinceStartNs), QColor(0x15, 0x5e, 0xef));
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(qMax(10, size.height() / 8));
    painter.setFont(font);
    // The centred text is wall-clock time, not the frame's capture time.
    painter.drawText(image.rect(), Qt::AlignCenter, QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss")));
    font.setPixelSize(qMax(8, size.height() / 16));
    painter.setFont(font);
    painter.drawText(image.rect().adjusted(8, 8, -8, -8), Qt::AlignLeft | Qt::AlignTop, name);
    return image;
}

} // namespace

SimulatedCaptureSource::SimulatedCaptureSource(Options options, QObject* parent)
    : CaptureSource(parent), m_options(std::move(options)) {}

SimulatedCaptureSource::~SimulatedCaptureSource() { stopThread(); }

QCoro::Task<> SimulatedCaptureSource::open() {
    QPointer<SimulatedCaptureSource> self(this);
    if (m_options.openDelay.count() > 0) {
        QTimer delay;
        delay.setSingleShot(true);
        delay.start(m_options.openDelay);
        co_await delay;
    }
    // The source may have been destroyed during the delay, so `this` is touched only after this
    // check.
    if (!self) throw StateError(QStringLiteral("The camera was closed while it was opening."));
    if (!m_options.openFailure.isEmpty())
        throw CameraError(m_options.openFailure, QString::fromLatin1(refusedDescription));
    // Stops any earlier thread, so reopening never runs two loops.
    stopThread();
    m_running = true;
    // m_running is set before start, so the new loop does not exit at once.
    m_thread.reset(QThread::create([this] { run(); }));
    m_thread->setObjectName(QStringLiteral("simulated camera"));
    m_thread->start();
}

QCoro::Task<> SimulatedCaptureSource::close() {
    m_running = false;
    if (!m_thread) co_return;
    // The loop ends within a frame interval; the UI thread does not wait for it.
    std::shared_ptr<QThread> thread(m_thread.release());
    auto joining = runInBackground([thread] { thread->wait(); });
    co_await std::move(joining);
}

void SimulatedCaptureSource::stopThread() {
    m_running = false;
    // The loop sleeps one frame interval at most.
    if (m_thread) {
        m_thread->wait();
        m_thread.reset();
    }
}

void SimulatedCaptureSource::run() {
    const QSize size = m_options.size;
    const int fps = qBound(1, m_options.fps, 120);
    // For example, fps 30 with previewFps 15 previews every 2nd frame. A preview rate at or above
    // fps, or a rate of 0, previews every frame.
    const int previewEvery = qMax(1, fps / qMax(1, m_options.previewFps));
    // Wider sources are scaled down to previewWidth, keeping the aspect ratio; narrower ones are
    // previewed at full size.
    const QSize previewSize = size.width() > previewWidth
                                  ? QSize(previewWidth, previewWidth * size.height() / size.width())
                                  : size;
    const qint64 start = captureClockNs();
    qint64 samplesSent = 0;
    bool first = true;
    for (qint64 n = 0; m_running; ++n) {
        // Each due time is computed from n rather than added up, so rounding never accumulates. At
        // 30 fps, frame 3 is due 100 ms after start.
        qint64 due = start + n * captureClockNsPerSecond / fps;
        std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(due)));
        if (!m_running) break;
        // A camera that falls behind (a busy machine) drops the pictures it missed, as a real one
        // does: pictures stamped ever later than they are delivered would look like a camera that
        // stopped, and the capture's stall watchdog would cut the clip short.
        if (const qint64 late = captureClockNs() - due; late >= captureClockNsPerSecond / fps) {
            // With the clock in nanoseconds at 30 fps, a frame found 100 ms late moves n ahead by
            // 3, so its stamp lands near the present instead of lagging.
            n += late * fps / captureClockNsPerSecond;
            due = start + n * captureClockNsPerSecond / fps;
        }
        const qint64 since = due - start;

        CapturedFrame frame;
        frame.size = size;
        // The stamp is the due time, not the moment the frame is handed over.
        frame.capturedNs = due;
        frame.i420.resize(i420Bytes(size));
        drawI420(frame.i420, size, since);
        if (first) {
            first = false;
            // The queued call delivers firstFrame on this object's thread rather than the worker.
            QMetaObject::invokeMethod(this, [this, size] { Q_EMIT firstFrame(size); }, Qt::QueuedConnection);
        }
        // Handlers are called on the worker thread.
        if (m_handlers.frame) m_handlers.frame(frame);

        if (m_options.withSound && m_handlers.audio) {
            // The tone up to this frame's time, in the same steps as the picture.
            const qint64 until = since * captureAudioRate / captureClockNsPerSecond;
            if (until > samplesSent) {
                CapturedAudio audio;
                audio.capturedNs = start + samplesSent * captureClockNsPerSecond / captureAudioRate;
                // Each sample is one qint16, two bytes, in a single channel.
                audio.pcm.resize(qsizetype(until - samplesSent) * 2);
                auto* samples = reinterpret_cast<qint16*>(audio.pcm.data());
                for (qint64 s = samplesSent; s < until; ++s) {
                    // A sample sounds only where isMarked holds for its time, the same test that
                    // brightens the picture.
                    const bool sounding = isMarked(s * captureClockNsPerSecond / captureAudioRate);
                    samples[s - samplesSent] =
                        sounding ? qint16(9000 * std::sin(2 * M_PI * 880.0 * double(s) / captureAudioRate)) : 0;
                }
                samplesSent = until;
                m_handlers.audio(audio);
            }
        }
        // Previews go to frame numbers divisible by previewEvery. After a skip, n may jump past
        // such a number and that preview is not drawn.
        if (m_handlers.preview && n % previewEvery == 0)
            m_handlers.preview(toVideoFrame(drawPreview(previewSize, since, m_options.name)));
    }
}

} // namespace corvanta
