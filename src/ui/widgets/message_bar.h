#pragma once

#include <QLabel>
#include <QTimer>

namespace corvanta {

// A transient message along the bottom of the window, shown for four seconds.
class MessageBar final : public QLabel {
    Q_OBJECT
public:
    static constexpr int durationMs = 4000;
    explicit MessageBar(QWidget* parent);
    void showMessage(const QString& text);

private:
    QTimer m_timer;
};

} // namespace corvanta
