/*
 * A dark rounded frame showing the scale's latest weight beside a scale icon, a title and a status
 * line. The constructor builds the labels once; render is called with the current scale state and
 * settings, rewrites the weight and status texts, and recolours the weight only when the simulated
 * flag changes.
 */
#include "features/record/presentation/live_weight_panel.h"

#include "ui/theme/icons.h"
#include "features/scale/domain/scale_state.h"
#include "features/settings/domain/app_settings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace corvanta {

LiveWeightPanel::LiveWeightPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("liveWeightPanel"));
    // The object-name selector keeps the background on this frame alone, and the second rule stops
    // the child labels painting their own background over it.
    setStyleSheet(QStringLiteral("QFrame#liveWeightPanel { background: #0F1B2D; border-radius: 16px; }"
                                 "QFrame#liveWeightPanel QLabel { background: transparent; }"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 14, 18, 14);
    layout->setSpacing(12);
    auto* icon = new QLabel(this);
    icon->setPixmap(iconPixmap(QStringLiteral("scale"), QColor(0x8F, 0xF0, 0xC0), 28));
    layout->addWidget(icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(QStringLiteral("น้ำหนักปัจจุบัน"), this);
    title->setStyleSheet(QStringLiteral("color: #F1F5F9; font-weight: 600; font-size: 14px;"));
    m_status = new QLabel(this);
    m_status->setStyleSheet(QStringLiteral("color: #A8B3C2; font-size: 12px;"));
    texts->addWidget(title);
    texts->addWidget(m_status);
    layout->addLayout(texts, 1);
    // Starts with the same placeholder render shows when there is no reading.
    m_weight = new QLabel(QStringLiteral("-- kg"), this);
    m_weight->setStyleSheet(QStringLiteral("color: #4ADE80; font-size: 26px; font-weight: 700;"));
    m_weight->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(m_weight, 0, Qt::AlignVCenter);
}

void LiveWeightPanel::render(const ScaleState& scale, const ScaleSettings& settings) {
    m_weight->setText(scale.reading ? scale.reading->format(settings.decimalPlaces) : QStringLiteral("-- kg"));
    // A made-up weight must never pass for a weighed one: amber, and said in words.
    const bool simulated = scale.reading ? scale.reading->simulated
                                         : settings.enabled && settings.connectionType == ScaleConnectionType::simulator;
    // The stylesheet is set only when the flag flips, not on every render.
    if (simulated != m_simulated) {
        m_simulated = simulated;
        // Setting the stylesheet replaces it whole, so the font size and weight are repeated along
        // with the colour.
        m_weight->setStyleSheet(QStringLiteral("color: %1; font-size: 26px; font-weight: 700;")
                                    .arg(simulated ? QStringLiteral("#FBBF24") : QStringLiteral("#4ADE80")));
    }
    // A disabled scale is reported first, even over a simulated reading; otherwise the connection
    // decides between the two live states.
    if (!settings.enabled)
        m_status->setText(QStringLiteral("ไม่ได้เปิดใช้งานเครื่องชั่ง"));
    else if (simulated)
        m_status->setText(simulatedStatus);
    else
        m_status->setText(scale.connected ? QStringLiteral("เรียลไทม์") : QStringLiteral("รอการเชื่อมต่อ"));
}

QString LiveWeightPanel::weightText() const { return m_weight->text(); }

QString LiveWeightPanel::statusText() const { return m_status->text(); }

} // namespace corvanta
