#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <map>
#include <memory>

class QRawFont;

namespace corvanta {

// The band's items, in the band's order. Only the names may be shortened; the others are the
// parcel's evidence and are never cut.
enum class BandItemKind { shopName, stationName, tracking, order, weight, clock };

struct BandItem {
    BandItemKind kind = BandItemKind::tracking;
    // As drawn. The clock's text is only shown in previews: the layout reserves the width of its
    // widest form ("2088-08-08 08:08:08" in the widest digit), since the video tool writes it.
    QString text;
    // Room kept for a text that changes while recording (the live weight): the item is at least
    // this wide, each digit counted as the font's widest. Empty: the text's own width.
    QString reserve;

    [[nodiscard]] bool isName() const { return kind == BandItemKind::shopName || kind == BandItemKind::stationName; }
    bool operator==(const BandItem&) const = default;
};

// Widths of text in the band's font file as the video tool draws it, measured with the same
// FreeType: one glyph per character, no shaping, whole-pixel advances and the tool's own kerning.
// (The toolkit's font engines hint differently — on Windows by several pixels a line.)
class BandFont final {
public:
    explicit BandFont(QString fontFile);
    ~BandFont();
    BandFont(const BandFont&) = delete;
    BandFont& operator=(const BandFont&) = delete;

    // False when the file cannot be read: widths are then estimated generously, so a layout
    // still never runs off the frame.
    [[nodiscard]] bool isValid() const;
    [[nodiscard]] const QString& fileName() const { return m_fontFile; }
    [[nodiscard]] int width(const QString& text, int pixelSize) const;
    [[nodiscard]] int ascent(int pixelSize) const;
    [[nodiscard]] int descent(int pixelSize) const;
    // "…" when the font has it, else three points.
    [[nodiscard]] QString ellipsis() const;
    // The toolkit's font at a pixel size, for drawing previews (invalid when the file cannot be
    // read or no GUI is running).
    [[nodiscard]] const QRawFont& raw(int pixelSize) const;

private:
    struct Face;
    QString m_fontFile;
    std::unique_ptr<Face> m_face;
    mutable std::map<int, std::unique_ptr<QRawFont>> m_sizes;
};

// Where everything of the band lies in a frame. Tracking number, order, weight and clock are
// never cut; when the line is too long the shop and station names are shortened first (with an
// ellipsis), then the font shrinks to a floor, then the items wrap onto further lines.
struct EvidenceBandLayout {
    struct Line {
        QList<BandItem> items;
        int baseline = 0; // from the frame's top
        int width = 0;    // drawn width, separators included
        // Where each item starts, from the line's start, and the room it takes.
        QList<int> offsets;
        QList<int> widths;
    };

    static inline const QString separator = QStringLiteral("  |  ");

    QSize frame;
    int baseFontSize = 14;
    int fontSize = 14;
    int bandHeight = 54;
    int ruleHeight = 2;
    int textX = 50;
    int textRight = 0; // the text ends before this x
    QRect logo;
    QList<Line> lines;
    bool namesShortened = false;
    bool fontReduced = false;
    bool wrapped = false;
    // Only when even one item per line at the floor did not fit: the font went below the floor.
    bool belowFloor = false;
    // False only when not even that fits (a frame far too narrow): something is cut.
    bool fits = true;

    [[nodiscard]] bool gaveWay() const { return namesShortened || fontReduced || wrapped; }
    // Every item once, in order, as drawn.
    [[nodiscard]] QList<BandItem> items() const;
};

// Lays the items out across a frame of `frame` (an empty size: one line at the base size, as if
// the frame were endless). The base size grows with the frame's height (14 px up to 720 lines).
[[nodiscard]] EvidenceBandLayout layoutEvidenceBand(const QList<BandItem>& items, QSize frame, const BandFont& font);

} // namespace corvanta
