#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

#include <optional>

namespace corvanta::test {

// What ffprobe says about a media file: an independent check of what the product wrote.
struct MediaProbe {
    bool readable = false;
    double durationSeconds = 0;
    QString videoCodec;
    QString pixelFormat;
    int width = 0;
    int height = 0;
    QString audioCodec; // empty when there is no audio stream
};

inline MediaProbe probeMedia(const QString& path) {
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                   QStringLiteral("format=duration:stream=codec_type,codec_name,width,height,pix_fmt"),
                   QStringLiteral("-of"), QStringLiteral("json"), path});
    MediaProbe probe;
    if (!ffprobe.waitForFinished(30000) || ffprobe.exitCode() != 0) return probe;
    const auto json = QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
    probe.durationSeconds = json.value("format").toObject().value("duration").toString().toDouble();
    for (const auto& value : json.value("streams").toArray()) {
        const auto stream = value.toObject();
        if (stream.value("codec_type").toString() == "video" && probe.videoCodec.isEmpty()) {
            probe.videoCodec = stream.value("codec_name").toString();
            probe.pixelFormat = stream.value("pix_fmt").toString();
            probe.width = stream.value("width").toInt();
            probe.height = stream.value("height").toInt();
        } else if (stream.value("codec_type").toString() == "audio" && probe.audioCodec.isEmpty()) {
            probe.audioCodec = stream.value("codec_name").toString();
        }
    }
    probe.readable = !probe.videoCodec.isEmpty();
    return probe;
}

// Whether ffmpeg decodes every stream of the file without an error.
inline bool decodesCleanly(const QString& path) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                                            QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    if (!ffmpeg.waitForFinished(60000)) return false;
    return ffmpeg.exitCode() == 0 && ffmpeg.readAllStandardError().trimmed().isEmpty();
}

} // namespace corvanta::test
