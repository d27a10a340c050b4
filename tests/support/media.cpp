#include "support/media.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

MediaProbe probeMedia(const QString& path) {
    const auto result = runTool(QStringLiteral("ffprobe"),
                                {"-v", "error", "-show_entries",
                                 "format=duration:stream=codec_type,codec_name,width,height,pix_fmt,duration", "-of",
                                 "json", path},
                                30000);
    MediaProbe probe;
    if (result.exitCode != 0) return probe;
    const auto json = QJsonDocument::fromJson(result.out).object();
    probe.durationSeconds = json.value("format").toObject().value("duration").toString().toDouble();
    for (const auto& value : json.value("streams").toArray()) {
        const auto stream = value.toObject();
        if (stream.value("codec_type").toString() == "video" && probe.videoCodec.isEmpty()) {
            probe.videoCodec = stream.value("codec_name").toString();
            probe.pixelFormat = stream.value("pix_fmt").toString();
            probe.width = stream.value("width").toInt();
            probe.height = stream.value("height").toInt();
            probe.videoSeconds = stream.value("duration").toString().toDouble();
        } else if (stream.value("codec_type").toString() == "audio" && probe.audioCodec.isEmpty()) {
            probe.audioCodec = stream.value("codec_name").toString();
            probe.audioSeconds = stream.value("duration").toString().toDouble();
        }
    }
    probe.readable = !probe.videoCodec.isEmpty();
    return probe;
}

bool decodesCleanly(const QString& path) {
    const auto result = runTool(QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-f", "null", "-"});
    const bool clean = result.exitCode == 0 && result.err.trimmed().isEmpty();
    if (!clean) qWarning("%s does not decode cleanly (exit %d): %s", qPrintable(path), result.exitCode, result.err.left(2000).constData());
    return clean;
}

QByteArray greyBand(const QString& path, int height, double atSeconds) {
    const auto result = runTool(QStringLiteral("ffmpeg"),
                                {"-hide_banner", "-loglevel", "error", "-ss", QString::number(atSeconds), "-i", path,
                                 "-frames:v", "1", "-vf", QStringLiteral("crop=iw:%1:0:0").arg(height), "-f",
                                 "rawvideo", "-pix_fmt", "gray", "-"});
    return result.out;
}

} // namespace corvanta::test
