#pragma once

#include <QColor>
#include <QLabel>
#include <QString>
#include <QWidget>

class QPushButton;

namespace corvanta {

// A short bold text in a colour, on a translucent black pill ("REC", "LIVE PREVIEW", ...).
class OverlayBadge final : public QLabel {
    Q_OBJECT
public:
    explicit OverlayBadge(QWidget* parent = nullptr);
    void setBadge(const QString& text, const QColor& color);
    [[nodiscard]] const QColor& color() const { return m_color; }

private:
    QColor m_color;
};

// The picture while the camera is closed: the logo, the ready line and why nothing shows.
class IdleCameraPlaceholder final : public QWidget {
    Q_OBJECT
public:
    static inline const QString readyText = QStringLiteral("พร้อมรับบาร์โค้ดรายการถัดไป");
    static inline const QString closedText = QStringLiteral("กล้องปิดอยู่ และจะเปิดอัตโนมัติเมื่อเริ่มบันทึก");

    explicit IdleCameraPlaceholder(QWidget* parent = nullptr);
};

// The picture when the camera cannot be used: a crossed-out camera, the reason, and the two
// ways out (the system's camera privacy page, and trying again).
class CameraErrorPanel final : public QWidget {
    Q_OBJECT
public:
    static inline const QString permissionText = QStringLiteral("เปิดสิทธิ์กล้อง");
    static inline const QString retryText = QStringLiteral("ลองอีกครั้ง");

    explicit CameraErrorPanel(QWidget* parent = nullptr);
    void setMessage(const QString& message);
    [[nodiscard]] QString message() const;
    [[nodiscard]] QPushButton* permissionButton() const { return m_permission; }
    [[nodiscard]] QPushButton* retryButton() const { return m_retry; }

private:
    QLabel* m_message;
    QPushButton* m_permission;
    QPushButton* m_retry;
};

} // namespace corvanta
