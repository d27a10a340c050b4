#include "features/record/presentation/evidence_preview_bar.h"

#include "ui/theme/icons.h"
#include "features/scale/domain/scale_reading.h"
#include "features/settings/domain/app_settings.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>

namespace corvanta {

namespace {

// The burned band's colours: dark blue at 55 % and a green rule at 65 %.
const QColor kBandColor(0x07, 0x17, 0x25, 140);
const QColor kRuleColor(0x55, 0xDF, 0xA0, 166);
constexpr int kLogoSize = 26;
constexpr int kPadding = 12;

} // namespace

QStringList evidencePreviewItems(const AppSettings& settings, const QString& trackingNumber,
                                 const std::optional<QString>& orderNumber, const std::optional<ScaleReading>& reading,
                                 const QDateTime& now) {
    QStringList items;
    if (settings.showShopNameOverlay && !settings.shopName.trimmed().isEmpty()) items << settings.shopName.trimmed();
    if (settings.showStationOverlay && !settings.stationName.trimmed().isEmpty())
        items << settings.stationName.trimmed();
    if (settings.showTrackingOverlay) items << QStringLiteral("TRACKING  ") + trackingNumber;
    if (settings.showOrderOverlay) {
        const auto order = orderNumber.value_or(QString()).trimmed();
        items << QStringLiteral("ORDER  ") + (order.isEmpty() ? QStringLiteral("-") : order);
    }
    if (settings.showWeightOverlay)
        items << QStringLiteral("WEIGHT  ") +
                     (reading ? reading->format(settings.scaleSettings.decimalPlaces) : QStringLiteral("-- kg"));
    if (settings.showDateTimeOverlay) items << QLocale::c().toString(now, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    return items;
}

EvidencePreviewBar::EvidencePreviewBar(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    ensureAssetsRegistered();
    m_logo = QPixmap(QStringLiteral(":/branding/corvanta_logo_overlay.png"))
                 .scaled(kLogoSize * 2, kLogoSize * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_logo.setDevicePixelRatio(2.0);
    auto small = font();
    small.setPixelSize(13);
    small.setBold(true);
    setFont(small);
    setFixedHeight(barHeight);
}

void EvidencePreviewBar::setContent(const QStringList& items, bool withBackground) {
    const auto text = items.join(separator);
    if (text == m_text && withBackground == m_withBackground) return;
    m_text = text;
    m_withBackground = withBackground;
    update();
}

QSize EvidencePreviewBar::sizeHint() const { return {480, barHeight}; }

void EvidencePreviewBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_withBackground) {
        QPainterPath band;
        band.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, m_cornerRadius), m_cornerRadius, m_cornerRadius);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipRect(rect());
        painter.fillPath(band, kBandColor);
        painter.restore();
        painter.fillRect(QRect(0, height() - 2, width(), 2), kRuleColor);
    }
    const QRect logo(kPadding, (height() - kLogoSize) / 2, kLogoSize, kLogoSize);
    painter.drawPixmap(logo, m_logo);
    const QRect textArea(logo.right() + 10, 0, width() - logo.right() - 10 - kPadding, height() - 2);
    painter.setPen(m_withBackground ? Qt::white : Qt::black);
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(m_text, Qt::ElideRight, textArea.width()));
}

} // namespace corvanta
