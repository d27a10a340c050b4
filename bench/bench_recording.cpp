#include "features/recordings/data/recordings_schema.h"
#include "bench.h"

#include "core/database/app_database.h"
#include "core/logging/app_logger.h"
#include "core/platform/installation_config.h"
#include "core/container/core_providers.h"
#include "features/record/record_providers.h"
#include "features/recordings/recordings_providers.h"
#include "features/settings/settings_providers.h"
#include "features/record/data/video_overlay_service.h"
#include "features/record/presentation/recording_controller.h"
#include "features/recordings/domain/recording_repository.h"
#include "record/fake_camera_service.h"
#include "support/media.h"
#include "support/run_task.h"
#include "support/temp_profile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

using namespace corvanta;
using namespace std::chrono_literals;

namespace {

double seconds(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e9; }

void turnEventLoop(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

EvidenceOverlayRequest evidenceFor(const QString& input) {
    EvidenceOverlayRequest request;
    request.inputPath = input;
    request.trackingNumber = QStringLiteral("TH123456789");
    request.orderNumber = QStringLiteral("SO-2025-0042");
    request.weightText = QStringLiteral("1.25 kg");
    request.shopName = QStringLiteral("ร้านทดสอบ");
    request.stationName = QStringLiteral("Packing-01");
    request.startedAt = QDateTime::currentDateTime();
    request.showShopNameOverlay = true;
    request.showStationOverlay = true;
    return request;
}

// The same burn, once as the plain tool command and once through the service; each on a fresh
// copy of the clip (the service deletes its input on success).
double directBurnSeconds(const QString& clip, const QString& work, const QString& font,
                         const std::optional<QString>& logo) {
    const QString input = QDir(work).filePath(QStringLiteral("direct.mp4"));
    QFile::remove(input);
    QFile::remove(VideoOverlayService::outputPathFor(input));
    if (!QFile::copy(clip, input)) qFatal("cannot copy the clip");
    const auto arguments = VideoOverlayService::arguments(evidenceFor(input), font, logo);
    QProcess ffmpeg;
    QElapsedTimer timer;
    timer.start();
    ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0) qFatal("direct ffmpeg run failed");
    return seconds(timer);
}

double serviceBurnSeconds(VideoOverlayService& service, const QString& clip, const QString& work) {
    const QString input = QDir(work).filePath(QStringLiteral("service.mp4"));
    QFile::remove(input);
    QFile::remove(VideoOverlayService::outputPathFor(input));
    if (!QFile::copy(clip, input)) qFatal("cannot copy the clip");
    QElapsedTimer timer;
    timer.start();
    const QString output = test::runTask(service.burnEvidenceOverlay(evidenceFor(input)), 30min);
    const double elapsed = seconds(timer);
    if (QFileInfo(output).size() <= 0) qFatal("the service burned nothing");
    return elapsed;
}

} // namespace

// The overlay burn: the service against the same ffmpeg command run directly.
CORVANTA_BENCH(recording_overlay) {
    QTemporaryDir work;
    const QString font = InstallationConfig::defaultOverlayFontFile();
    {
        const QString clip = work.filePath(QStringLiteral("clip_1080p_30s.mp4"));
        const auto made = test::runTool(
            QStringLiteral("ffmpeg"),
            {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=30", "-f", "lavfi",
             "-i", "sine=frequency=440:sample_rate=48000", "-t", "30", "-c:v", "libx264", "-preset", "ultrafast",
             "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", "-y", clip},
            600000);
        if (made.exitCode != 0) qFatal("cannot make the 1080p clip");

        VideoOverlayService service({font, QCoreApplication::applicationDirPath(), QStringLiteral("ffmpeg")});
        const auto logo = test::runTask(service.resolveLogoPath());
        // Alternated and repeated; the fastest of each side is the least disturbed by the machine.
        std::vector<double> direct;
        std::vector<double> viaService;
        for (int round = 0; round < 2; ++round) {
            direct.push_back(directBurnSeconds(clip, work.path(), font, logo));
            viaService.push_back(serviceBurnSeconds(service, clip, work.path()));
        }
        const double best = *std::min_element(direct.begin(), direct.end());
        const double bestService = *std::min_element(viaService.begin(), viaService.end());
        bench::report(QStringLiteral("overlay_burn_ratio"), bestService, QStringLiteral("s"), best);
    }
}

// The operator's wait at every parcel: stopRecording until completed, 30 s simulated 1080p clip.
CORVANTA_BENCH(recording_stop) {
    const QString font = InstallationConfig::defaultOverlayFontFile();
    {
        test::TempProfile profile;
        auto logger = std::make_shared<AppLogger>(AppLogger::Options{false});
        auto database = std::make_shared<AppDatabase>(logger, profile.folders().applicationSupport, recordingsDatabaseSchema());
        test::runTask(database->initialize());
        auto settingsRepository = std::make_shared<test::MemorySettingsRepository>();
        settingsRepository->stored = AppSettings{}.copyWith({.storageFolder = profile.file(QStringLiteral("library")),
                                                             .cameraResolution = CameraResolution::veryHigh,
                                                             .cameraFps = 30,
                                                             .recordAudio = true});
        InstallationConfig config;
        config.cameraBackend = QStringLiteral("simulated");
        config.overlayFontFile = font;
        ServiceContainer::Overrides overrides;
        overrides.set(appLoggerProvider, logger)
            .set(appDatabaseProvider, database)
            .set(settingsRepositoryProvider, std::shared_ptr<SettingsRepository>(settingsRepository))
            .set(initialSettingsProvider, std::make_shared<AppSettings>(settingsRepository->stored))
            .set(installationConfigProvider, std::make_shared<InstallationConfig>(config))
            .set(appFoldersProvider, std::make_shared<AppFolders>(profile.folders()));
        ServiceContainer container(std::move(overrides));
        auto& controller = container.read(recordingControllerProvider);

        test::runTask(controller.startRecording(false, QStringLiteral("SO-1"), QStringLiteral("TH123456789")), 60s);
        if (controller.state().status != RecordingStatus::recording) qFatal("the simulated recording did not start");
        turnEventLoop(30s);
        QElapsedTimer timer;
        double untilSaving = 0;
        QObject::connect(&controller, &ControllerBase::changed, &controller, [&] {
            if (controller.state().status == RecordingStatus::saving) untilSaving = seconds(timer);
        });
        timer.start();
        test::runTask(controller.stopRecording(), 30min);
        const double stopToCompleted = seconds(timer);
        if (controller.state().status != RecordingStatus::completed) qFatal("the recording was not saved");
        const auto rows = test::runTask(container.read(recordingRepositoryProvider).getRecent(10));
        bench::report(QStringLiteral("stop_to_completed_30s_1080p_s"), stopToCompleted, QStringLiteral("s"));
        // Where the wait goes: ending the capture and releasing the camera, then burning, moving,
        // hashing and registering.
        bench::report(QStringLiteral("stop_to_completed_30s_1080p_until_saving_s"), untilSaving, QStringLiteral("s"));
        bench::report(QStringLiteral("stop_to_completed_30s_1080p_saving_s"), stopToCompleted - untilSaving,
                      QStringLiteral("s"));
        // How long the clip really is: the simulated capture may fall behind real time on a busy machine.
        bench::report(QStringLiteral("stop_to_completed_30s_1080p_clip_duration_s"),
                      test::probeDuration(rows.front().localPath), QStringLiteral("s"));
        test::runTask(container.shutdown(), 60s);
    }
}
