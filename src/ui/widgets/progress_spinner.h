#pragma once

#include <QColor>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace corvanta {

// A circular progress indicator: an arc that turns while the widget is shown. Drawn in the
// theme's primary colour unless given one.
class ProgressSpinner final : public QWidget {
    Q_OBJECT
public:
    explicit ProgressSpinner(int size = 48, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    [[nodiscard]] bool isSpinning() const { return m_timer.isActive(); }

    // One frame of the arc, for places that show it as an icon (a busy button).
    [[nodiscard]] static QPixmap frame(int angle, const QColor& color, int size);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer m_timer;
    QColor m_color;
    int m_angle = 0;
};

} // namespace corvanta
