#pragma once

#include <QLabel>
#include <QTimer>

namespace corvanta {

// A transient message along the bottom of its parent, centred, shown for four seconds. It keeps its
// place when the parent is resized.
class MessageBar final : public QLabel {
    Q_OBJECT
public:
    static constexpr int durationMs = 4000;
    explicit MessageBar(QWidget* parent);
    void showMessage(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QTimer m_timer;
};

} // namespace corvanta
