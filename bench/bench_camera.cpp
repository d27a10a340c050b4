// Camera figures, measured through the fake GStreamer camera of the test fixtures (a typical
// webcam's offers) with both cores busy: how many of 20 three-second 1080p clips come out
// playable, 4:2:0 H.264 and as long as the time between the scans (within 0.2 s), with sound off
// and on, and how long opening takes until the first picture arrives.
#include "bench.h"

#include "core/errors/app_error.h"
#include "features/record/data/platform_camera_service.h"
#include "record/media_probe.h"
#include "support/run_task.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace corvanta;
using namespace std::chrono_literals;

namespace {

struct Run {
    int playable = 0;
    int reportedFailures = 0;  // the adapter said the clip failed
    int brokenButReturned = 0; // returned as finished yet not playable: must stay 0
    std::vector<double> openMs;
    double worstLengthError = 0; // clip length against the time between the two scans, s
};

Run recordClips(bool audio, int clips) {
    // Both cores kept busy meanwhile, as on a desk running other programs.
    test::BusyLoops load;
    QTemporaryDir folder;
    folder.setAutoRemove(!qEnvironmentVariableIsSet("CORVANTA_BENCH_KEEP_CLIPS"));
    PlatformCameraService::Options options;
    options.captureFolder = folder.path();
    PlatformCameraService service(options);
    Run run;
    (void)test::runTask(service.discoverDevices());
    for (int i = 0; i < clips; ++i) {
        try {
            QElapsedTimer opening;
            opening.start();
            test::runTask(service.initialize("0", {CameraResolution::veryHigh, 30, audio}), 60s);
            run.openMs.push_back(double(opening.elapsed()));
            QElapsedTimer scans;
            scans.start();
            test::runTask(service.startVideoRecording(), 60s);
            QTest::qWait(3000);
            const double scanToScan = double(scans.elapsed()) / 1000.0;
            const QString path = test::runTask(service.stopVideoRecording(), 60s);
            const auto probe = test::probeMedia(path);
            run.worstLengthError = std::max(run.worstLengthError, qAbs(probe.durationSeconds - scanToScan));
            const bool ok = probe.readable && test::decodesCleanly(path) && probe.pixelFormat == "yuv420p" &&
                            probe.videoCodec == "h264" && qAbs(probe.durationSeconds - scanToScan) <= 0.2 &&
                            (!audio || !probe.audioCodec.isEmpty());
            if (ok) {
                ++run.playable;
            } else {
                ++run.brokenButReturned;
                std::fprintf(stderr, "clip %d returned but not playable: %s\n", i, qPrintable(path));
            }
        } catch (const std::exception&) {
            ++run.reportedFailures;
            std::fprintf(stderr, "clip %d (audio %s) failed: %s\n", i, audio ? "on" : "off",
                         errorText(std::current_exception()).toUtf8().constData());
        }
        try {
            test::runTask(service.dispose(), 60s);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "closing after clip %d failed: %s\n", i, e.what());
        }
    }
    return run;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

CORVANTA_BENCH(camera) {
#ifndef CORVANTA_FAKE_CAMERA_DIR
    std::fprintf(stderr, "camera: the fake camera plugin was not built; nothing measured\n");
    return;
#else
    // Before the media layer starts: it reads these once.
    qputenv("GST_PLUGIN_PATH", CORVANTA_FAKE_CAMERA_DIR);
    qputenv("GST_REGISTRY", CORVANTA_FAKE_CAMERA_DIR "/registry.bin");
    // A typical webcam: raw 4:2:2 at Full HD first, then I420.
    qputenv("CORVANTA_FAKE_CAMERA_CAPS", "video/x-raw,format=YUY2,width=1920,height=1080,framerate=30/1;"
                                         "video/x-raw,format=I420,width=1280,height=720,framerate=30/1");
    // CORVANTA_BENCH_CAMERA_CLIPS shortens a trial run; the reported figures use 20.
    const int clips = qEnvironmentVariableIsSet("CORVANTA_BENCH_CAMERA_CLIPS")
                          ? qEnvironmentVariableIntValue("CORVANTA_BENCH_CAMERA_CLIPS")
                          : 20;

    const Run video = recordClips(false, clips);
    bench::report("capture_reliability_video", video.playable, QStringLiteral("playable clips of %1").arg(clips), clips);
    bench::report("capture_failures_reported_video", video.reportedFailures, "clips");
    bench::report("capture_broken_but_returned_video", video.brokenButReturned, "clips");
    bench::report("capture_length_error_max_video_s", video.worstLengthError, "s");
    bench::report("camera_open_to_first_frame_ms", median(video.openMs), "ms (median)");
    bench::report("camera_open_to_first_frame_max_ms",
                  video.openMs.empty() ? 0 : *std::max_element(video.openMs.begin(), video.openMs.end()), "ms");

    const Run sound = recordClips(true, clips);
    bench::report("capture_reliability_audio", sound.playable, QStringLiteral("playable clips of %1").arg(clips), clips);
    bench::report("capture_failures_reported_audio", sound.reportedFailures, "clips");
    bench::report("capture_broken_but_returned_audio", sound.brokenButReturned, "clips");
    bench::report("capture_length_error_max_audio_s", sound.worstLengthError, "s");
#endif
}
