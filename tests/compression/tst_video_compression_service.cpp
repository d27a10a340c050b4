// The compression service: its arithmetic and command, and real ffmpeg runs on small generated clips.
#include "core/errors/app_error.h"
#include "core/platform/platform_info.h"
#include "features/compression/data/video_compression_service.h"
#include "support/media.h"
#include "support/run_task.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace corvanta;
using namespace std::chrono_literals;
using Remaining = std::optional<std::chrono::milliseconds>;

// Registering these types lets QTest data columns carry them; Remaining is the optional time-left
// value that the progress rows compare.
Q_DECLARE_METATYPE(CompressionResolution)
Q_DECLARE_METATYPE(CompressionHardware)
Q_DECLARE_METATYPE(Remaining)

namespace {

// A clip that compresses poorly (noise), so that a size-targeted copy is clearly smaller.
bool makeNoisyClip(const QString& path, int seconds, const QString& size) {
    // A test pattern with a noise filter that changes every frame, plus a sine tone so the clip
    // has audio; -t cuts the output at the given seconds. The noise keeps the source large, so a
    // size-targeted copy is clearly smaller.
    const QStringList args{"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                           QStringLiteral("testsrc=size=%1:rate=10,noise=alls=40:allf=t").arg(size), "-f", "lavfi",
                           "-i", "sine=frequency=440:sample_rate=44100", "-t", QString::number(seconds), "-c:v",
                           "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", "-y",
                           path};
    // Only the exit code is checked; later probes of the file show whether the clip is usable.
    return test::runTool(QStringLiteral("ffmpeg"), args).exitCode == 0;
}

// Only the fields these tests need are filled. durationSeconds is the stated duration that plan
// uses and need not match the file: neverEnlargesAndDropsAudio states 600 for a 2 s clip to reach
// the rate floor.
Recording clipAt(const QString& path, qint64 durationSeconds) {
    Recording r;
    r.uuid = QStringLiteral("clip");
    r.localPath = path;
    r.durationSeconds = durationSeconds;
    return r;
}

// A stand-in ffmpeg placed beside the program: notes that it ran and whether the output it was
// given already existed, then behaves as `body` says.
void writeFakeFfmpeg(const QString& folder, const QString& body) {
    // The service looks for an ffmpeg in the folder it is given; bundledFfmpegAndMissingOutput
    // checks that this file's path is the one returned.
    const QString path = QDir(folder).filePath(QStringLiteral("ffmpeg"));
    QFile script(path);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The `for last` loop leaves the final argument, the output path, in $last. Each run appends
    // "ran" to a log in the folder, and also "existed" if the output was already there, so a test
    // can tell whether the service deleted an earlier output before starting.
    script.write(QStringLiteral("#!/bin/sh\n"
                                "for last; do :; done\n"
                                "echo ran >> \"%1/ran\"\n"
                                "[ -e \"$last\" ] && echo existed >> \"%1/ran\"\n"
                                "%2\n")
                     .arg(folder, body)
                     .toUtf8());
    script.close();
    // Owner-only execute permission is enough for the service to start the script.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// Returns an empty string when the file is absent, so a missing log compares unequal to "ran\n".
QString fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// The real-encode tests build the service with an empty program folder, so they need a working
// ffmpeg on the search path.
class TestVideoCompressionService : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Made once in initTestCase and shared by several tests.
    QString m_smallClip; // 2 s, 320x240, with audio

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_smallClip = m_dir.filePath(QStringLiteral("small.mp4"));
        // A failure here stops the whole test case, since every test that uses m_smallClip depends
        // on it.
        QVERIFY(test::makeClip(m_smallClip, 2.0));
    }

    // Expected values are in kbit/s, except height. Worked through the first row: 25 MB over 60 s
    // is 3276.8 kbit/s in total, minus 96 for audio gives 3180.8, rounded to 3181. Peak is video ×
    // 1.15 (3658.15 → 3658), and the buffer is twice the video rate (6362).
    void plan_data() {
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<int>("targetMb");
        QTest::addColumn<CompressionResolution>("resolution");
        QTest::addColumn<bool>("removeAudio");
        QTest::addColumn<int>("video");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("peak");
        QTest::addColumn<int>("buffer");
        using R = CompressionResolution;
        // 25 MB over 60 s: 3180.8 kbit/s rounds up.
        QTest::newRow("60 s defaults") << qint64(60) << 25 << R::automatic << false << 3181 << 1080 << 3658 << 6362;
        // A zero duration is treated as one second; the rate that gives is capped at 50000, with
        // peak 57500 and buffer 100000.
        QTest::newRow("0 s counts as 1 s") << qint64(0) << 25 << R::automatic << false << 50000 << 1080 << 57500 << 100000;
        // A very long duration gives a tiny rate that is raised to the 300 floor, and the
        // automatic height drops to 480.
        QTest::newRow("longer than a day") << qint64(200000) << 25 << R::automatic << false << 300 << 480 << 345 << 600;
        // 3276.8 × 60 / 300 = 655.36, minus 96 = 559.36, which becomes 559: rounding is to the
        // nearest value, not up. Peak 559 × 1.15 = 642.85 → 643.
        QTest::newRow("300 s picks 480") << qint64(300) << 25 << R::automatic << false << 559 << 480 << 643 << 1118;
        // 327.68 − 96 = 231.68 is below the floor, so 300.
        QTest::newRow("600 s raised to 300") << qint64(600) << 25 << R::automatic << false << 300 << 480 << 345 << 600;
        // Without audio nothing is subtracted: 3276.8 → 3277, and peak 3768.55 → 3769.
        QTest::newRow("no audio in the rate") << qint64(60) << 25 << R::automatic << true << 3277 << 1080 << 3769 << 6554;
        // 10 MB over 60 s: 1310.72 - 96 -> 1215, between 800 and 1600.
        QTest::newRow("auto picks 720") << qint64(60) << 10 << R::automatic << false << 1215 << 720 << 1397 << 2430;
        // The auto limits by the rounded rate: 1600 and 800 are the lower bounds of their steps.
        QTest::newRow("auto at 1600") << qint64(983) << 200 << R::automatic << true << 1600 << 1080 << 1840 << 3200;
        // The automatic height is 1080 at 1600 or more, 720 at 800 or more, and 480 below that.
        // These rows sit on each side of both bounds.
        QTest::newRow("auto at 1599") << qint64(116) << 25 << R::automatic << false << 1599 << 720 << 1839 << 3198;
        // 799.7 rounds to 800 before the bound is checked, so the height is 720 rather than 480.
        QTest::newRow("auto at 799.7") << qint64(439) << 50 << R::automatic << false << 800 << 720 << 920 << 1600;
        QTest::newRow("auto at 799") << qint64(246) << 25 << R::automatic << true << 799 << 480 << 919 << 1598;
        // A fixed resolution sets the height whatever the rate; the rate arithmetic is unchanged.
        QTest::newRow("fixed 720") << qint64(60) << 25 << R::p720 << false << 3181 << 720 << 3658 << 6362;
        QTest::newRow("fixed 1080 at a low rate") << qint64(600) << 25 << R::p1080 << false << 300 << 1080 << 345 << 600;
        // 200 MB over 60 s: 26214.4 − 96 = 26118.4 → 26118, which stays under the 50000 cap.
        QTest::newRow("fixed 480") << qint64(60) << 200 << R::p480 << false << 26118 << 480 << 30036 << 52236;
    }

    // plan is static and reads only the duration and the settings, so no ffmpeg is needed.
    void plan() {
        QFETCH(qint64, duration);
        QFETCH(int, targetMb);
        QFETCH(CompressionResolution, resolution);
        QFETCH(bool, removeAudio);
        // Fields that are not named keep CompressionSettings' defaults, which supply the 96 kbit/s
        // audio seen in the rows.
        const CompressionSettings settings{.targetSizeMb = targetMb, .resolution = resolution, .removeAudio = removeAudio};
        const auto plan = VideoCompressionService::plan(duration, settings);
        QTEST(plan.videoBitrateKbps, "video");
        QTEST(plan.heightLimit, "height");
        QTEST(plan.peakBitrateKbps, "peak");
        QTEST(plan.bufferKbps, "buffer");
    }

    // Each hardware choice maps to one H.264 encoder name, which appears after -c:v in the
    // command.
    void encoderByHardware_data() {
        QTest::addColumn<CompressionHardware>("hardware");
        QTest::addColumn<QString>("encoder");
        QTest::newRow("software") << CompressionHardware::software << "libx264";
        QTest::newRow("nvidia") << CompressionHardware::nvidia << "h264_nvenc";
        QTest::newRow("intel") << CompressionHardware::intel << "h264_qsv";
        QTest::newRow("videoToolbox") << CompressionHardware::videoToolbox << "h264_videotoolbox";
    }

    void encoderByHardware() {
        QFETCH(CompressionHardware, hardware);
        // Only the hardware is set; the encoder does not depend on the duration.
        QTEST(VideoCompressionService::plan(60, {.hardware = hardware}).encoder, "encoder");
    }

    // Checks the full default command in its exact order. -y overwrites an earlier output, and
    // 0:a? maps audio only if the source has it. The scale filter keeps the width even (-2) and
    // never exceeds the input height. -progress pipe:1 writes key=value lines to standard output
    // for progressFrom.
    void argumentsInOrder() {
        const CompressionSettings defaults;
        const auto plan = VideoCompressionService::plan(60, defaults);
        const QStringList expected{"-hide_banner", "-y", "-i", "/clips/A.mp4", "-map", "0:v:0", "-map", "0:a?",
                                   "-vf", "scale=-2:'min(1080,ih)'", "-c:v", "libx264", "-preset", "medium",
                                   "-b:v", "3181k", "-maxrate", "3658k", "-bufsize", "6362k", "-c:a", "aac", "-b:a",
                                   "96k", "-movflags", "+faststart", "-progress", "pipe:1", "-nostats",
                                   "/clips/A.compressed.mp4"};
        QCOMPARE(VideoCompressionService::arguments("/clips/A.mp4", "/clips/A.compressed.mp4", defaults, plan), expected);

        // Without audio: "-an" in place of the audio arguments; the optional audio map stays.
        const CompressionSettings silent{.preset = CompressionPreset::veryslow, .removeAudio = true};
        const auto args = VideoCompressionService::arguments("/a.mp4", "/a.compressed.mp4", silent,
                                                             VideoCompressionService::plan(60, silent));
        // With removeAudio, -an replaces the audio codec and rate, but the optional audio map at
        // positions 4 to 7 stays.
        QVERIFY(args.contains("-an"));
        QVERIFY(!args.contains("-c:a") && !args.contains("-b:a"));
        QCOMPARE(args.mid(4, 4), (QStringList{"-map", "0:v:0", "-map", "0:a?"}));
        QCOMPARE(args.at(args.indexOf("-preset") + 1), QStringLiteral("veryslow"));
        // 3277k is the no-audio rate for 25 MB over 60 s, as in the plan rows.
        QCOMPARE(args.at(args.indexOf("-b:v") + 1), QStringLiteral("3277k"));
    }

    // The last suffix is replaced with .compressed.mp4 whatever the source container; dots earlier
    // in the base name stay, as the second case shows.
    void outputPath() {
        QCOMPARE(VideoCompressionService::outputPathFor("/c/A.mp4"), QStringLiteral("/c/A.compressed.mp4"));
        QCOMPARE(VideoCompressionService::outputPathFor("/c/TH1_2025.01.mov"), QStringLiteral("/c/TH1_2025.01.compressed.mp4"));
    }

    // Each row is one line of ffmpeg's -progress output, with the clip's stated duration and the
    // wall time so far. out_time_ms counts microseconds, so 30000000 over 60 s is 0.5.
    void progressLines_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<bool>("isProgress");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<Remaining>("remaining");
        // Time left is elapsed × (1 − fraction) / fraction: 10000 × 0.5 / 0.5 = 10000 ms.
        QTest::newRow("half way") << QByteArray("out_time_ms=30000000") << qint64(60) << qint64(10000) << true << 0.5
                                  << Remaining(10000ms);
        // A value that is not a number still counts as a progress line, at fraction 0 with no
        // estimate.
        QTest::newRow("not a number") << QByteArray("out_time_ms=N/A") << qint64(60) << qint64(10000) << true << 0.0
                                      << Remaining();
        // The fraction is clamped to 1.0 and the time left to zero.
        QTest::newRow("beyond the end") << QByteArray("out_time_ms=90000000") << qint64(60) << qint64(4000) << true
                                        << 1.0 << Remaining(0ms);
        // At 0.01 of the clip no estimate is given yet.
        QTest::newRow("first percent: no estimate") << QByteArray("out_time_ms=600000") << qint64(60) << qint64(500)
                                                    << true << 0.01 << Remaining();
        // 0.25 of the clip after 1001 ms: 3003 ms left.
        QTest::newRow("estimate rounds") << QByteArray("out_time_ms=1000000") << qint64(4) << qint64(1001) << true
                                         << 0.25 << Remaining(3003ms);
        // A negative position is clamped to 0 and gives no estimate.
        QTest::newRow("negative position") << QByteArray("out_time_ms=-5000") << qint64(60) << qint64(100) << true
                                           << 0.0 << Remaining();
        // Only out_time_ms counts; out_time and progress=end give no progress, so the caller skips
        // those lines.
        QTest::newRow("other key") << QByteArray("out_time=00:00:30.000000") << qint64(60) << qint64(100) << false
                                   << 0.0 << Remaining();
        QTest::newRow("progress end") << QByteArray("progress=end") << qint64(60) << qint64(100) << false << 0.0
                                      << Remaining();
    }

    // The fraction and time left are compared only when the line is a progress line.
    void progressLines() {
        QFETCH(QByteArray, line);
        QFETCH(qint64, duration);
        QFETCH(qint64, elapsedMs);
        QFETCH(bool, isProgress);
        const auto progress = VideoCompressionService::progressFrom(line, duration, elapsedMs);
        QCOMPARE(progress.has_value(), isProgress);
        if (!progress) return;
        QTEST(progress->fraction, "fraction");
        QTEST(progress->remaining, "remaining");
    }

    // A noisy 720-line clip with a 1 MB target over 4 s, limited to 480 lines.
    void compressesARealClip() {
        const QString source = m_dir.filePath(QStringLiteral("TH1_noise.mp4"));
        QVERIFY(makeNoisyClip(source, 4, QStringLiteral("1280x720")));
        const qint64 sourceSize = QFileInfo(source).size();
        // A file already at the output path checks that the run replaces it instead of failing or
        // keeping its text.
        const QString earlier = VideoCompressionService::outputPathFor(source);
        QFile stale(earlier);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("an earlier run");
        stale.close();

        // With an empty program folder, the service runs the ffmpeg found on the search path.
        VideoCompressionService service({});
        std::vector<double> fractions;
        Remaining lastRemaining;
        auto onProgress = [&](double fraction, Remaining remaining) {
            fractions.push_back(fraction);
            lastRemaining = remaining;
        };
        // 1 MB over 4 s is 1966.08 kbit/s, minus 64 for audio gives 1902. That is about 1 MB for
        // the copy, far below the noisy 720-line source.
        const CompressionSettings settings{.targetSizeMb = 1, .resolution = CompressionResolution::p480,
                                           .preset = CompressionPreset::ultrafast, .audioBitrateKbps = 64};
        // Errors from compress arrive as exceptions through runTask, which the later failure tests
        // rely on.
        const auto result = test::runTask(service.compress(clipAt(source, 4), settings, onProgress), 60s);

        // The copy is written to the same path as the earlier file, whose text it replaces.
        QCOMPARE(result.outputPath, earlier);
        QCOMPARE(result.size, QFileInfo(earlier).size());
        QVERIFY2(result.size < sourceSize / 2, qPrintable(QStringLiteral("%1 of %2").arg(result.size).arg(sourceSize)));
        const auto earlierProbe = test::probeMedia(earlier);
        QCOMPARE(earlierProbe.height, 480);
        // 1280 × 480 / 720 = 853.33, which the -2 in the scale filter turns into the even width
        // 854.
        QCOMPARE(earlierProbe.width, 854);
        QCOMPARE(earlierProbe.audioCodec, QStringLiteral("aac"));
        // The source keeps its size: compression never writes to it.
        QCOMPARE(QFileInfo(source).size(), sourceSize);

        // There must be at least one ffmpeg report plus the final 1.0. The fractions never
        // decrease, and the last callback carries zero time left.
        QVERIFY2(fractions.size() >= 2, "ffmpeg's reports and the final one");
        QVERIFY(std::is_sorted(fractions.begin(), fractions.end()));
        QCOMPARE(fractions.back(), 1.0);
        QCOMPARE(lastRemaining, Remaining(0ms));
    }

    // A picture smaller than the limit is never enlarged; without audio the copy has none. (A
    // long stated duration keeps the rate at its floor, so the copy is smaller and kept.)
    void neverEnlargesAndDropsAudio() {
        // 320×240 is below the 720 limit chosen below.
        const QString source = m_dir.filePath(QStringLiteral("noise240.mp4"));
        QVERIFY(makeNoisyClip(source, 2, QStringLiteral("320x240")));
        VideoCompressionService service({});
        const CompressionSettings settings{.resolution = CompressionResolution::p720,
                                           .preset = CompressionPreset::ultrafast, .removeAudio = true};
        // The stated 600 s with the default 25 MB target gives the 300 kbit/s floor, so even a
        // noisy 2 s clip comes out smaller and is kept.
        const auto result = test::runTask(service.compress(clipAt(source, 600), settings), 60s);
        QVERIFY(!result.keptOriginal);
        const auto probe = test::probeMedia(result.outputPath);
        // min(720, 240) keeps the input height, so the picture is not enlarged.
        QCOMPARE(probe.height, 240);
        // An empty codec name means the copy has no audio stream.
        QCOMPARE(probe.audioCodec, QString());
    }

    // A short, simple clip comes out larger at the target's rate: the copy is deleted and the
    // result says so, with both sizes; the clip itself is untouched.
    void copyNoSmallerIsNotKept() {
        // The default 25 MB target over 2 s gives a rate far above what this simple clip needs.
        const qint64 original = QFileInfo(m_smallClip).size();
        VideoCompressionService service({});
        const CompressionSettings settings{.preset = CompressionPreset::ultrafast};
        const auto result = test::runTask(service.compress(clipAt(m_smallClip, 2), settings), 60s);
        // When the original is kept, outputPath is empty, but size still reports the discarded
        // copy for comparison with originalSize.
        QVERIFY(result.keptOriginal);
        QVERIFY(result.outputPath.isEmpty());
        QCOMPARE(result.originalSize, original);
        QVERIFY2(result.size >= original, qPrintable(QStringLiteral("%1 -> %2").arg(original).arg(result.size)));
        // The larger copy must be deleted, not left beside the clip.
        QVERIFY(!QFileInfo::exists(VideoCompressionService::outputPathFor(m_smallClip)));
        QCOMPARE(QFileInfo(m_smallClip).size(), original);
    }

    // ffmpeg's own message first; the copy it began is gone.
    void encoderTheInstalledFfmpegLacks() {
        VideoCompressionService service({});
        // The test expects the installed ffmpeg to lack this encoder, so the run fails after
        // ffmpeg has read the input.
        const CompressionSettings settings{.hardware = CompressionHardware::videoToolbox};
        try {
            test::runTask(service.compress(clipAt(m_smallClip, 2), settings), 60s);
            QFAIL("compress succeeded with an encoder ffmpeg lacks");
        } catch (const ProcessError& error) {
            // The reason leads; ffmpeg's whole output, which describes the input first, follows it.
            const auto lines = error.message().split(u'\n');
            // The first line is the reason; ffmpeg's full output follows it.
            QCOMPARE(lines.first(), QStringLiteral("Unknown encoder 'h264_videotoolbox'"));
            QVERIFY2(error.message().contains("Input #0"), qPrintable(error.message()));
            // The message has no leading or trailing whitespace.
            QCOMPARE(error.message(), error.message().trimmed());
            QCOMPARE(error.executable(), QStringLiteral("ffmpeg"));
            // The error records the program, its arguments and the nonzero exit code.
            QVERIFY(error.arguments().contains("h264_videotoolbox"));
            QVERIFY(error.exitCode() != 0);
        }
        // On failure the output ffmpeg began is removed.
        QVERIFY(!QFileInfo::exists(VideoCompressionService::outputPathFor(m_smallClip)));
    }

    void failureMessageLeadsWithTheReason() {
        // When the output contains the "Press [q]" line, the lines after it lead, then a blank
        // line, then the whole output trimmed.
        const QString nvenc = QStringLiteral(
            "Input #0, lavfi, from 'testsrc':\n  Duration: N/A\nStream mapping:\n  Stream #0:0 -> #0:0\n"
            "Press [q] to stop, [?] for help\n[h264_nvenc @ 0x1] Cannot load libcuda.so.1\nConversion failed!\n");
        QCOMPARE(VideoCompressionService::failureMessage(nvenc),
                 QStringLiteral("[h264_nvenc @ 0x1] Cannot load libcuda.so.1\nConversion failed!\n\n") + nvenc.trimmed());
        // Without that line, the message is just the trimmed output, with nothing repeated.
        QCOMPARE(VideoCompressionService::failureMessage(" /a.mp4: No such file or directory\n"),
                 QStringLiteral("/a.mp4: No such file or directory"));
    }

    // The script exits 0 and logs each run, so a missing log shows that ffmpeg was never started.
    void missingSourceStartsNothing() {
        QTemporaryDir program;
        writeFakeFfmpeg(program.path(), QStringLiteral("exit 0"));
        VideoCompressionService service(program.path());
        try {
            // The missing file is found before any run, so the stated 60 s does not matter.
            test::runTask(service.compress(clipAt(m_dir.filePath("absent.mp4"), 60), {}));
            QFAIL("compress succeeded without a source");
        } catch (const FileSystemError& error) {
            // The service's fixed text for a missing source.
            QCOMPARE(error.message(), QStringLiteral("ไม่พบไฟล์วิดีโอต้นฉบับ"));
        }
        QVERIFY(!QFileInfo::exists(program.filePath("ran")));
    }

    // The ffmpeg beside the program is the one run; an exit code 0 without an output file is a
    // failure, and an earlier output is deleted before the run, also when the run then fails.
    void bundledFfmpegAndMissingOutput() {
#ifdef Q_OS_WIN
        // QSKIP returns from the slot, so nothing below it runs on Windows.
        QSKIP("The stand-in ffmpeg is a shell script");
#endif
        QTemporaryDir program;
        // The script writes padded text to standard error and exits 0 without creating the output.
        writeFakeFfmpeg(program.path(), QStringLiteral("echo '  made nothing  ' >&2\nexit 0"));
        VideoCompressionService service(program.path());
        // The file in the program folder is preferred over the search path.
        QCOMPARE(service.ffmpegPath(), program.filePath(QStringLiteral("ffmpeg")));
        // An empty file at the output path: the script's log would say "existed" if the service
        // had not deleted it before the run.
        QFile earlier(VideoCompressionService::outputPathFor(m_smallClip));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.close();
        try {
            test::runTask(service.compress(clipAt(m_smallClip, 2), {}));
            QFAIL("compress succeeded without an output file");
        } catch (const ProcessError& error) {
            // With exit code 0 and no output file, the error message is ffmpeg's standard error,
            // trimmed.
            QCOMPARE(error.message(), QStringLiteral("made nothing"));
            QCOMPARE(error.executable(), program.filePath(QStringLiteral("ffmpeg")));
        }
        // The log shows exactly one run and no "existed", so the earlier output was gone before
        // ffmpeg started.
        QCOMPARE(fileText(program.filePath("ran")), QStringLiteral("ran\n"));

        // Looked up on every call: without the file, the search path's ffmpeg.
        QVERIFY(QFile::remove(program.filePath(QStringLiteral("ffmpeg"))));
        // ffmpegPath checks the folder on each call; without the file it returns plain "ffmpeg"
        // for a search-path lookup.
        QCOMPARE(service.ffmpegPath(), QStringLiteral("ffmpeg"));
    }

    void programThatCannotStart() {
        QTemporaryDir program;
        // An empty file under the platform's executable name, which the service finds in the
        // folder but cannot start. The failure to start surfaces as a ProcessError.
        QFile notExecutable(program.filePath(PlatformInfo::executableFileName(QStringLiteral("ffmpeg"))));
        QVERIFY(notExecutable.open(QIODevice::WriteOnly));
        notExecutable.close();
        VideoCompressionService service(program.path());
        QVERIFY_THROWS_EXCEPTION(ProcessError, test::runTask(service.compress(clipAt(m_smallClip, 2), {})));
    }
};

// Runs the slots without a GUI application.
QTEST_GUILESS_MAIN(TestVideoCompressionService)
#include "tst_video_compression_service.moc"
