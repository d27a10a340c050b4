/*
 * Builds the text of the evidence band and draws an on-screen imitation of it over the camera
 * picture. evidencePreviewItems turns the settings and the current parcel into item strings,
 * evidencePreviewLines spreads them over the band layout's lines, and setContent hands those lines
 * to the widget. drawnLines is the one step behind painting, heightForWidth and the line and size
 * accessors: it shrinks the font a pixel at a time until every joined line fits, and only at the
 * smallest size wraps between items.
 */
#include "features/record/presentation/evidence_preview_bar.h"

#include "ui/theme/icons.h"
#include "features/record/domain/evidence_band.h"
#include "features/record/domain/evidence_band_request.h"
#include "features/scale/domain/scale_reading.h"
#include "features/settings/domain/app_settings.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace corvanta {

namespace {

// The burned band's colours: dark blue at 55 % and a green rule at 65 %.
const QColor kBandColor(0x07, 0x17, 0x25, 140);
const QColor kRuleColor(0x55, 0xDF, 0xA0, 166);
constexpr int kLogoSize = 26;
// kPadding sits both left of the logo and right of the text, so textWidthAt subtracts it twice.
constexpr int kPadding = 12;
constexpr int kTextSize = 13;
constexpr int kSmallestTextSize = 7;

} // namespace

QStringList evidencePreviewItems(const AppSettings& settings, const QString& trackingNumber,
                                 const std::optional<QString>& orderNumber, const std::optional<ScaleReading>& reading,
                                 const QDateTime& now, bool returned) {
    QStringList items;
    // Names are trimmed, and one blank after trimming adds no item even with its switch on; the
    // other switched-on items always add one.
    if (settings.showShopNameOverlay && !settings.shopName.trimmed().isEmpty()) items << settings.shopName.trimmed();
    if (settings.showStationOverlay && !settings.stationName.trimmed().isEmpty())
        items << settings.stationName.trimmed();
    if (settings.showTrackingOverlay) items << bandTrackingText(trackingNumber, returned);
    if (settings.showOrderOverlay) {
        const auto order = orderNumber.value_or(QString()).trimmed();
        // An absent or blank order number shows as a dash, so the item keeps its place in the
        // band's order.
        items << QStringLiteral("ORDER  ") + (order.isEmpty() ? QStringLiteral("-") : order);
    }
    if (settings.showWeightOverlay)
        items << QStringLiteral("WEIGHT  ") +
                     bandWeightText(settings, reading).value_or(QStringLiteral("-- kg"));
    // QLocale::c() keeps this date text the same whatever the system locale is.
    if (settings.showDateTimeOverlay) items << QLocale::c().toString(now, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    return items;
}

QList<QStringList> evidencePreviewLines(const QStringList& items, const EvidenceBandLayout& band) {
    QList<QStringList> lines;
    // next walks items in step with the band's slots; a name slot uses the band's own text but
    // still consumes one entry.
    qsizetype next = 0;
    for (const auto& line : band.lines) {
        QStringList texts;
        for (const auto& item : line.items) {
            if (next >= items.size()) break;
            // The clip's shortened names; the other items in the page's own words.
            texts << (item.isName() ? item.text : items[next]);
            ++next;
        }
        if (!texts.isEmpty()) lines << texts;
    }
    // Items beyond the band's slots go on one extra line. Example: 7 items on a band with lines of
    // 2 and 3 slots give lines of 2, 3 and 2.
    if (next < items.size()) lines << items.mid(next);
    return lines;
}

EvidencePreviewBar::EvidencePreviewBar(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    ensureAssetsRegistered();
    m_logo = QPixmap(QStringLiteral(":/branding/corvanta_logo_overlay.png"))
                 .scaled(kLogoSize * 2, kLogoSize * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Loaded at 52 pixels and marked 2x, the logo draws as 26 logical pixels with double detail.
    m_logo.setDevicePixelRatio(2.0);
    auto small = font();
    small.setPixelSize(kTextSize);
    small.setBold(true);
    setFont(small);
}

void EvidencePreviewBar::setContent(const QList<QStringList>& lines, bool withBackground) {
    if (lines == m_lines && withBackground == m_withBackground) return;
    m_lines = lines;
    m_withBackground = withBackground;
    // The height depends on how many lines are drawn, so the layout must ask heightForWidth again.
    updateGeometry();
    update();
}

QString EvidencePreviewBar::text() const {
    QStringList joined;
    for (const auto& line : m_lines) joined << line.join(separator);
    return joined.join(separator);
}

// Padding, logo, a 10-pixel gap, padding again: at a width of 480 the text gets 480 - 12 - 26 - 10
// - 12 = 420 pixels.
int EvidencePreviewBar::textWidthAt(int barWidth) { return barWidth - kPadding - kLogoSize - 10 - kPadding; }

EvidencePreviewBar::Drawn EvidencePreviewBar::drawnLines(int width) const {
    const int room = textWidthAt(width);
    QFont sized = font();
    Drawn drawn;
    // Tries 13, 12 and on down to 7; the first size at which every joined line fits wins, and 7 is
    // used even when some line still doesn't fit.
    for (int size = kTextSize; size >= kSmallestTextSize; --size) {
        sized.setPixelSize(size);
        const QFontMetrics metrics(sized);
        const bool fits = std::all_of(m_lines.cbegin(), m_lines.cend(), [&](const QStringList& line) {
            return metrics.horizontalAdvance(line.join(separator)) <= room;
        });
        if (fits || size == kSmallestTextSize) {
            drawn.pixelSize = size;
            for (const auto& line : m_lines) {
                if (fits) {
                    drawn.lines << line.join(separator);
                    continue;
                }
                // Past the smallest size a line wraps between its items.
                QString current;
                for (const auto& item : line) {
                    const QString longer = current.isEmpty() ? item : current + separator + item;
                    // The first item of a wrapped line is always taken, even when it alone is
                    // wider than the room, so no item is ever split.
                    if (!current.isEmpty() && metrics.horizontalAdvance(longer) > room) {
                        drawn.lines << current;
                        current = item;
                    } else {
                        current = longer;
                    }
                }
                if (!current.isEmpty()) drawn.lines << current;
            }
            break;
        }
    }
    return drawn;
}

int EvidencePreviewBar::heightForWidth(int width) const {
    // One line takes barHeight and each further drawn line adds lineHeight: three lines give 44 +
    // 2 * 20 = 84; with no lines the max keeps it at 44.
    return barHeight + lineHeight * int(std::max<qsizetype>(0, drawnLines(width).lines.size() - 1));
}

QSize EvidencePreviewBar::sizeHint() const { return {480, heightForWidth(480)}; }

void EvidencePreviewBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_withBackground) {
        QPainterPath band;
        // The rect reaches one radius below the widget, so its bottom rounded corners fall
        // outside; the clip to rect() cuts them off and only the top corners show rounded.
        band.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, m_cornerRadius), m_cornerRadius, m_cornerRadius);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipRect(rect());
        painter.fillPath(band, kBandColor);
        painter.restore();
        painter.fillRect(QRect(0, height() - 2, width(), 2), kRuleColor);
    }
    // The logo stays centred in the first 44 pixels even when extra lines make the bar taller.
    const QRect logo(kPadding, (barHeight - kLogoSize) / 2, kLogoSize, kLogoSize);
    painter.drawPixmap(logo, m_logo);
    // The whole line, smaller when it must be: what the clip holds is never cut here.
    const Drawn drawn = drawnLines(width());
    QFont sized = font();
    sized.setPixelSize(drawn.pixelSize);
    painter.setFont(sized);
    painter.setPen(m_withBackground ? Qt::white : Qt::black);
    const int left = kPadding + kLogoSize + 10;
    // The text block is centred in the height above the 2-pixel rule: at a height of 84 with three
    // lines, top is (84 - 2 - 60) / 2 = 11.
    const int top = (height() - 2 - lineHeight * int(drawn.lines.size())) / 2;
    for (int i = 0; i < drawn.lines.size(); ++i)
        painter.drawText(QRect(left, top + i * lineHeight, textWidthAt(width()), lineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, drawn.lines[i]);
}

} // namespace corvanta
