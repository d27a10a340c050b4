// Compression figures: the service against the same ffmpeg command run directly (60 s 720p), and
// the wall time of compressing a 60 s 1080p clip with the default settings.
#include "bench.h"

#include "features/compression/data/video_compression_service.h"
#include "support/media.h"
#include "support/run_task.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace corvanta;
using namespace std::chrono_literals;

namespace {

// Builds a 60 s synthetic source in `work` using ffmpeg alone: a moving test pattern at 30 fps
// plus a 440 Hz tone, encoded as ultrafast 4:2:0 H.264 with AAC. A `size` such as "1280x720" both
// names the file and sets the frame size. The tool gets up to 600000 ms, and a nonzero exit ends
// the whole bench run.
QString makeSource(const QTemporaryDir& work, const QString& size) {
    const QString clip = work.filePath(QStringLiteral("clip_%1_60s.mp4").arg(size));
    const auto made = test::runTool(
        QStringLiteral("ffmpeg"),
        {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", QStringLiteral("testsrc2=size=%1:rate=30").arg(size),
         "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", "60", "-c:v", "libx264", "-preset",
         "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", "-y", clip},
        600000);
    if (made.exitCode != 0) qFatal("cannot make the %s clip", qPrintable(size));
    return clip;
}

Recording recordingOf(const QString& clip) {
    Recording r;
    r.uuid = QStringLiteral("bench");
    r.localPath = clip;
    // Set to 60 to match the length of every generated clip.
    r.durationSeconds = 60;
    return r;
}

double serviceSeconds(VideoCompressionService& service, const QString& clip) {
    QElapsedTimer timer;
    timer.start();
    // Uses default settings and a 1800 s limit. The timer covers the whole task, including
    // anything the service does before and after ffmpeg.
    const auto result = test::runTask(service.compress(recordingOf(clip), CompressionSettings{}), 1800s);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    // The output is removed so that no earlier round's result sits beside the clip.
    QFile::remove(result.outputPath);
    return seconds;
}

// The command the service builds, started and waited for without the service around it.
double directSeconds(const QString& clip) {
    const CompressionSettings settings;
    const QString output = VideoCompressionService::outputPathFor(clip);
    // The arguments come from the service's own static helpers, with the same default settings and
    // a 60 s plan. Only the service wrapped around the command differs between the two timings.
    const auto args = VideoCompressionService::arguments(clip, output, settings, VideoCompressionService::plan(60, settings));
    QElapsedTimer timer;
    timer.start();
    // 1800000 ms is the same 30-minute limit the service run gets.
    const auto run = test::runTool(QStringLiteral("ffmpeg"), args, 1800000);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    if (run.exitCode != 0) qFatal("direct compression failed: %s", run.err.constData());
    QFile::remove(output);
    return seconds;
}

} // namespace

CORVANTA_BENCH(compression) {
    QTemporaryDir work;
    VideoCompressionService service(QString{});
    {
        const QString clip = makeSource(work, QStringLiteral("1280x720"));
        // Alternated and repeated; the fastest of each side is the least disturbed by the machine.
        std::vector<double> direct;
        std::vector<double> viaService;
        // Each round runs the direct command first and then the service.
        for (int round = 0; round < 2; ++round) {
            direct.push_back(directSeconds(clip));
            viaService.push_back(serviceSeconds(service, clip));
        }
        // Reports the service's best time, with the best direct time as the baseline.
        bench::report(QStringLiteral("compress_overhead_ratio"), *std::min_element(viaService.begin(), viaService.end()),
                      QStringLiteral("s"), *std::min_element(direct.begin(), direct.end()));
        QFile::remove(clip);
    }
    {
        const QString clip = makeSource(work, QStringLiteral("1920x1080"));
        // A single run with no baseline.
        bench::report(QStringLiteral("compress_60s_1080p_s"), serviceSeconds(service, clip), QStringLiteral("s"));
    }
}
