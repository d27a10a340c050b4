/*
 * Draws a 270-degree round-capped arc that a 16 ms timer turns 6 degrees per tick while the widget
 * is shown, about one turn per 960 ms. drawArc is shared by paintEvent and frame, which paints one
 * angle into a pixmap at the device pixel ratio for use as an icon.
 */
#include "ui/widgets/progress_spinner.h"

#include "ui/theme/app_theme.h"

#include <QGuiApplication>
#include <QPainter>

namespace corvanta {

namespace {

void drawArc(QPainter& painter, const QRectF& bounds, int angle, const QColor& color) {
    painter.setRenderHint(QPainter::Antialiasing);
    // Pen width scales with size with a floor of 2, so a 48 px box gives 4.
    const qreal width = std::max<qreal>(2.0, bounds.width() / 12.0);
    painter.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
    // Insetting by half the pen plus one keeps the stroke from being clipped at the edges.
    const qreal inset = width / 2 + 1;
    // Qt angles are sixteenths of a degree with counterclockwise positive. Negating makes a
    // growing angle turn clockwise.
    painter.drawArc(bounds.adjusted(inset, inset, -inset, -inset), -angle * 16, 270 * 16);
}

} // namespace

ProgressSpinner::ProgressSpinner(int size, QWidget* parent) : QWidget(parent) {
    setFixedSize(size, size);
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // The modulo keeps the angle in 0 to 359.
        m_angle = (m_angle + 6) % 360;
        update();
    });
}

void ProgressSpinner::setColor(const QColor& color) {
    m_color = color;
    update();
}

QPixmap ProgressSpinner::frame(int angle, const QColor& color, int size) {
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    drawArc(painter, QRectF(0, 0, size, size), angle, color);
    return pixmap;
}

void ProgressSpinner::showEvent(QShowEvent*) { m_timer.start(); }

void ProgressSpinner::hideEvent(QHideEvent*) { m_timer.stop(); }

void ProgressSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // An invalid colour, the default, means the theme's primary colour, looked up at each paint.
    drawArc(painter, rect(), m_angle, m_color.isValid() ? m_color : AppTheme::of(this).colors().primary);
}

} // namespace corvanta
