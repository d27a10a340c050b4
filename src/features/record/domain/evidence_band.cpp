#include "features/record/domain/evidence_band.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRawFont>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include <ft2build.h>
#include FT_FREETYPE_H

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
        if (item.kind == BandItemKind::clock) return clockWidth(size);
        const int own = m_font.width(item.text, size);
        if (item.reserve.isEmpty()) return own;
        QChar widest(QLatin1Char('0'));
        int digit = 0;
        for (char c = '0'; c <= '9'; ++c) {
            const int w = m_font.width(QString(QLatin1Char(c)), size);
            if (w > digit) {
                digit = w;
                widest = QLatin1Char(c);
            }
        }
        QString room = item.reserve;
        for (auto& ch : room)
            if (ch.isDigit()) ch = widest;
        return std::max(own, m_font.width(room, size));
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

// One FreeType face over the font file's bytes (read through Qt, so any path the system allows
// opens), at one pixel size at a time.
struct BandFont::Face {
    QByteArray bytes;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    int pixelSize = 0;

    explicit Face(const QString& fontFile) {
        QFile file(fontFile);
        if (!file.open(QIODevice::ReadOnly)) return;
        bytes = file.readAll();
        if (bytes.isEmpty() || FT_Init_FreeType(&library) != 0) return;
        if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.constData()), FT_Long(bytes.size()), 0,
                               &face) != 0)
            face = nullptr;
    }
    ~Face() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    bool sized(int size) {
        if (!face) return false;
        if (pixelSize != size) {
            if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(size)) != 0) return false;
            pixelSize = size;
        }
        return true;
    }
};

BandFont::BandFont(QString fontFile) : m_fontFile(std::move(fontFile)), m_face(std::make_unique<Face>(m_fontFile)) {}

BandFont::~BandFont() = default;

const QRawFont& BandFont::raw(int pixelSize) const {
    auto& slot = m_sizes[pixelSize];
    if (!slot) {
        // Loading a font into the toolkit needs the GUI's font database.
        if (guiRunning() && QFileInfo(m_fontFile).isFile())
            slot = std::make_unique<QRawFont>(m_fontFile, pixelSize, QFont::PreferFullHinting);
        else
            slot = std::make_unique<QRawFont>();
    }
    return *slot;
}

bool BandFont::isValid() const { return m_face->face != nullptr; }

int BandFont::width(const QString& text, int pixelSize) const {
    if (!m_face->sized(pixelSize)) return int(std::ceil(text.size() * pixelSize * 0.75));
    FT_Face face = m_face->face;
    const bool kerning = FT_HAS_KERNING(face);
    FT_Long x = 0;
    char32_t previous = 0;
    for (const char32_t code : text.toUcs4()) {
        // What the tool does: it asks for the kerning of two character codes as if they were
        // glyph numbers, and drops the fractions of each step.
        if (kerning && previous != 0 && code != 0) {
            FT_Vector delta{};
            if (FT_Get_Kerning(face, previous, code, FT_KERNING_DEFAULT, &delta) == 0) x += delta.x >> 6;
        }
        if (FT_Load_Char(face, code, FT_LOAD_DEFAULT) == 0) x += face->glyph->advance.x >> 6;
        previous = code;
    }
    return int(x);
}

int BandFont::ascent(int pixelSize) const {
    if (!m_face->sized(pixelSize)) return int(std::ceil(pixelSize * 1.15));
    return int(std::ceil(double(m_face->face->size->metrics.ascender) / 64.0));
}

int BandFont::descent(int pixelSize) const {
    if (!m_face->sized(pixelSize)) return int(std::ceil(pixelSize * 0.45));
    return int(std::ceil(double(-m_face->face->size->metrics.descender) / 64.0));
}

QString BandFont::ellipsis() const {
    const QChar mark(0x2026);
    return !isValid() || FT_Get_Char_Index(m_face->face, mark.unicode()) != 0 ? QString(mark) : QStringLiteral("...");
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

    // Where each item starts: what draws one item apart from its line (the live weight) needs it.
    const int sep = font.width(EvidenceBandLayout::separator, size);
    for (auto& line : layout.lines) {
        int x = 0;
        for (const auto& item : line.items) {
            const int w = packer.itemWidth(item, size);
            line.offsets << x;
            line.widths << w;
            x += w + sep;
        }
    }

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
