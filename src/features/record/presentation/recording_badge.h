#pragma once

#include <QTimer>
#include <QToolButton>

namespace corvanta {

class Clock;
class RecordingController;

// The frame's sign that a clip is being made, on every page: "REC" and the elapsed time while
// recording, "กำลังบันทึกคลิป" while it is saved; hidden otherwise. A click leads back to the
// record page.
class RecordingBadge final : public QToolButton {
    Q_OBJECT
public:
    RecordingBadge(RecordingController& recording, Clock& clock, QWidget* parent = nullptr);

private:
    void render();

    RecordingController& m_recording;
    Clock& m_clock;
    QTimer m_ticker;
};

} // namespace corvanta
