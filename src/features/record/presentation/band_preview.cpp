/*
 * Paints a preview of the evidence band that the video carries, from a layout computed by the
 * overlay service, and puts into words what that layout had to give up. renderEvidenceBand draws a
 * grey image one and a half band heights tall, adds the band and its rule when asked, then the
 * logo, then every line of items at its baseline. BandPreview::render builds a sample request from
 * the settings, lays it out for the frame size, renders it and sets the caption and warning.
 * showImage fits the image to the card width on each render and resize, and heightForWidth works
 * from the same margins.
 */
#include "features/record/presentation/band_preview.h"

#include "features/record/data/video_overlay_service.h"
#include "features/record/domain/evidence_band_request.h"
#include "features/scale/domain/scale_reading.h"
#include "features/settings/domain/app_settings.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/icons.h"

#include <QDateTime>
#include <QGlyphRun>
#include <QLabel>
#include <QPainter>
#include <QRawFont>
#include <QVBoxLayout>

#include <cmath>

namespace corvanta {

namespace {

// The burned band's colours: dark blue at 55 % and a green rule at 65 %.
const QColor kBandColor(0x07, 0x17, 0x25, 140);
const QColor kRuleColor(0x55, 0xDF, 0xA0, 166);
const QColor kPictureColor(0x8A, 0x8F, 0x96);

// Places each glyph at the pen, then moves the pen by that glyph's advance rounded to a whole
// pixel: starting at x 10, advances of 7.4 and 7.6 put the glyphs at 10 and 17 and leave the pen
// at 25.
void drawLine(QPainter& painter, const QRawFont& font, const QString& text, int x, int baseline) {
    QGlyphRun run;
    run.setRawFont(font);
    const auto glyphs = font.glyphIndexesForString(text);
    const auto advances = font.advancesForGlyphIndexes(glyphs);
    QList<QPointF> positions;
    double pen = x;
    for (const auto& advance : advances) {
        positions << QPointF(pen, baseline);
        pen += std::lround(advance.x());
    }
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    // The positions are already absolute, so the run is drawn at the origin.
    painter.drawGlyphRun(QPointF(0, 0), run);
}

} // namespace

QImage renderEvidenceBand(const EvidenceBandLayout& layout, const BandFont& font, bool withBackground) {
    // The width is at least one pixel, so an empty frame still gives a non-null image.
    const int width = std::max(1, layout.frame.width());
    // The band and a strip of picture under it.
    QImage image(width, layout.bandHeight + layout.bandHeight / 2, QImage::Format_ARGB32_Premultiplied);
    // The image is grey everywhere first; with no background, the text is drawn in black straight
    // onto this grey.
    image.fill(kPictureColor);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (withBackground) {
        painter.fillRect(QRect(0, 0, width, layout.bandHeight), kBandColor);
        // The rule covers the band's bottom ruleHeight rows: a band of 60 with a rule of 4 fills
        // rows 56 to 59.
        painter.fillRect(QRect(0, layout.bandHeight - layout.ruleHeight, width, layout.ruleHeight), kRuleColor);
    }
    ensureAssetsRegistered();
    const QImage logo(QStringLiteral(":/branding/corvanta_logo_overlay.png"));
    // A missing logo resource is skipped, and the text is still drawn.
    if (!logo.isNull()) painter.drawImage(layout.logo, logo);
    painter.setPen(withBackground ? Qt::white : Qt::black);
    const QRawFont& raw = font.raw(layout.fontSize);
    for (const auto& line : layout.lines) {
        QStringList texts;
        for (const auto& item : line.items) texts << item.text;
        // The items of a line are drawn as one string, joined by the layout's separator.
        const QString text = texts.join(EvidenceBandLayout::separator);
        // Without a usable raw font, a default QFont at the layout's pixel size draws the text at
        // the same x and baseline.
        if (raw.isValid()) {
            drawLine(painter, raw, text, layout.textX, line.baseline);
        } else {
            QFont fallback;
            fallback.setPixelSize(layout.fontSize);
            painter.setFont(fallback);
            painter.drawText(QPoint(layout.textX, line.baseline), text);
        }
    }
    return image;
}

QString bandGaveWayText(const EvidenceBandLayout& layout) {
    // Empty unless something gave way or the band does not fit.
    if (!layout.gaveWay() && layout.fits) return {};
    const QString size = QStringLiteral("%1×%2").arg(layout.frame.width()).arg(layout.frame.height());
    // When the band does not fit, this warning is the only one given and the other changes are not
    // listed.
    if (!layout.fits)
        return QStringLiteral("ภาพ %1 แคบเกินไปสำหรับข้อมูลทั้งหมด บางส่วนจะถูกตัด "
                              "กรุณาเลือกความละเอียดที่สูงขึ้นหรือปิดบางรายการ")
            .arg(size);
    // Otherwise each change is named: shortened names, the font size going from its base to the
    // size used, and the number of lines.
    QStringList changes;
    if (layout.namesShortened) changes << QStringLiteral("ย่อชื่อร้าน/ชื่อจุดแพ็กด้วย …");
    if (layout.fontReduced)
        changes << QStringLiteral("ลดขนาดตัวอักษรจาก %1 เหลือ %2 px").arg(layout.baseFontSize).arg(layout.fontSize);
    if (layout.wrapped) changes << QStringLiteral("แบ่งเป็น %1 บรรทัด").arg(layout.lines.size());
    return QStringLiteral("ข้อมูลยาวเกินความกว้างภาพ %1: %2 (เลขพัสดุ ออเดอร์ น้ำหนัก และเวลายังแสดงครบ)")
        .arg(size, changes.join(QStringLiteral(", ")));
}

BandPreview::BandPreview(const QString& fontFile, QWidget* parent)
    : QFrame(parent), m_font(std::make_unique<BandFont>(fontFile)) {
    setObjectName(QStringLiteral("bandPreview"));
    AppTheme::setRole(this, "card");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(6);
    m_caption = new QLabel(this);
    AppTheme::setRole(m_caption, "strong");
    m_picture = new QLabel(this);
    m_picture->setMinimumHeight(24);
    m_picture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_warning = new QLabel(this);
    m_warning->setObjectName(QStringLiteral("bandWarning"));
    m_warning->setWordWrap(true);
    AppTheme::setRole(m_warning, "error");
    m_warning->hide();
    layout->addWidget(m_caption);
    layout->addWidget(m_picture);
    layout->addWidget(m_warning);
}

BandPreview::~BandPreview() = default;

void BandPreview::render(const AppSettings& settings, QSize cameraFrame) {
    QSize frame = cameraFrame;
    // The chosen resolution's nominal size takes precedence over the camera's actual frame.
    if (const auto nominal = nominalFrameSize(settings.cameraResolution)) frame = QSize(nominal->width, nominal->height);
    if (frame.isEmpty()) frame = QSize(1920, 1080); // the camera's largest, before it has said its own
    // A sample parcel with this station's own names, and a weight as the scale would give it.
    std::optional<ScaleReading> reading;
    // A sample weight appears only when the scale is enabled; it uses the scale's unit and is
    // marked simulated for the simulator connection.
    if (settings.scaleSettings.enabled) {
        reading = ScaleReading{.weight = 12.345,
                               .unit = settings.scaleSettings.unit,
                               .simulated = settings.scaleSettings.connectionType == ScaleConnectionType::simulator};
    }
    const auto request = evidenceBandRequest(settings, sampleTracking, sampleOrder, reading, QDateTime::currentDateTime());
    m_layout = VideoOverlayService::layout(request, *m_font, frame);
    // With no text items in the band no image is made, and showImage then shows an empty strip.
    m_image = VideoOverlayService::hasTextItems(request) ? renderEvidenceBand(m_layout, *m_font, settings.showEvidenceBarOverlay)
                                                         : QImage();
    m_caption->setText(QStringLiteral("แถบข้อมูลในวิดีโอที่ %1×%2").arg(frame.width()).arg(frame.height()));
    const QString warning = bandGaveWayText(m_layout);
    m_warning->setText(warning);
    // warningText reads this visibility, so a hidden warning reads as empty.
    m_warning->setVisible(!warning.isEmpty());
    showImage();
}

QString BandPreview::captionText() const { return m_caption->text(); }

QString BandPreview::warningText() const { return m_warning->isHidden() ? QString() : m_warning->text(); }

void BandPreview::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    showImage();
}

int BandPreview::pictureHeight(int width) const {
    if (m_image.isNull() || width <= 0) return 24;
    // The image's height scaled to the given width: a 1920 by 90 image at width 640 is 30 high.
    return int(std::lround(double(m_image.height()) * width / m_image.width()));
}

int BandPreview::heightForWidth(int width) const {
    const int inner = width - 32; // inside the card's margins
    // Mirrors the constructor's layout: 16 px side margins (the 32 above), 12 px at the top and
    // bottom, and 6 px of spacing between the caption, the picture and the warning when it is
    // visible.
    int height = 12 + m_caption->sizeHint().height() + 6 + pictureHeight(inner) + 12;
    if (!m_warning->isHidden()) height += 6 + m_warning->heightForWidth(inner);
    return height;
}

void BandPreview::showImage() {
    // Recomputed on each render and resize, so the picture always spans the card.
    const int width = contentsRect().width() - 32; // inside the card's margins
    if (m_image.isNull() || width <= 0) {
        m_picture->setPixmap({});
        // The 24 px height matches the picture's minimum height and pictureHeight's empty case, so
        // the layout and heightForWidth agree.
        m_picture->setFixedHeight(24);
        return;
    }
    // The whole width of the frame, scaled to the card: what the clip shows, all of it.
    const QImage scaled = m_image.scaledToWidth(width, Qt::SmoothTransformation);
    m_picture->setFixedHeight(scaled.height());
    m_picture->setPixmap(QPixmap::fromImage(scaled));
}

} // namespace corvanta
