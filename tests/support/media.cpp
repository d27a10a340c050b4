#include "support/media.h"

#include <QProcess>

namespace corvanta::test {

ToolResult runTool(const QString& program, const QStringList& arguments, int timeoutMs) {
    QProcess process;
    process.start(program, arguments);
    ToolResult result;
    if (!process.waitForStarted(10000)) return result;
    process.waitForFinished(timeoutMs);
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

bool makeClip(const QString& path, double seconds, const QString& video, bool withAudio) {
    QStringList args{"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", video};
    if (withAudio) args << "-f" << "lavfi" << "-i" << "sine=frequency=440:sample_rate=44100";
    args << "-t" << QString::number(seconds) << "-c:v" << "libx264" << "-preset" << "ultrafast" << "-pix_fmt"
         << "yuv420p";
    if (withAudio) args << "-c:a" << "aac" << "-shortest";
    args << "-y" << path;
    return runTool(QStringLiteral("ffmpeg"), args).exitCode == 0;
}

QString probeStream(const QString& path, const QString& stream, const QString& entry) {
    const auto result = runTool(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", stream, "-show_entries",
                                                            "stream=" + entry, "-of", "default=nw=1:nk=1", path});
    return QString::fromUtf8(result.out).trimmed();
}

double probeDuration(const QString& path) {
    const auto result = runTool(QStringLiteral("ffprobe"),
                                {"-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1", path});
    return QString::fromUtf8(result.out).trimmed().toDouble();
}

QByteArray greyBand(const QString& path, int height, double atSeconds) {
    const auto result = runTool(QStringLiteral("ffmpeg"),
                                {"-hide_banner", "-loglevel", "error", "-ss", QString::number(atSeconds), "-i", path,
                                 "-frames:v", "1", "-vf", QStringLiteral("crop=iw:%1:0:0").arg(height), "-f",
                                 "rawvideo", "-pix_fmt", "gray", "-"});
    return result.out;
}

} // namespace corvanta::test
