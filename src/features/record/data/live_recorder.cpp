#include "features/record/data/live_recorder.h"

#include "core/async/fire_and_forget.h"
#include "core/async/process_runner.h"
#include "core/async/run_on.h"
#include "core/errors/app_error.h"
#include "core/logging/app_logger.h"
#include "core/platform/durable_files.h"
#include "features/record/data/mp4_inspection.h"
#include "features/record/data/video_overlay_service.h"
#include "features/record/domain/evidence_band_request.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QPointer>
#include <QProcess>
#include <QPromise>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>

namespace corvanta {

namespace {

QString tail(const QByteArray& output) { return QString::fromLocal8Bit(output.right(600)).trimmed(); }

QByteArray blackI420(QSize size) {
    QByteArray frame(i420Bytes(size), char(128));
    std::memset(frame.data(), 16, size_t(qsizetype(size.width()) * size.height()));
    return frame;
}

} // namespace

// The sound beside a capture: raw samples placed by their capture time relative to the clip's
// origin, so picture and sound line up however late the microphone started or whatever it dropped.
// Samples that come before the file is open are held until it is.
class CaptureSoundTrack final {
public:
    CaptureSoundTrack(QString path, qint64 originNs) : m_path(std::move(path)), m_origin(originNs) {}
    ~CaptureSoundTrack() { close(); }

    bool open() {
        std::lock_guard lock(m_mutex);
        m_file = std::fopen(QFile::encodeName(m_path).constData(), "wb");
        if (!m_file) return false;
        if (!m_pending.isEmpty()) std::fwrite(m_pending.constData(), 1, size_t(m_pending.size()), m_file);
        m_pending.clear();
        return true;
    }
    void setOrigin(qint64 ns) {
        std::lock_guard lock(m_mutex);
        if (m_origin == 0) m_origin = ns;
    }
    void add(const CapturedAudio& audio) {
        std::lock_guard lock(m_mutex);
        if (m_closed || m_origin == 0) return;
        const qint64 count = audio.pcm.size() / 2;
        const qint64 first = (audio.capturedNs - m_origin) * captureAudioRate / captureClockNsPerSecond;
        // Arrival times jitter by a few milliseconds: within that, sound simply continues.
        constexpr qint64 slack = captureAudioRate / 50;
        qint64 skip = 0;
        if (first > m_written + slack) {
            const QByteArray silence(qsizetype(first - m_written) * 2, '\0');
            put(silence.constData(), silence.size());
            m_written = first;
        } else if (first < m_written - slack || first < 0) {
            skip = qMin(count, m_written - first);
        }
        if (skip >= count) return;
        put(audio.pcm.constData() + skip * 2, (count - skip) * 2);
        m_written += count - skip;
    }
    void close() {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        if (m_file) std::fclose(m_file);
        m_file = nullptr;
    }
    [[nodiscard]] qint64 samples() const {
        std::lock_guard lock(m_mutex);
        return m_written;
    }

private:
    void put(const char* data, qint64 size) {
        if (m_file) {
            std::fwrite(data, 1, size_t(size), m_file);
        } else {
            m_pending.append(data, size);
        }
    }

    QString m_path;
    mutable std::mutex m_mutex;
    std::FILE* m_file = nullptr;
    QByteArray m_pending;
    qint64 m_origin = 0;
    qint64 m_written = 0;
    bool m_closed = false;
};

// How the encoder's parts ended.
struct EncoderResult {
    QStringList parts;    // the files written, in order
    QStringList problems; // parts that ended badly
};

// Lives on the encoder's thread: owns the ffmpeg processes (one per part) and feeds the current
// one a picture per frame interval of the clip.
class EncoderWorker final : public QObject {
    Q_OBJECT
public:
    using ArgumentsFor = std::function<QStringList(int part, int preset, double offsetSeconds)>;

    EncoderWorker(QString program, ArgumentsFor arguments, QString capturePath, QSize size, int fps, int maxQueued,
                  qint64 stallNs, qint64 originNs)
        : m_program(std::move(program)), m_arguments(std::move(arguments)), m_capturePath(std::move(capturePath)),
          m_size(size), m_fps(fps), m_maxQueuedFrames(qMax(2, maxQueued)),
          m_maxQueuedBytes(qint64(m_maxQueuedFrames) * i420Bytes(size)), m_stallNs(stallNs), m_originNs(originNs),
          m_black(blackI420(size)) {
        m_ticker.setParent(this); // moves to the encoder thread with its owner
        m_ticker.setTimerType(Qt::PreciseTimer);
        m_ticker.setInterval(qMax(2, 250 / qMax(1, fps)));
        connect(&m_ticker, &QTimer::timeout, this, &EncoderWorker::tick);
        m_ended = std::make_shared<QPromise<EncoderResult>>();
        m_ended->start();
    }

    // Any thread.
    void offer(const CapturedFrame& frame) {
        if (frame.size != m_size || frame.i420.isEmpty()) return; // another size cannot go into this stream
        QMutexLocker lock(&m_mutex);
        m_frames.push_back({frame.i420, frame.capturedNs, ++m_sequence});
        m_lastArrivalNs = qMax(m_lastArrivalNs, frame.capturedNs);
        // Pictures the encoder has not taken in time: the oldest goes, counted.
        while (qsizetype(m_frames.size()) > m_maxQueuedFrames) {
            m_frames.pop_front();
            ++dropped;
        }
    }

    [[nodiscard]] QFuture<EncoderResult> ended() const { return m_ended->future(); }

    // On the encoder thread.
    void begin(std::shared_ptr<QPromise<qint64>> started) {
        m_started = std::move(started);
        startPart(0, 0.0);
    }

    // On the encoder thread: the clip ends at `endNs`; the pictures due until then are written,
    // then the encoder's input is closed.
    void end(qint64 endNs) {
        if (m_ending) return;
        m_ending = true;
        // At least one picture: a stop right after the start still gives a clip.
        m_endSlots = qMax<qint64>(1, m_nextSlot);
        if (m_originNs > 0 && endNs > m_originNs)
            m_endSlots = qMax(m_endSlots, qint64(std::llround(double(endNs - m_originNs) * m_fps / captureClockNsPerSecond)));
        tick();
        settleIfDone();
    }

    std::atomic<qint64> written{0};
    std::atomic<qint64> dropped{0};
    std::atomic<int> steps{0};

Q_SIGNALS:
    void stalled();
    void framesDropped(qint64 total);
    void presetStepped(QString preset);
    void encoderEnded(QString reason);

private:
    struct Picture {
        QByteArray i420;
        qint64 capturedNs = 0;
        qint64 sequence = 0;
    };
    struct Part {
        std::unique_ptr<QProcess> process;
        QString path;
        int preset = 0;
        bool exited = false;
        ProcessOutcome outcome;
        qint64 takenBytes = 0;
        qint64 takingSinceNs = 0; // when it had taken its first second of pictures
    };

    Part* current() const { return m_parts.empty() ? nullptr : m_parts.back().get(); }

    void startPart(int preset, double offsetSeconds) {
        const int index = int(m_parts.size());
        auto part = std::make_unique<Part>();
        // Made on this thread, which lives until every part has ended: a worker process dies with
        // the thread that started it.
        part->process = makeWorkerProcess();
        part->path = LiveRecorder::partPath(m_capturePath, index);
        part->preset = preset;
        Part* raw = part.get();
        m_parts.push_back(std::move(part));
        // Bytes leave the queue as the encoder reads them (the pipe itself holds less than a picture).
        connect(raw->process.get(), &QIODevice::bytesWritten, this, [this, raw](qint64 bytes) {
            raw->takenBytes += bytes;
            if (raw->takingSinceNs == 0 && raw->takenBytes >= qint64(m_fps) * i420Bytes(m_size))
                raw->takingSinceNs = captureClockNs();
        });
        if (index == 0) {
            connect(raw->process.get(), &QProcess::started, this, [this] {
                if (m_originNs == 0) m_originNs = captureClockNs();
                m_ticker.start();
                m_started->addResult(m_originNs);
                m_started->finish();
            });
        }
        fireAndForget(run(raw, m_arguments(index, preset, offsetSeconds)));
    }

    QCoro::Task<> run(Part* part, QStringList arguments) {
        const ProcessOutcome outcome = co_await runProcess(*part->process, m_program, arguments);
        part->exited = true;
        part->outcome = outcome;
        const bool first = part == m_parts.front().get();
        if (first && !outcome.started) {
            m_ticker.stop();
            m_started->setException(std::make_exception_ptr(
                ProcessError(m_program, arguments, QStringLiteral("Cannot start ffmpeg: %1").arg(outcome.errorString))));
            m_started->finish();
        }
        if (part == current() && !m_ending && (outcome.started || !first)) {
            m_ticker.stop();
            const QString detail = outcome.started ? tail(outcome.standardError) : outcome.errorString;
            Q_EMIT encoderEnded(detail.isEmpty() ? QStringLiteral("exit code %1").arg(outcome.exitCode) : detail);
        }
        settleIfDone();
    }

    void settleIfDone() {
        if (!m_ending || m_settled) return;
        for (const auto& part : m_parts) {
            if (!part->exited) return;
        }
        m_settled = true;
        m_ticker.stop();
        EncoderResult result;
        for (const auto& part : m_parts) {
            if (!part->outcome.started) continue;
            result.parts << part->path;
            if (!part->outcome.succeeded())
                result.problems << QStringLiteral("%1: %2").arg(QFileInfo(part->path).fileName(),
                                                                tail(part->outcome.standardError));
        }
        m_ended->addResult(result);
        m_ended->finish();
    }

    // The newest picture taken by `slotNs` (or the earliest there is, for a clip that starts
    // before the camera's first picture); older ones are no longer needed.
    Picture pictureFor(qint64 slotNs) {
        QMutexLocker lock(&m_mutex);
        while (m_frames.size() > 1 && m_frames[1].capturedNs <= slotNs) m_frames.pop_front();
        if (m_frames.empty()) return {};
        return m_frames.front();
    }

    void stepDown(Part* part) {
        part->process->closeWriteChannel(); // it finishes what it has been given
        ++steps;
        const int preset = part->preset + 1;
        Q_EMIT presetStepped(QString::fromLatin1(LiveRecorder::presets[size_t(preset)]));
        startPart(preset, double(m_nextSlot) / m_fps);
    }

    // Whether the encoder takes pictures more slowly than they come: its backlog is large and has
    // not shrunk for a second. A backlog that drains (the pictures of the scan-to-start moment
    // given at once) is no reason to step down, nor is an encoder's start: at Full HD x264 and the
    // band's filters take two seconds or more to reach full speed (longer while a previous part
    // still finishes), and the pictures of that moment are caught up soon after. An encoder is
    // judged from a second after it has taken its first second of pictures.
    bool fallingBehind(const Part& part, qint64 queued, qint64 now) {
        if (queued <= m_maxQueuedBytes / 3 || part.takingSinceNs == 0 || now - part.takingSinceNs < captureClockNsPerSecond) {
            m_behindSinceNs = 0;
            return false;
        }
        if (m_behindSinceNs == 0 || queued < m_behindQueued) {
            if (m_behindSinceNs == 0 || now - m_behindSinceNs >= captureClockNsPerSecond) {
                m_behindSinceNs = now;
                m_behindQueued = queued;
            }
            return false;
        }
        return now - m_behindSinceNs >= captureClockNsPerSecond;
    }

    void tick() {
        Part* part = current();
        if (!part || part->exited || m_closed) return;
        // A part that is still starting takes nothing yet: the pictures wait for it.
        if (part->process->state() != QProcess::Running) return;
        const qint64 now = captureClockNs();
        const qint64 due =
            m_ending ? m_endSlots : (now < m_originNs ? 0 : (now - m_originNs) * m_fps / captureClockNsPerSecond + 1);
        const qint64 droppedBefore = dropped;
        while (m_nextSlot < due) {
            const qint64 queued = part->process->bytesToWrite();
            // The pipe is full: the clip's clock is kept, its pictures wait (and the oldest go).
            if (queued >= m_maxQueuedBytes) break;
            const bool behind = !m_ending && fallingBehind(*part, queued, now);
            if (behind && size_t(part->preset + 1) < LiveRecorder::presets.size()) {
                // First a faster preset, in a part of its own.
                stepDown(part);
                return;
            }
            const Picture picture = pictureFor(m_originNs + m_nextSlot * captureClockNsPerSecond / m_fps);
            if (behind && !m_lastWritten.isEmpty() && picture.sequence != m_lastSequence) {
                // At the fastest preset and still behind: the last picture again costs the
                // encoder next to nothing; the new one is dropped, counted.
                ++dropped;
            } else if (!picture.i420.isEmpty()) {
                m_lastWritten = picture.i420;
                m_lastSequence = picture.sequence;
            }
            part->process->write(m_lastWritten.isEmpty() ? m_black : m_lastWritten);
            ++written;
            ++m_nextSlot;
        }
        if (dropped != droppedBefore) Q_EMIT framesDropped(dropped);
        if (m_ending) {
            if (m_nextSlot >= m_endSlots) {
                m_closed = true;
                m_ticker.stop();
                part->process->closeWriteChannel();
            }
            return;
        }
        qint64 lastArrival = 0;
        {
            QMutexLocker lock(&m_mutex);
            lastArrival = m_lastArrivalNs;
        }
        if (!m_stallReported && now - qMax(lastArrival, m_originNs) > m_stallNs) {
            m_stallReported = true;
            Q_EMIT stalled();
        }
    }

    QString m_program;
    ArgumentsFor m_arguments;
    QString m_capturePath;
    QSize m_size;
    int m_fps;
    int m_maxQueuedFrames;
    qint64 m_maxQueuedBytes;
    qint64 m_stallNs;
    qint64 m_originNs;
    QByteArray m_black;
    QByteArray m_lastWritten;
    qint64 m_lastSequence = 0;
    QTimer m_ticker;
    std::vector<std::unique_ptr<Part>> m_parts;
    std::shared_ptr<QPromise<qint64>> m_started;
    std::shared_ptr<QPromise<EncoderResult>> m_ended;
    qint64 m_nextSlot = 0;
    qint64 m_endSlots = 0;
    bool m_ending = false;
    bool m_closed = false;
    bool m_settled = false;
    bool m_stallReported = false;
    qint64 m_behindSinceNs = 0;
    qint64 m_behindQueued = 0;

    QMutex m_mutex;
    std::deque<Picture> m_frames;
    qint64 m_sequence = 0;
    qint64 m_lastArrivalNs = 0;
};

// A file beside the capture that changes while recording: a band item (ffmpeg reads it again
// before every picture) or the capture's description (read by the next start after a crash). It is
// replaced whole (written aside, then renamed over it), never rewritten in place, so a reader never
// sees half a text. Texts are written off the calling thread, in order; only the newest waiting one
// is written.
class LiveBandText final {
public:
    // `forDrawtext`: backslashes and per-cent signs escaped, as drawtext reads the file.
    explicit LiveBandText(QString path, bool forDrawtext = true) : m_shared(std::make_shared<Shared>()) {
        m_shared->path = std::move(path);
        m_shared->forDrawtext = forDrawtext;
    }

    [[nodiscard]] const QString& path() const { return m_shared->path; }

    // Blocking: the text the encoder starts with. Throws FileSystemError.
    void writeFirst(const QString& text) {
        m_last = text;
        if (!write(*m_shared, text))
            throw FileSystemError(QStringLiteral("Cannot write %1").arg(m_shared->path), m_shared->path);
    }

    void set(const QString& text) {
        if (text == m_last) return;
        m_last = text;
        {
            const std::lock_guard lock(m_shared->mutex);
            m_shared->pending = text;
            if (m_shared->busy) return; // the running writer takes it
            m_shared->busy = true;
        }
        m_running = QtConcurrent::run([shared = m_shared] {
            for (;;) {
                QString next;
                {
                    const std::lock_guard lock(shared->mutex);
                    if (!shared->pending) {
                        shared->busy = false;
                        return;
                    }
                    next = *std::exchange(shared->pending, std::nullopt);
                }
                write(*shared, next);
            }
        });
    }

    // Once every text set so far is in the file.
    [[nodiscard]] QFuture<void> settled() const { return m_running; }

private:
    struct Shared {
        QString path;
        bool forDrawtext = true;
        std::mutex mutex;
        std::optional<QString> pending;
        bool busy = false;
    };

    static bool write(const Shared& shared, const QString& text) {
        // Read by drawtext, which expands backslashes and per-cent signs.
        QString drawn = text;
        if (shared.forDrawtext) {
            drawn.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
            drawn.replace(QLatin1Char('%'), QStringLiteral("\\%"));
        }
        const QString aside = shared.path + QStringLiteral(".new");
        QFile file(aside);
        const QByteArray bytes = drawn.toUtf8();
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
            file.write(bytes) != bytes.size())
            return false;
        file.close();
        // Windows refuses to replace a file while the encoder reads it: a moment later it can.
        for (int attempt = 0; attempt < 20; ++attempt) {
            std::error_code error;
            std::filesystem::rename(QFile::encodeName(aside).toStdString(), QFile::encodeName(shared.path).toStdString(),
                                    error);
            if (!error) return true;
            QThread::msleep(5);
        }
        QFile::remove(aside);
        return false;
    }

    std::shared_ptr<Shared> m_shared;
    QString m_last;
    QFuture<void> m_running;
};

LiveRecorder::LiveRecorder(Settings settings, std::shared_ptr<AppLogger> logger, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_logger(std::move(logger)) {
    // Never the shared temporary folder itself: the capture folder is made private.
    const QString folder =
        m_settings.folder.isEmpty() ? QDir::tempPath() + QStringLiteral("/corvanta-captures") : m_settings.folder;
    const QString base = QDir(folder).filePath(QString::fromLatin1(capturePrefix) +
                                               QUuid::createUuid().toString(QUuid::WithoutBraces));
    m_capturePath = base + QStringLiteral(".mp4");
    m_soundPath = base + QStringLiteral(".pcm");
    m_descriptionPath = base + QStringLiteral(".json");
    if (m_settings.withSound) m_sound = std::make_shared<CaptureSoundTrack>(m_soundPath, m_settings.originNs);
    if (m_settings.band && m_settings.band->showWeightOverlay && !m_settings.band->weightReserve.isEmpty() &&
        VideoOverlayService::hasTextItems(*m_settings.band)) {
        m_weight = std::make_shared<LiveBandText>(base + QStringLiteral(".weight.txt"));
        m_settings.band->liveWeightFile = m_weight->path();
    }
    if (m_settings.band && !m_settings.bandLayout)
        m_settings.bandLayout = VideoOverlayService::layout(*m_settings.band, BandFont(m_settings.fontFile), m_settings.frameSize);
    const Settings copy = m_settings;
    m_worker = new EncoderWorker(
        m_settings.ffmpegProgram,
        [copy, capture = m_capturePath](int part, int preset, double offset) {
            return encoderArguments(copy, partPath(capture, part), preset, offset);
        },
        m_capturePath, m_settings.frameSize, qBound(1, m_settings.fps, 120), m_settings.maxQueuedFrames,
        qint64(m_settings.stallLimit.count()) * 1'000'000, m_settings.originNs);
    m_worker->offer(m_settings.latestFrame);
}

LiveRecorder::~LiveRecorder() {
    if (!m_thread) {
        delete m_worker;
        return;
    }
    // The thread ends on its own once its objects are gone; ffmpeg, if still running, with them.
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    QMetaObject::invokeMethod(m_worker, [worker = m_worker] { worker->end(captureClockNs()); }, Qt::QueuedConnection);
    m_thread->quit();
}

qint64 LiveRecorder::framesWritten() const { return m_worker->written.load(); }
qint64 LiveRecorder::framesDropped() const { return m_worker->dropped.load(); }
int LiveRecorder::presetSteps() const { return m_worker->steps.load(); }
bool LiveRecorder::hasSound() const { return m_sound && m_sound->samples() > 0; }

QString LiveRecorder::partPath(const QString& capturePath, int part) {
    if (part == 0) return capturePath;
    return capturePath.left(capturePath.size() - 4) + QStringLiteral(".part%1.mp4").arg(part + 1);
}

QStringList LiveRecorder::encoderArguments(const Settings& s, const QString& partPath, int preset, double offsetSeconds) {
    const bool band = s.band && VideoOverlayService::hasTextItems(*s.band);
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-nostats"), QStringLiteral("-loglevel"),
                     QStringLiteral("error")};
    // A later part's pictures are that far into the clip, so the band's clock goes on from there;
    // the part itself starts at 0 again.
    const bool shifted = band && offsetSeconds > 0;
    if (shifted) args << QStringLiteral("-itsoffset") << QString::number(offsetSeconds, 'f', 6);
    args << QStringLiteral("-f") << QStringLiteral("rawvideo") << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p")
         << QStringLiteral("-video_size") << QStringLiteral("%1x%2").arg(s.frameSize.width()).arg(s.frameSize.height())
         << QStringLiteral("-framerate") << QString::number(s.fps) << QStringLiteral("-i") << QStringLiteral("pipe:0");
    if (band) {
        if (s.logoPath) args << QStringLiteral("-i") << *s.logoPath;
        const auto layout = s.bandLayout ? *s.bandLayout
                                         : VideoOverlayService::layout(*s.band, BandFont(s.fontFile), s.frameSize);
        args << VideoOverlayService::filterArguments(
            *s.band, layout, s.fontFile, s.logoPath.has_value(),
            shifted ? QStringLiteral("setpts=PTS-STARTPTS,format=yuv420p") : QStringLiteral("format=yuv420p"));
    }
    const auto presetName = QString::fromLatin1(presets[size_t(qBound(0, preset, int(presets.size()) - 1))]);
    // A key frame every second and a fragment every quarter of a second, key frame or not, with
    // no look-ahead in the encoder: the file follows the camera closely from the first second, so
    // a crash or a power cut loses little (measured at 1080p with both cores busy: the first
    // fragment 1.5 s after the encoder started instead of 3.2 s).
    // The stream headers are pinned (no B-frames, one reference, CABAC, 8x8 transform, no
    // weighted prediction, stitchable) so that every preset writes the same ones.
    args << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset") << presetName
         << QStringLiteral("-x264-params")
         << QStringLiteral("ref=1:bframes=0:cabac=1:8x8dct=1:weightp=0:weightb=0:scenecut=0:stitchable=1:"
                           "rc-lookahead=0:sync-lookahead=0")
         << QStringLiteral("-crf") << QStringLiteral("20") << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p")
         << QStringLiteral("-g") << QString::number(s.fps) << QStringLiteral("-f") << QStringLiteral("mp4")
         << QStringLiteral("-movflags") << QStringLiteral("+frag_keyframe+empty_moov+default_base_moof")
         << QStringLiteral("-frag_duration") << QStringLiteral("250000")
         // Each fragment goes to the file as soon as it is complete, not when a buffer fills.
         << QStringLiteral("-flush_packets") << QStringLiteral("1") << QStringLiteral("-y") << partPath;
    return args;
}

QStringList LiveRecorder::finishArguments(const QString& input, bool concatList, const std::optional<QString>& soundPath,
                                          std::optional<double> pictureSeconds, const QString& outputPath) {
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                     QStringLiteral("error")};
    if (concatList) args << QStringLiteral("-f") << QStringLiteral("concat") << QStringLiteral("-safe") << QStringLiteral("0");
    args << QStringLiteral("-i") << input;
    if (soundPath) {
        // Silence fills the sound up to the picture's end, however little the microphone gave.
        QString audioFilter = QStringLiteral("apad");
        if (pictureSeconds) audioFilter += QStringLiteral(",atrim=end=%1").arg(*pictureSeconds, 0, 'f', 3);
        args << QStringLiteral("-f") << QStringLiteral("s16le") << QStringLiteral("-ar")
             << QString::number(captureAudioRate) << QStringLiteral("-ac") << QStringLiteral("1") << QStringLiteral("-i")
             << *soundPath << QStringLiteral("-map") << QStringLiteral("0:v:0") << QStringLiteral("-map")
             << QStringLiteral("1:a:0") << QStringLiteral("-af") << audioFilter << QStringLiteral("-shortest")
             << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a") << QStringLiteral("96k");
    }
    args << QStringLiteral("-c:v") << QStringLiteral("copy") << QStringLiteral("-movflags") << QStringLiteral("+faststart")
         << QStringLiteral("-f") << QStringLiteral("mp4") << QStringLiteral("-y") << outputPath;
    return args;
}

void LiveRecorder::reportInterruption(const QString& reason) {
    if (m_interrupted || m_finished) return;
    m_interrupted = true;
    if (m_logger) m_logger->error(reason);
    Q_EMIT interrupted(reason);
}

QCoro::Task<> LiveRecorder::start() {
    if (m_thread) throw StateError(QStringLiteral("The recorder was already started."));
    const QString folder = QFileInfo(m_capturePath).absolutePath();
    const QString descriptionPath = m_descriptionPath;
    const QByteArray description = m_settings.description;
    auto sound = m_sound;
    auto weight = m_weight;
    const QString firstWeight = m_settings.band ? bandWeightItemText(m_settings.band->weightText) : QString();
    auto prepare = runInBackground([folder, descriptionPath, description, sound, weight, firstWeight] {
        // Only the user's own folder: what lies there is taken into the library after a crash.
        preparePrivateFolder(folder);
        QFile file(descriptionPath);
        if (!file.open(QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
            file.write(description) != description.size())
            throw FileSystemError(QStringLiteral("Cannot write %1").arg(descriptionPath), descriptionPath);
        if (sound && !sound->open())
            throw FileSystemError(QStringLiteral("Cannot write the sound beside the capture."), folder);
        // The encoder cannot start without its weight file.
        if (weight) weight->writeFirst(firstWeight);
    });
    QPointer<LiveRecorder> self(this);
    co_await std::move(prepare);
    if (!self) co_return;

    m_thread = new QThread();
    m_thread->setObjectName(QStringLiteral("encoder"));
    m_worker->moveToThread(m_thread);
    connect(m_worker, &EncoderWorker::stalled, this, [this] {
        reportInterruption(QStringLiteral("The camera stopped sending pictures."));
    });
    connect(m_worker, &EncoderWorker::encoderEnded, this,
            [this](const QString& reason) { reportInterruption(QStringLiteral("The video encoder stopped: ") + reason); });
    connect(m_worker, &EncoderWorker::presetStepped, this, [this](const QString& preset) {
        if (m_logger)
            m_logger->warning(QStringLiteral("The video encoder fell behind; going on with the preset %1.").arg(preset));
    });
    connect(m_worker, &EncoderWorker::framesDropped, this, [this](qint64 total) {
        // Every loss is counted; the log hears of the first and then of each further second.
        if (!m_logger || total < m_nextDropReport) return;
        m_nextDropReport = total + qMax(1, m_settings.fps);
        m_logger->warning(QStringLiteral("The video encoder is behind; %1 picture(s) dropped so far.").arg(total));
    });
    m_thread->start();

    auto started = std::make_shared<QPromise<qint64>>();
    started->start();
    EncoderWorker* worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker, started] { worker->begin(started); }, Qt::QueuedConnection);
    QFuture<qint64> origin = started->future();
    const qint64 originNs = co_await origin;
    if (!self) co_return;
    if (m_sound) m_sound->setOrigin(originNs);
}

void LiveRecorder::pushFrame(const CapturedFrame& frame) { m_worker->offer(frame); }

void LiveRecorder::setBandWeight(const QString& itemText) {
    if (m_weight && m_thread && !m_finished) m_weight->set(itemText);
}

void LiveRecorder::setDescription(const QByteArray& description) {
    if (!m_thread || m_finished) return;
    if (!m_description) m_description = std::make_shared<LiveBandText>(m_descriptionPath, false);
    m_description->set(QString::fromUtf8(description));
}

void LiveRecorder::pushAudio(const CapturedAudio& audio) {
    if (m_sound) m_sound->add(audio);
}

QCoro::Task<QString> LiveRecorder::finish() {
    if (!m_thread) throw StateError(QStringLiteral("No video recording is running."));
    m_finished = true;
    const qint64 endNs = captureClockNs();
    QPointer<LiveRecorder> self(this);
    if (m_weight) {
        // The pictures still waiting for the encoder show the weight as it was at the stop.
        QFuture<void> written = m_weight->settled();
        co_await written;
        if (!self) throw StateError(QStringLiteral("The recording was abandoned."));
    }
    if (m_description) {
        // No rewrite may land after the description has moved beside the finished clip.
        QFuture<void> written = m_description->settled();
        co_await written;
        if (!self) throw StateError(QStringLiteral("The recording was abandoned."));
    }
    EncoderWorker* worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker, endNs] { worker->end(endNs); }, Qt::QueuedConnection);
    QFuture<EncoderResult> ended = worker->ended();
    const EncoderResult result = co_await ended;
    if (!self) throw StateError(QStringLiteral("The recording was abandoned."));
    if (m_sound) m_sound->close();
    if (!result.problems.isEmpty() && m_logger)
        m_logger->warning(QStringLiteral("The video encoder ended badly (%1); keeping what was captured.")
                              .arg(result.problems.join(QStringLiteral("; "))));
    const qint64 writtenFrames = worker->written.load();
    if (const qint64 lost = worker->dropped.load(); lost > 0 && m_logger)
        m_logger->warning(QStringLiteral("%1 picture(s) were dropped while recording (%2 frames written, %3 preset step(s)).")
                              .arg(lost)
                              .arg(writtenFrames)
                              .arg(worker->steps.load()));

    const QString capture = m_capturePath;
    const std::optional<QString> sound = m_sound ? std::optional<QString>(m_soundPath) : std::nullopt;
    const QString output = QFileInfo(capture).absolutePath() + QStringLiteral("/recording-") +
                           QFileInfo(capture).completeBaseName().mid(int(qstrlen(capturePrefix))) +
                           QStringLiteral(".mp4");
    const double pictureSeconds = double(writtenFrames) / qBound(1, m_settings.fps, 120);
    auto finishing = finishCapture(m_settings.ffmpegProgram, result.parts, sound, output, pictureSeconds);
    co_await std::move(finishing);
    QStringList leftovers = result.parts;
    leftovers << m_soundPath;
    if (m_weight) leftovers << m_weight->path();
    // The description stays with the finished clip until the library has it: a program stopped
    // before the save ends finds the clip at its next start.
    auto cleanup = runInBackground([leftovers, description = m_descriptionPath, output] {
        const QString kept = output.chopped(4) + QStringLiteral(".json");
        if (!QFile::rename(description, kept)) QFile::remove(description);
        for (const auto& path : leftovers) QFile::remove(path);
    });
    co_await std::move(cleanup);
    co_return output;
}

namespace {

// A line of ffmpeg's concat list naming `path`.
QByteArray concatLine(const QString& path) {
    QString quoted = path;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QStringLiteral("file '%1'\n").arg(quoted).toUtf8();
}

} // namespace

QCoro::Task<> finishCapture(QString ffmpegProgram, QStringList partPaths, std::optional<QString> soundPath,
                            QString outputPath, std::optional<double> pictureSeconds) {
    // A part whose writer did not end cleanly ends in a partial fragment: cut it off. A part
    // with no complete fragment has nothing to give.
    const QString listPath = outputPath + QStringLiteral(".parts.txt");
    auto trim = runInBackground([partPaths, listPath] {
        QStringList usable;
        for (const auto& path : partPaths) {
            if (!QFileInfo::exists(path)) continue;
            const qint64 complete = completeFragmentsLength(path);
            QFile file(path);
            if (complete > 0 && complete < file.size()) file.resize(complete);
            if (complete > 0) usable << path;
        }
        if (usable.size() > 1) {
            QByteArray list;
            for (const auto& path : usable) list += concatLine(QFileInfo(path).absoluteFilePath());
            QFile file(listPath);
            if (!file.open(QIODevice::WriteOnly) || file.write(list) != list.size())
                throw FileSystemError(QStringLiteral("Cannot write %1").arg(listPath), listPath);
        }
        return usable;
    });
    const QStringList usable = co_await std::move(trim);
    if (usable.isEmpty())
        throw CameraError(QStringLiteral("RecordingFailed"),
                          QStringLiteral("Nothing usable was recorded; the file was kept at %1")
                              .arg(partPaths.value(0)));
    const bool joined = usable.size() > 1;
    const auto process = makeWorkerProcess();
    const QStringList arguments =
        LiveRecorder::finishArguments(joined ? listPath : usable.front(), joined, soundPath, pictureSeconds, outputPath);
    const ProcessOutcome outcome = co_await runProcess(*process, ffmpegProgram, arguments);
    auto removing = runInBackground([outputPath, listPath, failed = !outcome.succeeded()] {
        QFile::remove(listPath);
        if (failed) QFile::remove(outputPath);
    });
    co_await std::move(removing);
    if (!outcome.succeeded()) {
        throw CameraError(QStringLiteral("RecordingFailed"),
                          QStringLiteral("The clip could not be finished (%1); the capture was kept at %2")
                              .arg(outcome.started ? tail(outcome.standardError) : outcome.errorString,
                                   partPaths.value(0)));
    }
}

} // namespace corvanta

#include "live_recorder.moc"
