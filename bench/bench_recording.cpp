#include "features/library/data/recordings_schema.h"
#include "bench.h"

#include "core/database/app_database.h"
#include "core/logging/app_logger.h"
#include "core/platform/installation_config.h"
#include "app/wiring/core_providers.h"
#include "app/wiring/record_providers.h"
#include "app/wiring/library_providers.h"
#include "app/wiring/settings_providers.h"
#include "features/record/data/mp4_inspection.h"
#include "features/record/data/video_overlay_service.h"
#include "features/record/domain/recording_controller.h"
#include "features/library/domain/recording_repository.h"
#include "record/media_probe.h"
#include "record/fake_camera_service.h"
#include "support/media.h"
#include "support/run_task.h"
#include "support/temp_profile.h"
#include "support/test_container.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>
#include <csignal>
#include <cstdio>

#include <unistd.h>

using namespace corvanta;
using namespace std::chrono_literals;

namespace {

double seconds(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e9; }

void turnEventLoop(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

// CPU time (user + system) a process has used so far, in seconds.
// CPU seconds of a process from /proc: its own, or also those of the children it has waited for.
double cpuSeconds(qint64 pid, bool withWaitedChildren = false) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QString text = QString::fromLatin1(stat.readAll());
    const QStringList fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 15) return 0;
    double ticks = fields[11].toDouble() + fields[12].toDouble();
    if (withWaitedChildren) ticks += fields[13].toDouble() + fields[14].toDouble();
    return ticks / double(sysconf(_SC_CLK_TCK));
}

// The encoders' CPU so far: the running ones, and the ones that already ended (a preset step-down
// starts a new encoder; an ended one's time moves to this process's count of waited children).
double encoderCpuSeconds() {
    const qint64 self = QCoreApplication::applicationPid();
    double total = cpuSeconds(self, true) - cpuSeconds(self);
    for (const qint64 pid : test::childProcesses(QStringLiteral("ffmpeg"))) total += cpuSeconds(pid);
    return total;
}


// A station over `profile` with the simulated camera, recording into the capture folder `captures`.
struct BenchStation {
    BenchStation(const test::TempProfile& profile, const QString& captures, CameraResolution resolution)
        : station(profile, setupFor(profile, captures, resolution)), container(station.container) {}
    RecordingController& controller() { return container->read(recordingControllerProvider); }

    static test::TestContainer::Setup setupFor(const test::TempProfile& profile, const QString& captures,
                                               CameraResolution resolution) {
        test::TestContainer::Setup setup;
        setup.settings = AppSettings{}.copyWith({.storageFolder = profile.file(QStringLiteral("library")),
                                                 .cameraResolution = resolution,
                                                 .cameraFps = 30,
                                                 .recordAudio = true});
        setup.config.overlayFontFile = InstallationConfig::defaultOverlayFontFile();
        AppFolders folders = profile.folders();
        folders.captures = captures;
        setup.overrides.set(appFoldersProvider, std::make_shared<AppFolders>(folders));
        return setup;
    }

    test::TestContainer station;
    std::unique_ptr<ServiceContainer>& container;
};

} // namespace

namespace corvanta::bench {

// The child of the kill figure: records until it is killed.
int recordUntilKilled(const QString& temporary) {
    test::TempProfile profile;
    BenchStation station(profile, temporary, CameraResolution::veryHigh);
    QElapsedTimer sinceScan;
    sinceScan.start();
    test::runTask(station.controller().startRecording(false, QString(), QStringLiteral("TH-KILLED")), 60s);
    if (station.controller().state().status != RecordingStatus::recording) return 1;
    std::fprintf(stdout, "recording %lld\n", sinceScan.elapsed());
    std::fflush(stdout);
    return QCoreApplication::exec();
}

} // namespace corvanta::bench

// Killed mid-recording with the encoder (a power cut, as far as the file can tell) 1.5, 2, 3, 4 and
// 6 s after the start scan, with two busy loops beside it: how many captures come back into the
// library at the next start, each holding at least all but the last 1.5 s before the kill.
CORVANTA_BENCH(recording_kill) {
    const std::vector<int> killAfterMs{1500, 2000, 3000, 4000, 6000};
    const int kills = int(killAfterMs.size());
    int survived = 0;
    std::vector<std::unique_ptr<QProcess>> busy;
    for (int i = 0; i < 2; ++i) {
        busy.push_back(std::make_unique<QProcess>());
        busy.back()->start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
    }
    for (int kill = 0; kill < kills; ++kill) {
        QTemporaryDir shared;
        QProcess station;
        station.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        station.start(QStringLiteral("setsid"), {QCoreApplication::applicationFilePath(),
                                                 QStringLiteral("--record-until-killed"), shared.path()});
        QByteArray output;
        for (int waited = 0; waited < 600 && !output.contains("recording"); ++waited) {
            station.waitForReadyRead(100);
            output += station.readAllStandardOutput();
        }
        // The child says how long after the scan the recording was under way.
        const int sinceScan = output.mid(output.indexOf("recording") + 9).trimmed().split('\n').value(0).toInt();
        turnEventLoop(std::chrono::milliseconds(std::max(0, killAfterMs[size_t(kill)] - sinceScan)));
        ::kill(-pid_t(station.processId()), SIGKILL);
        station.waitForFinished(10000);

        test::TempProfile profile;
        BenchStation next(profile, shared.path(), CameraResolution::veryHigh);
        // As the program's start does, before anyone signs in.
        startCaptureRecovery(*next.container);
        std::vector<Recording> rows;
        for (int waited = 0; waited < 600 && rows.empty(); ++waited) {
            turnEventLoop(100ms);
            rows = test::runTask(next.container->read(recordingRepositoryProvider).getRecent(10));
        }
        const double kept = rows.size() == 1 ? test::probeMedia(rows.front().localPath).durationSeconds : 0.0;
        const bool ok = rows.size() == 1 && kept >= killAfterMs[size_t(kill)] / 1000.0 - 1.5;
        if (ok) ++survived;
        std::fprintf(stderr, "kill %.1f s after the scan (recording after %d ms): %s, %.2f s kept\n",
                     killAfterMs[size_t(kill)] / 1000.0, sinceScan, ok ? "recovered" : "LOST", kept);
    }
    for (auto& loop : busy) loop->kill(), loop->waitForFinished(2000);
    bench::report(QStringLiteral("recovered_after_kill"), survived, QStringLiteral("kills survived of %1").arg(kills),
                  kills);
}

// The operator's wait at every parcel: stopRecording until completed, 30 s simulated 1080p clip,
// and what recording costs meanwhile (this process with the simulated camera, plus the encoder).
CORVANTA_BENCH(recording_stop) {
    test::TempProfile profile;
    BenchStation station(profile, profile.folders().captures, CameraResolution::veryHigh);
    auto& controller = station.controller();

    test::runTask(controller.startRecording(false, QStringLiteral("SO-1"), QStringLiteral("TH123456789")), 60s);
    if (controller.state().status != RecordingStatus::recording) qFatal("the simulated recording did not start");
    turnEventLoop(2s);
    const auto encodersBefore = test::childProcesses(QStringLiteral("ffmpeg"));
    const qint64 self = QCoreApplication::applicationPid();
    QElapsedTimer window;
    window.start();
    const double selfBefore = cpuSeconds(self);
    const double encoderBefore = encoderCpuSeconds();
    turnEventLoop(26s);
    const double wall = seconds(window);
    const double selfCpu = cpuSeconds(self) - selfBefore;
    const double encoderCpu = encoderCpuSeconds() - encoderBefore;
    const bool steppedDown = test::childProcesses(QStringLiteral("ffmpeg")) != encodersBefore;
    turnEventLoop(2s);

    QElapsedTimer timer;
    double untilSaving = 0;
    QObject::connect(&controller, &ControllerBase::changed, &controller, [&] {
        if (controller.state().status == RecordingStatus::saving) untilSaving = seconds(timer);
    });
    timer.start();
    test::runTask(controller.stopRecording(), 30min);
    const double stopToCompleted = seconds(timer);
    if (controller.state().status != RecordingStatus::completed) qFatal("the recording was not saved");
    const auto rows = test::runTask(station.container->read(recordingRepositoryProvider).getRecent(10));
    bench::report(QStringLiteral("stop_to_completed_30s_1080p_s"), stopToCompleted, QStringLiteral("s"));
    // Where the wait goes: ending the capture (sound joined, index moved), then moving, hashing
    // and registering.
    bench::report(QStringLiteral("stop_to_completed_30s_1080p_until_saving_s"), untilSaving, QStringLiteral("s"));
    bench::report(QStringLiteral("stop_to_completed_30s_1080p_saving_s"), stopToCompleted - untilSaving,
                  QStringLiteral("s"));
    bench::report(QStringLiteral("stop_to_completed_30s_1080p_clip_duration_s"),
                  test::probeMedia(rows.front().localPath).durationSeconds, QStringLiteral("s"));
    // The simulated camera's picture and tone change together once a second: in the clip they
    // must still do so (the worst distance over the whole clip).
    const auto marks = test::markTimes(rows.front().localPath, 30);
    if (const auto offset = test::worstOffset(marks))
        bench::report(QStringLiteral("recording_sound_offset_max_s"), *offset,
                      QStringLiteral("s (%1 picture changes)").arg(marks.picture.size()));
    bench::report(QStringLiteral("recording_cpu_pct"), 100.0 * (selfCpu + encoderCpu) / wall,
                  QStringLiteral("% of one core, 1080p30 (program with simulated camera + encoder)"));
    bench::report(QStringLiteral("recording_cpu_pct_encoder"), 100.0 * encoderCpu / wall,
                  steppedDown ? QStringLiteral("% of one core, the ffmpeg encoders alone (the preset stepped down)")
                              : QStringLiteral("% of one core, the ffmpeg encoder alone"));
}

// How closely the capture file follows the camera at 1080p with both cores busy (two busy loops
// beside the station): from the start scan to the first complete fragment on disk, and the most
// the file's complete fragments fall behind the time since the scan over 12 s of recording. What
// a crash or a power cut would lose at that moment.
CORVANTA_BENCH(recording_fragments) {
    test::TempProfile profile;
    BenchStation station(profile, profile.folders().captures, CameraResolution::veryHigh);
    auto& controller = station.controller();
    std::vector<std::unique_ptr<QProcess>> busy;
    for (int i = 0; i < 2; ++i) {
        busy.push_back(std::make_unique<QProcess>());
        busy.back()->start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
    }
    const QDir captures(profile.folders().captures);
    // Seconds of picture in the capture's complete fragments, all parts together: the pictures the
    // fragments' run boxes count (read from box headers, never the pictures), at 30 a second.
    const auto covered = [&]() -> double {
        const auto be32 = [](const QByteArray& b, qsizetype at) {
            return at + 4 <= b.size() ? (quint32(quint8(b[at])) << 24) | (quint32(quint8(b[at + 1])) << 16) |
                                            (quint32(quint8(b[at + 2])) << 8) | quint32(quint8(b[at + 3]))
                                      : 0u;
        };
        qint64 pictures = 0;
        for (const auto& name : captures.entryList({QStringLiteral("capture-*.mp4")}, QDir::Files, QDir::Name)) {
            QFile file(captures.filePath(name));
            const qint64 complete = completeFragmentsLength(file.fileName());
            if (complete <= 0 || !file.open(QIODevice::ReadOnly)) continue;
            for (qint64 at = 0; at + 8 <= complete;) {
                file.seek(at);
                const QByteArray header = file.read(8);
                const qint64 size = be32(header, 0);
                if (size < 8) break;
                if (header.mid(4, 4) == "moof") {
                    file.seek(at);
                    const QByteArray moof = file.read(size);
                    for (qsizetype i = moof.indexOf("trun"); i >= 4; i = moof.indexOf("trun", i + 4))
                        pictures += be32(moof, i + 8); // after the box type: version and flags, then the count
                }
                at += size;
            }
        }
        return double(pictures) / 30.0;
    };
    QElapsedTimer sinceScan;
    std::optional<double> firstFragment;
    double worstLag = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const double now = seconds(sinceScan);
        const double onDisk = covered();
        if (onDisk > 0 && !firstFragment) firstFragment = now;
        if (firstFragment) worstLag = std::max(worstLag, now - onDisk);
    });
    sinceScan.start();
    poll.start(250);
    test::runTask(controller.startRecording(false, QStringLiteral("SO-1"), QStringLiteral("TH123456789")), 60s);
    if (controller.state().status != RecordingStatus::recording) qFatal("the simulated recording did not start");
    turnEventLoop(12s);
    poll.stop();
    test::runTask(controller.stopRecording(), 5min);
    for (auto& loop : busy) loop->kill(), loop->waitForFinished(2000);
    bench::report(QStringLiteral("first_fragment_after_scan_s"), firstFragment.value_or(-1), QStringLiteral("s"));
    bench::report(QStringLiteral("capture_lag_max_s"), worstLag, QStringLiteral("s (file behind the camera, 12 s at 1080p, two busy loops)"));
}
