#pragma once

#include <QColor>
#include <QLabel>
#include <QString>
#include <QWidget>

class QFrame;
class QPushButton;
class QVBoxLayout;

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

// The settings preview when the camera cannot be used: a crossed-out camera, the reason, and four
// ways out (the camera's and the microphone's privacy pages, trying without sound, trying again).
class PreviewMessage final : public QWidget {
    Q_OBJECT
public:
    static inline const QString cameraPermissionText = QStringLiteral("เปิดสิทธิ์กล้อง");
    static inline const QString microphonePermissionText = QStringLiteral("เปิดสิทธิ์ไมโครโฟน");
    static inline const QString withoutSoundText = QStringLiteral("ลองแบบไม่บันทึกเสียง");
    static inline const QString retryText = QStringLiteral("ลองอีกครั้ง");

    explicit PreviewMessage(QWidget* parent = nullptr);
    void setMessage(const QString& message);
    [[nodiscard]] QString message() const;
    // In the order shown.
    [[nodiscard]] QList<QPushButton*> buttons() const;
    [[nodiscard]] QPushButton* cameraPermissionButton() const { return m_camera; }
    [[nodiscard]] QPushButton* microphonePermissionButton() const { return m_microphone; }
    [[nodiscard]] QPushButton* withoutSoundButton() const { return m_withoutSound; }
    [[nodiscard]] QPushButton* retryButton() const { return m_retry; }

private:
    QLabel* m_message;
    QPushButton* m_camera;
    QPushButton* m_microphone;
    QPushButton* m_withoutSound;
    QPushButton* m_retry;
};

// The dark panel the camera picture sits in (the record page's and the settings page's).
inline constexpr int picturePanelRadius = 20;
void stylePicturePanel(QFrame* panel);

// A progress indicator centred on the dark picture panel.
[[nodiscard]] QWidget* panelSpinner(QWidget* parent);

} // namespace corvanta
