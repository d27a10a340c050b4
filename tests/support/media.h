#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace corvanta::test {

// Runs ffmpeg/ffprobe synchronously (tests only). Returns standard output; fails the caller's
// expectations through the exit code it stores.
struct ToolResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};
ToolResult runTool(const QString& program, const QStringList& arguments, int timeoutMs = 60000);

// A small clip from ffmpeg's generators: `video` is a lavfi source such as "testsrc=size=320x240:rate=15".
bool makeClip(const QString& path, double seconds, const QString& video = QStringLiteral("testsrc=size=320x240:rate=15"),
              bool withAudio = true);

// What ffprobe says about a media file: an independent check of what the product wrote.
struct MediaProbe {
    bool readable = false;
    double durationSeconds = 0;
    QString videoCodec;
    QString pixelFormat;
    int width = 0;
    int height = 0;
    QString audioCodec; // empty when there is no audio stream
    double videoSeconds = 0;
    double audioSeconds = 0;
};
MediaProbe probeMedia(const QString& path);

// Whether ffmpeg decodes every stream of the file without an error.
bool decodesCleanly(const QString& path);

// The first frame's top `height` rows as 8-bit grey pixels.
QByteArray greyBand(const QString& path, int height, double atSeconds = 0.5);

} // namespace corvanta::test
