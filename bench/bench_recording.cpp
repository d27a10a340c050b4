#include "features/library/data/recordings_schema.h"
#include "bench.h"

#include "core/database/app_database.h"
#include "core/logging/app_logger.h"
#include "core/platform/installation_config.h"
#include "app/wiring/core_providers.h"
#include "app/wiring/record_providers.h"
#include "app/wiring/library_providers.h"
#include "app/wiring/settings_providers.h"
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
    test::runTask(station.controller().startRecording(false, QString(), QStringLiteral("TH-KILLED")), 60s);
    if (station.controller().state().status != RecordingStatus::recording) return 1;
    std::fputs("recording\n", stdout);
    std::fflush(stdout);
    return QCoreApplication::exec();
}

} // namespace corvanta::bench

// Killed mid-recording with the encoder (a power cut, as far as the file can tell) at moments
// spread over the first seconds: how many captures come back into the library at the next start.
CORVANTA_BENCH(recording_kill) {
    const int kills = 5;
    int survived = 0;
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
        turnEventLoop(std::chrono::milliseconds(1300 + 700 * kill));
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
        const bool ok = rows.size() == 1 && test::probeMedia(rows.front().localPath).durationSeconds >= 0.9;
        if (ok) ++survived;
        std::fprintf(stderr, "kill %d after %d ms: %s\n", kill, 1300 + 700 * kill, ok ? "recovered" : "LOST");
    }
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
