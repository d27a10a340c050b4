#include "features/record/data/live_recorder.h"

#include "core/async/fire_and_forget.h"
#include "core/async/process_runner.h"
#include "core/async/run_on.h"
#include "core/errors/app_error.h"
#include "core/logging/app_logger.h"
#include "features/record/data/mp4_inspection.h"
#include "features/record/data/video_overlay_service.h"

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

#include <cstdio>

namespace corvanta {

namespace {

constexpr qint64 nsPerSecond = 1'000'000'000;

QString tail(const QByteArray& output) { return QString::fromLocal8Bit(output.right(600)).trimmed(); }

QByteArray blackI420(QSize size) {
    QByteArray frame(i420Bytes(size), char(128));
    std::memset(frame.data(), 16, size_t(qsizetype(size.width()) * size.height()));
    return frame;
}

} // namespace

// The sound beside a capture: raw samples placed by their capture time relative to the first
// frame, so picture and sound line up however late the microphone started or whatever it dropped.
class CaptureSoundTrack final {
public:
    explicit CaptureSoundTrack(QString path) : m_path(std::move(path)) {}
    ~CaptureSoundTrack() { close(); }

    bool open() {
        std::lock_guard lock(m_mutex);
        m_file = std::fopen(QFile::encodeName(m_path).constData(), "wb");
        return m_file != nullptr;
    }
    void setOrigin(qint64 ns) {
        std::lock_guard lock(m_mutex);
        m_origin = ns;
    }
    void add(const CapturedAudio& audio) {
        std::lock_guard lock(m_mutex);
        if (!m_file || m_origin == 0) return;
        const qint64 count = audio.pcm.size() / 2;
        const qint64 first = (audio.capturedNs - m_origin) * captureAudioRate / nsPerSecond;
        // Arrival times jitter by a few milliseconds: within that, sound simply continues.
        constexpr qint64 slack = captureAudioRate / 50;
        qint64 skip = 0;
        if (first > m_written + slack) {
            const QByteArray silence(qsizetype(first - m_written) * 2, '\0');
            std::fwrite(silence.constData(), 1, size_t(silence.size()), m_file);
            m_written = first;
        } else if (first < m_written - slack) {
            skip = qMin(count, m_written - first);
        }
        if (skip >= count) return;
        std::fwrite(audio.pcm.constData() + skip * 2, 1, size_t((count - skip) * 2), m_file);
        m_written += count - skip;
    }
    void close() {
        std::lock_guard lock(m_mutex);
        if (m_file) std::fclose(m_file);
        m_file = nullptr;
    }
    [[nodiscard]] qint64 samples() const {
        std::lock_guard lock(m_mutex);
        return m_written;
    }

private:
    QString m_path;
    mutable std::mutex m_mutex;
    std::FILE* m_file = nullptr;
    qint64 m_origin = 0;
    qint64 m_written = 0;
};

// Lives on the encoder's thread: owns ffmpeg and feeds it one frame per frame interval.
class EncoderWorker final : public QObject {
    Q_OBJECT
public:
    EncoderWorker(QSize size, int fps, int maxQueued, qint64 stallNs)
        : m_size(size), m_fps(fps), m_frameBytes(i420Bytes(size)), m_maxQueuedBytes(qint64(maxQueued) * m_frameBytes),
          m_stallNs(stallNs), m_black(blackI420(size)) {
        m_ticker.setParent(this); // moves to the encoder thread with its owner
        m_ticker.setTimerType(Qt::PreciseTimer);
        m_ticker.setInterval(qMax(2, 250 / qMax(1, fps)));
        connect(&m_ticker, &QTimer::timeout, this, &EncoderWorker::tick);
    }

    void offer(const CapturedFrame& frame) {
        if (frame.size != m_size) return; // a picture of another size cannot go into this stream
        QMutexLocker lock(&m_mutex);
        m_latest = frame.i420;
        m_lastArrivalNs = frame.capturedNs;
    }

    // On the encoder thread.
    void begin(QString program, QStringList arguments, std::shared_ptr<QPromise<qint64>> started,
               std::shared_ptr<QPromise<ProcessOutcome>> ended) {
        // Made on this thread, so it lives here; it dies with the program (and with this thread).
        m_processOwner = makeWorkerProcess();
        m_process = m_processOwner.get();
        connect(m_process, &QProcess::started, this, [this, started] {
            m_originNs = captureClockNs();
            m_ticker.start();
            started->addResult(m_originNs);
            started->finish();
        });
        fireAndForget(run(std::move(program), std::move(arguments), started, ended));
    }

    void end() {
        m_ending = true;
        if (!m_process || m_process->state() != QProcess::Running) return;
        tick();
        m_ticker.stop();
        m_process->closeWriteChannel();
    }

    std::atomic<qint64> written{0};
    std::atomic<qint64> dropped{0};
    std::atomic<qint64> repeated{0};

Q_SIGNALS:
    void stalled();
    void framesDropped(qint64 total);
    void encoderEnded(QString reason);

private:
    QCoro::Task<> run(QString program, QStringList arguments, std::shared_ptr<QPromise<qint64>> started,
                      std::shared_ptr<QPromise<ProcessOutcome>> ended) {
        const ProcessOutcome outcome = co_await runProcess(*m_process, program, arguments);
        m_ticker.stop();
        if (!outcome.started) {
            started->setException(std::make_exception_ptr(
                ProcessError(program, arguments, QStringLiteral("Cannot start ffmpeg: %1").arg(outcome.errorString))));
            started->finish();
        }
        ended->addResult(outcome);
        ended->finish();
        if (outcome.started && !m_ending) {
            const QString detail = tail(outcome.standardError);
            Q_EMIT encoderEnded(detail.isEmpty() ? QStringLiteral("exit code %1").arg(outcome.exitCode) : detail);
        }
    }

    void tick() {
        if (!m_process || m_process->state() != QProcess::Running) return;
        const qint64 now = captureClockNs();
        const qint64 due = (now - m_originNs) * m_fps / nsPerSecond + 1;
        QByteArray frame;
        qint64 lastArrival = 0;
        {
            QMutexLocker lock(&m_mutex);
            frame = m_latest;
            lastArrival = m_lastArrivalNs;
        }
        if (frame.isEmpty()) frame = m_black;
        bool droppedNow = false;
        for (qint64 slot = written + dropped; slot < due; ++slot) {
            const qint64 queued = m_process->bytesToWrite();
            // The queue is bounded: an encoder that cannot keep up loses frames, counted, rather
            // than memory without end.
            if (queued > m_maxQueuedBytes) {
                ++dropped;
                droppedNow = true;
                continue;
            }
            // Falling behind, it is first given repeats of the picture it already has, which cost
            // it next to nothing to encode: the clip keeps its clock at a lower picture rate.
            const bool behind = queued > m_maxQueuedBytes / 3 && !m_lastWritten.isEmpty();
            if (behind) ++repeated;
            m_lastWritten = behind ? m_lastWritten : frame;
            m_process->write(m_lastWritten);
            ++written;
        }
        if (droppedNow) Q_EMIT framesDropped(dropped);
        if (!m_stallReported && now - qMax(lastArrival, m_originNs) > m_stallNs) {
            m_stallReported = true;
            Q_EMIT stalled();
        }
    }

    QSize m_size;
    int m_fps;
    qint64 m_frameBytes;
    qint64 m_maxQueuedBytes;
    qint64 m_stallNs;
    QByteArray m_black;
    QByteArray m_lastWritten;
    QTimer m_ticker;
    std::unique_ptr<QProcess> m_processOwner;
    QProcess* m_process = nullptr;
    qint64 m_originNs = 0;
    bool m_ending = false;
    bool m_stallReported = false;

    QMutex m_mutex;
    QByteArray m_latest;
    qint64 m_lastArrivalNs = 0;

    friend class LiveRecorder;
    std::shared_ptr<QPromise<ProcessOutcome>> m_ended;
};

LiveRecorder::LiveRecorder(Settings settings, std::shared_ptr<AppLogger> logger, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_logger(std::move(logger)) {
    const QString folder = m_settings.folder.isEmpty() ? QDir::tempPath() : m_settings.folder;
    const QString base = QDir(folder).filePath(QString::fromLatin1(capturePrefix) +
                                               QUuid::createUuid().toString(QUuid::WithoutBraces));
    m_capturePath = base + QStringLiteral(".mp4");
    m_soundPath = base + QStringLiteral(".pcm");
    m_descriptionPath = base + QStringLiteral(".json");
}

LiveRecorder::~LiveRecorder() {
    if (!m_thread) return;
    // The thread ends on its own once its objects are gone; ffmpeg, if still running, with them.
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    QMetaObject::invokeMethod(m_worker, [worker = m_worker] { worker->end(); }, Qt::QueuedConnection);
    m_thread->quit();
}

qint64 LiveRecorder::framesWritten() const { return m_worker ? m_worker->written.load() : 0; }
qint64 LiveRecorder::framesDropped() const { return m_worker ? m_worker->dropped.load() : 0; }
bool LiveRecorder::hasSound() const { return m_sound && m_sound->samples() > 0; }

QStringList LiveRecorder::encoderArguments(const Settings& s, const QString& capturePath) {
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-nostats"), QStringLiteral("-loglevel"),
                     QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
                     QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-video_size"),
                     QStringLiteral("%1x%2").arg(s.frameSize.width()).arg(s.frameSize.height()),
                     QStringLiteral("-framerate"), QString::number(s.fps), QStringLiteral("-i"),
                     QStringLiteral("pipe:0")};
    if (s.band && VideoOverlayService::hasTextItems(*s.band)) {
        if (s.logoPath) args << QStringLiteral("-i") << *s.logoPath;
        args << VideoOverlayService::filterArguments(*s.band, s.fontFile, s.logoPath.has_value(),
                                                     QStringLiteral("format=yuv420p"));
    }
    // A key frame every second and fragments of at most a second: a crash loses at most that.
    args << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset") << QStringLiteral("veryfast")
         << QStringLiteral("-crf") << QStringLiteral("20") << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p")
         << QStringLiteral("-g") << QString::number(s.fps) << QStringLiteral("-f") << QStringLiteral("mp4")
         << QStringLiteral("-movflags") << QStringLiteral("+frag_keyframe+empty_moov+default_base_moof")
         << QStringLiteral("-frag_duration") << QStringLiteral("1000000")
         // Each fragment goes to the file as soon as it is complete, not when a buffer fills.
         << QStringLiteral("-flush_packets") << QStringLiteral("1") << QStringLiteral("-y") << capturePath;
    return args;
}

QStringList LiveRecorder::finishArguments(const QString& capturePath, const std::optional<QString>& soundPath,
                                          const QString& outputPath) {
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                     QStringLiteral("error"), QStringLiteral("-i"), capturePath};
    if (soundPath) {
        args << QStringLiteral("-f") << QStringLiteral("s16le") << QStringLiteral("-ar")
             << QString::number(captureAudioRate) << QStringLiteral("-ac") << QStringLiteral("1") << QStringLiteral("-i")
             << *soundPath << QStringLiteral("-map") << QStringLiteral("0:v:0") << QStringLiteral("-map")
             << QStringLiteral("1:a:0") << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a")
             << QStringLiteral("96k");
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
    auto sound = m_settings.withSound ? std::make_shared<CaptureSoundTrack>(m_soundPath) : nullptr;
    auto prepare = runInBackground([folder, descriptionPath, description, sound] {
        if (!QDir().mkpath(folder))
            throw FileSystemError(QStringLiteral("Cannot create the temporary folder %1").arg(folder), folder);
        QFile file(descriptionPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(description) != description.size())
            throw FileSystemError(QStringLiteral("Cannot write %1").arg(descriptionPath), descriptionPath);
        if (sound && !sound->open())
            throw FileSystemError(QStringLiteral("Cannot write the sound beside the capture."), folder);
    });
    co_await std::move(prepare);
    m_sound = sound;

    m_thread = new QThread();
    m_thread->setObjectName(QStringLiteral("encoder"));
    m_worker = new EncoderWorker(m_settings.frameSize, m_settings.fps, m_settings.maxQueuedFrames,
                                 qint64(m_settings.stallLimit.count()) * 1'000'000);
    m_worker->offer(m_settings.latestFrame);
    m_worker->moveToThread(m_thread);
    QPointer<LiveRecorder> self(this);
    connect(m_worker, &EncoderWorker::stalled, this, [this] {
        reportInterruption(QStringLiteral("The camera stopped sending pictures."));
    });
    connect(m_worker, &EncoderWorker::encoderEnded, this,
            [this](const QString& reason) { reportInterruption(QStringLiteral("The video encoder stopped: ") + reason); });
    connect(m_worker, &EncoderWorker::framesDropped, this, [this](qint64 total) {
        // Once per second of loss at most.
        if (m_logger && (total == 1 || total % qMax(1, m_settings.fps) == 0))
            m_logger->warning(QStringLiteral("The video encoder is behind; %1 frame(s) dropped so far.").arg(total));
    });
    m_thread->start();

    auto started = std::make_shared<QPromise<qint64>>();
    auto ended = std::make_shared<QPromise<ProcessOutcome>>();
    started->start();
    ended->start();
    m_worker->m_ended = ended;
    const QString program = m_settings.ffmpegProgram;
    const QStringList arguments = encoderArguments(m_settings, m_capturePath);
    EncoderWorker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker, program, arguments, started, ended] { worker->begin(program, arguments, started, ended); },
        Qt::QueuedConnection);
    QFuture<qint64> origin = started->future();
    const qint64 originNs = co_await origin;
    if (!self) co_return;
    if (m_sound) m_sound->setOrigin(originNs);
}

void LiveRecorder::pushFrame(const CapturedFrame& frame) {
    if (m_worker) m_worker->offer(frame);
}

void LiveRecorder::pushAudio(const CapturedAudio& audio) {
    if (m_sound) m_sound->add(audio);
}

QCoro::Task<QString> LiveRecorder::finish() {
    if (!m_worker) throw StateError(QStringLiteral("No video recording is running."));
    m_finished = true;
    EncoderWorker* worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker] { worker->end(); }, Qt::QueuedConnection);
    QFuture<ProcessOutcome> ended = worker->m_ended->future();
    const ProcessOutcome outcome = co_await ended;
    if (m_sound) m_sound->close();
    if (!outcome.succeeded() && m_logger)
        m_logger->warning(QStringLiteral("The video encoder ended badly (%1); keeping what was captured.")
                              .arg(tail(outcome.standardError)));
    if (const qint64 repeats = worker->repeated.load(); repeats > 0 && m_logger)
        m_logger->warning(QStringLiteral("The video encoder fell behind; %1 picture(s) were repeated to catch up.")
                              .arg(repeats));
    if (const qint64 lost = worker->dropped.load(); lost > 0 && m_logger)
        m_logger->warning(QStringLiteral("%1 frame(s) of %2 were dropped while recording.")
                              .arg(lost)
                              .arg(lost + worker->written.load()));

    const QString capture = m_capturePath;
    const std::optional<QString> sound =
        m_sound && m_sound->samples() > 0 ? std::optional<QString>(m_soundPath) : std::nullopt;
    const QString output = QFileInfo(capture).absolutePath() + QStringLiteral("/recording-") +
                           QFileInfo(capture).completeBaseName().mid(int(qstrlen(capturePrefix))) +
                           QStringLiteral(".mp4");
    auto finishing = finishCapture(m_settings.ffmpegProgram, capture, sound, output);
    co_await std::move(finishing);
    auto cleanup = runInBackground([paths = QStringList{capture, m_soundPath, m_descriptionPath}] {
        for (const auto& path : paths) QFile::remove(path);
    });
    co_await std::move(cleanup);
    co_return output;
}

QCoro::Task<> finishCapture(QString ffmpegProgram, QString capturePath, std::optional<QString> soundPath,
                            QString outputPath) {
    // A capture whose writer did not end cleanly ends in a partial fragment: cut it off.
    auto trim = runInBackground([capturePath] {
        const qint64 complete = completeFragmentsLength(capturePath);
        QFile file(capturePath);
        if (complete > 0 && complete < file.size()) file.resize(complete);
        return complete;
    });
    if (co_await std::move(trim) <= 0)
        throw CameraError(QStringLiteral("RecordingFailed"),
                          QStringLiteral("Nothing usable was recorded; the file was kept at %1").arg(capturePath));
    const auto process = makeWorkerProcess();
    const QStringList arguments = LiveRecorder::finishArguments(capturePath, soundPath, outputPath);
    const ProcessOutcome outcome = co_await runProcess(*process, ffmpegProgram, arguments);
    if (!outcome.succeeded()) {
        auto removing = runInBackground([outputPath] { QFile::remove(outputPath); });
        co_await std::move(removing);
        throw CameraError(QStringLiteral("RecordingFailed"),
                          QStringLiteral("The clip could not be finished (%1); the capture was kept at %2")
                              .arg(outcome.started ? tail(outcome.standardError) : outcome.errorString, capturePath));
    }
}

} // namespace corvanta

#include "live_recorder.moc"
