#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

namespace corvanta {
struct EvidenceOverlayRequest;
struct EvidenceBandLayout;
class BandFont;
} // namespace corvanta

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

// The band's weight as drawn: the bright lettering (luma >= 128) in the rectangle the layout keeps
// for the weight item. Compared as masks, so the picture under the band does not matter.
class BandWeightReader {
public:
    BandWeightReader(const EvidenceOverlayRequest& band, QString fontFile, QSize frame);
    [[nodiscard]] bool isValid() const { return m_area.isValid(); }
    [[nodiscard]] QRect area() const { return m_area; }
    // `text` drawn as the weight by the recorder's own filter on a black frame (through a weight
    // file at `scratchFile`).
    [[nodiscard]] QList<bool> drawn(const QString& text, const QString& scratchFile) const;
    // The weight in the clip's picture at `seconds` (the first frame from then on); empty when
    // there is none.
    [[nodiscard]] QList<bool> inClip(const QString& clip, double seconds) const;
    // How many pixels two masks disagree on.
    [[nodiscard]] static int differing(const QList<bool>& a, const QList<bool>& b);
    // Of the pixels where `a` and `b` disagree (what tells the two texts apart), how many `seen`
    // has as `a` has them, and how many as `b` has them.
    [[nodiscard]] static std::pair<int, int> agreement(const QList<bool>& seen, const QList<bool>& a,
                                                       const QList<bool>& b);

private:
    [[nodiscard]] QList<bool> lettering(const QByteArray& grey) const;
    QString m_fontFile;
    QSize m_frame;
    QRect m_area;
    std::shared_ptr<EvidenceOverlayRequest> m_band;
    std::shared_ptr<EvidenceBandLayout> m_layout;
};

} // namespace corvanta::test
