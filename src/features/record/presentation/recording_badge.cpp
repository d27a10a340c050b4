/*
 * Keeps a frame badge in step with the recording controller. It redraws on each controller change,
 * and once a second while it has text, so the elapsed time advances. The text decides visibility:
 * an empty text hides the badge and stops the ticker.
 */
#include "features/record/presentation/recording_badge.h"

#include "core/async/clock.h"
#include "features/record/domain/recording_controller.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/icons.h"

namespace corvanta {

RecordingBadge::RecordingBadge(RecordingController& recording, Clock& clock, QWidget* parent)
    : QToolButton(parent), m_recording(recording), m_clock(clock) {
    setObjectName(QStringLiteral("recordingBadge"));
    AppTheme::setRole(this, "recordingBadge");
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(20, 20));
    setIcon(themedIcon(QStringLiteral("record_dot"), AppTheme::of(parent).colors().error, 20));
    setToolTip(QStringLiteral("กลับไปหน้าบันทึก"));
    m_ticker.setInterval(1000);
    connect(&m_ticker, &QTimer::timeout, this, &RecordingBadge::render);
    connect(&m_recording, &ControllerBase::changed, this, &RecordingBadge::render);
    render();
}

void RecordingBadge::render() {
    const auto& state = m_recording.state();
    switch (state.status) {
    case RecordingStatus::starting:
    case RecordingStatus::recording: {
        const auto startedAt = m_recording.startedAt();
        // With no start time the clock reads 00:00, and a clock behind the start time is clamped
        // to 0. Minutes are not folded into hours: 125 s gives "REC 02:05", and 3725 s gives "REC
        // 62:05".
        const qint64 seconds = startedAt ? std::max<qint64>(0, startedAt->secsTo(m_clock.now())) : 0;
        setText(QStringLiteral("REC %1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0')));
        break;
    }
    case RecordingStatus::stopping:
    case RecordingStatus::saving: setText(QStringLiteral("กำลังบันทึกคลิป")); break;
    default: setText(QString()); break;
    }
    const bool shown = !text().isEmpty();
    setVisible(shown);
    // QTimer::start restarts an active timer, so the isActive check stops every controller change
    // from shifting the one-second tick.
    if (shown && !m_ticker.isActive()) m_ticker.start();
    if (!shown) m_ticker.stop();
}

} // namespace corvanta
