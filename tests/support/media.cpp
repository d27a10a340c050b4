/*
 * Wraps the ffmpeg and ffprobe command-line tools for media tests. runTool runs one program and
 * collects its exit code and both outputs; the free functions build argument lists for generator
 * clips, stream probes, full decodes and the top rows of one frame as grey bytes. BandWeightReader
 * works out the band layout and the weight item's pixel rectangle once. drawn renders a chosen
 * text with the recorder's filter on a black frame, and inClip grabs a frame of a clip; lettering
 * turns either into one bright-or-not flag per pixel of that rectangle, so the masks can be
 * compared with differing and agreement.
 */
#include "support/media.h"

#include "features/record/data/video_overlay_service.h"
#include "features/record/domain/evidence_band.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace corvanta::test {

ToolResult runTool(const QString& program, const QStringList& arguments, int timeoutMs) {
    QProcess process;
    process.start(program, arguments);
    ToolResult result;
    // A program that cannot start leaves exitCode at -1 and both outputs empty.
    if (!process.waitForStarted(10000)) return result;
    process.waitForFinished(timeoutMs);
    // A crash reports -1, so it can never pass as exit code 0.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

bool makeClip(const QString& path, double seconds, const QString& video, bool withAudio) {
    QStringList args{"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", video};
    // A second lavfi input supplies a tone; -shortest then ends the output with the shorter
    // stream.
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
    // On failure every field keeps its default, so readable is false.
    if (result.exitCode != 0) return probe;
    const auto json = QJsonDocument::fromJson(result.out).object();
    probe.durationSeconds = json.value("format").toObject().value("duration").toString().toDouble();
    for (const auto& value : json.value("streams").toArray()) {
        const auto stream = value.toObject();
        // Only the first video stream and the first audio stream are recorded; later ones are
        // skipped.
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
    // With -v error ffmpeg prints only errors, so any text on standard error counts as a failure
    // even with exit code 0.
    const bool clean = result.exitCode == 0 && result.err.trimmed().isEmpty();
    if (!clean) qWarning("%s does not decode cleanly (exit %d): %s", qPrintable(path), result.exitCode, result.err.left(2000).constData());
    return clean;
}

QByteArray greyBand(const QString& path, int height, double atSeconds) {
    // The crop keeps the full width and the top `height` rows, so the output is width × height
    // bytes for the one frame.
    const auto result = runTool(QStringLiteral("ffmpeg"),
                                {"-hide_banner", "-loglevel", "error", "-ss", QString::number(atSeconds), "-i", path,
                                 "-frames:v", "1", "-vf", QStringLiteral("crop=iw:%1:0:0").arg(height), "-f",
                                 "rawvideo", "-pix_fmt", "gray", "-"});
    return result.out;
}

BandWeightReader::BandWeightReader(const EvidenceOverlayRequest& band, QString fontFile, QSize frame)
    : m_fontFile(std::move(fontFile)), m_frame(frame), m_band(std::make_shared<EvidenceOverlayRequest>(band)) {
    const BandFont font(m_fontFile);
    m_layout = std::make_shared<EvidenceBandLayout>(VideoOverlayService::layout(band, font, frame));
    // If several items are weights, m_area keeps the last one found; with none it stays a default
    // QRect, which isValid() reports as false.
    for (const auto& line : m_layout->lines)
        for (qsizetype i = 0; i < line.items.size() && i < line.offsets.size(); ++i)
            if (line.items[i].kind == BandItemKind::weight)
                m_area = QRect(m_layout->textX + line.offsets[i], line.baseline - font.ascent(m_layout->fontSize),
                               line.widths[i], font.ascent(m_layout->fontSize) + font.descent(m_layout->fontSize));
}

QList<bool> BandWeightReader::lettering(const QByteArray& grey) const {
    QList<bool> ink;
    // No picture there (a time past the clip's last frame): nothing to compare.
    if (grey.size() < qsizetype(m_area.bottom() + 1) * m_frame.width()) return ink;
    for (int y = m_area.top(); y <= m_area.bottom(); ++y)
        for (int x = m_area.left(); x <= m_area.right(); ++x) {
            const qsizetype at = qsizetype(y) * m_frame.width() + x;
            // Under the band's dark fill no picture is brighter than about 80; its lettering is white.
            ink << (quint8(grey[at]) >= 128);
        }
    return ink;
}

QList<bool> BandWeightReader::drawn(const QString& text, const QString& scratchFile) const {
    QFile file(scratchFile);
    // An unwritable scratch file gives an empty mask, which differing then counts entirely as
    // disagreement.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    file.write(text.toUtf8());
    file.close();
    // A copy of the request that reads its weight from the scratch file, so the filter draws
    // exactly `text`.
    auto band = *m_band;
    band.liveWeightFile = scratchFile;
    QStringList args{"-v", "error", "-f", "lavfi", "-i",
                     QStringLiteral("color=c=black:size=%1x%2:rate=1").arg(m_frame.width()).arg(m_frame.height()),
                     "-frames:v", "1"};
    args << VideoOverlayService::filterArguments(band, *m_layout, m_fontFile, false)
         << QStringList{"-f", "rawvideo", "-pix_fmt", "gray", "-"};
    return lettering(runTool(QStringLiteral("ffmpeg"), args).out);
}

QList<bool> BandWeightReader::inClip(const QString& clip, double seconds) const {
    // The picture's rows go in pairs (4:2:0): an odd crop loses its last row.
    return lettering(greyBand(clip, (m_area.bottom() + 2) & ~1, seconds));
}

std::pair<int, int> BandWeightReader::agreement(const QList<bool>& seen, const QList<bool>& a, const QList<bool>& b) {
    std::pair<int, int> counts{0, 0};
    // Masks of different sizes give {0, 0}.
    if (seen.size() != a.size() || a.size() != b.size()) return counts;
    for (qsizetype i = 0; i < a.size(); ++i) {
        // Pixels where a and b agree cannot show which of the two texts was drawn.
        if (a[i] == b[i]) continue;
        (seen[i] == a[i] ? counts.first : counts.second) += 1;
    }
    return counts;
}

int BandWeightReader::differing(const QList<bool>& a, const QList<bool>& b) {
    // The size difference counts as differing pixels, so an empty mask against a 100-pixel one
    // gives 100.
    int count = int(qAbs(a.size() - b.size()));
    for (qsizetype i = 0; i < qMin(a.size(), b.size()); ++i) count += a[i] != b[i] ? 1 : 0;
    return count;
}

} // namespace corvanta::test
