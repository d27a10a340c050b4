#include "features/record/domain/evidence_band.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRawFont>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace corvanta {

namespace {

// At 720 lines and below the band is as it always was: 14 px text on a 54 px band.
constexpr int kReferenceHeight = 720;
constexpr int kBaseFont = 14;
constexpr int kFloorFont = 10;
constexpr int kSmallestFont = 7;
// A shortened name keeps at least this many characters before its ellipsis.
constexpr int kShortestName = 6;

bool guiRunning() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// Character boundaries a name may be cut at: never between a Thai letter and its marks.
QList<int> cutPoints(const QString& text) {
    QList<int> points;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) points << int(at);
    return points;
}

class Packer {
public:
    Packer(const BandFont& font, int available) : m_font(font), m_available(available) {}

    int clockWidth(int size) const {
        int digit = 0;
        for (char c = '0'; c <= '9'; ++c) digit = std::max(digit, m_font.width(QString(QLatin1Char(c)), size));
        return 14 * digit + 2 * m_font.width(QStringLiteral("-"), size) + 2 * m_font.width(QStringLiteral(":"), size) +
               m_font.width(QStringLiteral(" "), size);
    }

    int itemWidth(const BandItem& item, int size) const {
        return item.kind == BandItemKind::clock ? clockWidth(size) : m_font.width(item.text, size);
    }

    // A name cut at its `keep`-th cut point, with the ellipsis; the name itself when nothing is cut.
    QString shortened(const QString& name, const QList<int>& points, int keep) const {
        if (keep >= points.size()) return name;
        return name.left(points[keep - 1]).trimmed() + m_font.ellipsis();
    }

    // Items on at most `lines` lines at `size`; names cut only when `shorten`. Empty when they
    // do not fit.
    std::optional<QList<EvidenceBandLayout::Line>> pack(const QList<BandItem>& items, int lines, int size,
                                                       bool shorten) const {
        const int sep = m_font.width(EvidenceBandLayout::separator, size);
        struct Placed {
            BandItem item;
            QString full;
            QList<int> points;
            int keep = 0; // cut points kept (names only)
            int width = 0;
        };
        QList<QList<Placed>> rows{{}};
        QList<int> rowWidths{0};
        for (const auto& item : items) {
            Placed placed{item, item.text, {}, 0, 0};
            if (item.isName()) {
                placed.points = cutPoints(item.text);
                placed.keep = shorten ? std::min<int>(kShortestName, placed.points.size()) : int(placed.points.size());
                placed.item.text = shortened(item.text, placed.points, placed.keep);
            }
            placed.width = itemWidth(placed.item, size);
            if (placed.width > m_available) return std::nullopt;
            const int needed = rows.back().isEmpty() ? placed.width : rowWidths.back() + sep + placed.width;
            if (needed > m_available) {
                rows.append(QList<Placed>{});
                rowWidths.append(0);
            }
            rowWidths.back() += (rows.back().isEmpty() ? 0 : sep) + placed.width;
            rows.back().append(placed);
        }
        if (rows.size() > lines) return std::nullopt;

        // Shortened names take back what room their line has left, a character at a time, in turn.
        for (int r = 0; r < rows.size(); ++r) {
            bool grew = true;
            while (grew) {
                grew = false;
                for (auto& placed : rows[r]) {
                    if (!placed.item.isName() || placed.keep >= placed.points.size()) continue;
                    const QString longer = shortened(placed.full, placed.points, placed.keep + 1);
                    const int longerWidth = m_font.width(longer, size);
                    if (rowWidths[r] - placed.width + longerWidth > m_available) continue;
                    rowWidths[r] += longerWidth - placed.width;
                    placed.width = longerWidth;
                    placed.item.text = longer;
                    ++placed.keep;
                    grew = true;
                }
            }
        }
        QList<EvidenceBandLayout::Line> result;
        for (int r = 0; r < rows.size(); ++r) {
            EvidenceBandLayout::Line line;
            for (const auto& placed : rows[r]) line.items << placed.item;
            line.width = rowWidths[r];
            result << line;
        }
        return result;
    }

private:
    const BandFont& m_font;
    int m_available;
};

} // namespace

BandFont::BandFont(QString fontFile) : m_fontFile(std::move(fontFile)) {}

BandFont::~BandFont() = default;

const QRawFont& BandFont::raw(int pixelSize) const {
    auto& slot = m_sizes[pixelSize];
    if (!slot) {
        // Loading a font needs the GUI's font database; without it the widths are estimated.
        if (guiRunning() && QFileInfo(m_fontFile).isFile())
            slot = std::make_unique<QRawFont>(m_fontFile, pixelSize, QFont::PreferFullHinting);
        else
            slot = std::make_unique<QRawFont>();
    }
    return *slot;
}

bool BandFont::isValid() const { return raw(kBaseFont).isValid(); }

int BandFont::width(const QString& text, int pixelSize) const {
    const QRawFont& font = raw(pixelSize);
    if (!font.isValid()) return int(std::ceil(text.size() * pixelSize * 0.75));
    const auto glyphs = font.glyphIndexesForString(text);
    const auto advances = font.advancesForGlyphIndexes(glyphs);
    int total = 0;
    for (const auto& advance : advances) total += int(std::lround(advance.x()));
    return total;
}

int BandFont::ascent(int pixelSize) const {
    const QRawFont& font = raw(pixelSize);
    return font.isValid() ? int(std::ceil(font.ascent())) : int(std::ceil(pixelSize * 1.15));
}

int BandFont::descent(int pixelSize) const {
    const QRawFont& font = raw(pixelSize);
    return font.isValid() ? int(std::ceil(font.descent())) : int(std::ceil(pixelSize * 0.45));
}

QString BandFont::ellipsis() const {
    const QRawFont& font = raw(kBaseFont);
    const QChar mark(0x2026);
    return !font.isValid() || font.supportsCharacter(mark) ? QString(mark) : QStringLiteral("...");
}

QList<BandItem> EvidenceBandLayout::items() const {
    QList<BandItem> all;
    for (const auto& line : lines) all << line.items;
    return all;
}

EvidenceBandLayout layoutEvidenceBand(const QList<BandItem>& items, QSize frame, const BandFont& font) {
    EvidenceBandLayout layout;
    layout.frame = frame;
    const bool known = frame.isValid() && !frame.isEmpty();
    const double scale = known ? std::max(1.0, double(frame.height()) / kReferenceHeight) : 1.0;
    const auto scaled = [scale](double value) { return int(std::lround(value * scale)); };
    layout.baseFontSize = scaled(kBaseFont);
    layout.ruleHeight = scaled(2);
    layout.textX = scaled(50);
    layout.logo = QRect(scaled(10), scaled(13), scaled(28), scaled(28));
    const int floor = std::min(layout.baseFontSize, scaled(kFloorFont));
    const int available = known ? frame.width() - layout.textX - scaled(10) : std::numeric_limits<int>::max() / 4;
    layout.textRight = layout.textX + available;

    Packer packer(font, std::max(1, available));
    std::optional<QList<EvidenceBandLayout::Line>> lines;
    int size = layout.baseFontSize;
    // Names give way first, then the size down to the floor, then a further line; past one
    // item per line, the size goes below the floor.
    const int most = std::max<int>(1, items.size());
    for (int count = 1; count <= most && !lines; ++count) {
        for (size = layout.baseFontSize; size >= floor && !lines; --size) {
            lines = packer.pack(items, count, size, false);
            if (!lines) lines = packer.pack(items, count, size, true);
        }
    }
    if (lines) {
        ++size; // the loop stepped past the size that fitted
    } else {
        layout.belowFloor = true;
        for (size = floor - 1; size >= kSmallestFont && !lines; --size) lines = packer.pack(items, most, size, true);
        if (lines) {
            ++size;
        } else {
            // Nothing fits: one item per line at the smallest size, cut at the frame's edge.
            size = kSmallestFont;
            layout.fits = false;
            QList<EvidenceBandLayout::Line> each;
            for (const auto& item : items) each << EvidenceBandLayout::Line{{item}, 0, packer.itemWidth(item, size)};
            lines = each;
        }
    }
    layout.fontSize = size;
    layout.lines = *lines;
    layout.fontReduced = size < layout.baseFontSize;
    layout.wrapped = layout.lines.size() > 1;
    const auto all = layout.items();
    for (qsizetype i = 0; i < all.size() && i < items.size(); ++i)
        if (all[i].text != items[i].text) layout.namesShortened = true;

    // Lines are spaced by the font's whole height and centred above the rule; one line at the
    // base size keeps the band at 54 px (scaled).
    const int ascent = font.ascent(size);
    const int step = ascent + font.descent(size);
    const int block = step * int(std::max<qsizetype>(1, layout.lines.size()));
    layout.bandHeight = std::max(scaled(54), block + 2 * scaled(8) + layout.ruleHeight);
    const int top = (layout.bandHeight - layout.ruleHeight - block) / 2;
    for (int i = 0; i < layout.lines.size(); ++i) layout.lines[i].baseline = top + i * step + ascent;
    return layout;
}

} // namespace corvanta
