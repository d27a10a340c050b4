#pragma once

#include "core/async/async_value.h"
#include "features/record/domain/camera_session_controller.h"

#include <QFrame>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QValidator>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace corvanta {

class ElidedLabel;
class LiveWeightPanel;
class PhysicalKeyReader;
struct AppSettings;
struct RecordingState;
struct ScaleState;

// What a scanner or keyboard may put into the tracking field: letters A–Z, a–z and digits only
// (anything else is dropped, wherever it comes from, typed or pasted), then all in upper case.
class TrackingInputValidator final : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override;
};

// The right-hand card: the selected camera, the order and tracking fields, the returned-product
// box, the status chips, the live weight, the last failure or saved file, and the start/stop
// button. Rendering never writes into the two fields: their text belongs to the operator.
class ControlCard final : public QFrame {
    Q_OBJECT
public:
    struct Inputs {
        const RecordingState& recording;
        const AsyncValue<CameraSessionState>& session;
        const ScaleState& scale;
        const AppSettings& settings;
        bool canStartStop;
        bool canEditOrder;
    };

    explicit ControlCard(QWidget* parent = nullptr);

    void render(const Inputs& inputs);
    // On a short screen: no camera box (the preview names the camera) and no explanation lines.
    void setCompact(bool compact);
    [[nodiscard]] bool isCompact() const { return m_compact; }

    [[nodiscard]] QLineEdit* orderField() const { return m_order; }
    [[nodiscard]] QLineEdit* trackingField() const { return m_tracking; }
    [[nodiscard]] QCheckBox* returnedProductBox() const { return m_returned; }
    [[nodiscard]] QPushButton* startStopButton() const { return m_button; }
    [[nodiscard]] QLabel* noticeLabel() const { return m_notice; }
    // Reads scanner keys by their physical position in both fields, whatever the layout.
    [[nodiscard]] PhysicalKeyReader* physicalKeys() const { return m_physicalKeys; }

    // What the operator reads.
    [[nodiscard]] QString selectedCameraText() const;
    [[nodiscard]] QStringList chipTexts() const;
    [[nodiscard]] QString weightText() const;
    [[nodiscard]] QString scaleStatusText() const;
    // Empty when hidden.
    [[nodiscard]] QString failureText() const;
    [[nodiscard]] QString noticeText() const;
    [[nodiscard]] QString infoText() const;
    // "This parcel already has a clip", while its new clip is under way.
    [[nodiscard]] QString earlierClipText() const;
    [[nodiscard]] QString savedPathText() const;
    [[nodiscard]] const ElidedLabel* savedPathLabel() const { return m_savedPath; }
    // Which icon the button shows: "busy", "stop" or "record".
    [[nodiscard]] const QString& buttonIcon() const { return m_buttonIcon; }

private:
    void setButtonIcon(const QString& kind);
    [[nodiscard]] QColor onErrorColor() const;
    void turnBusyIcon();

    QWidget* m_cameraTitle;
    QWidget* m_cameraBox;
    QWidget* m_returnedLine;
    bool m_compact = false;
    ElidedLabel* m_cameraName;
    QLineEdit* m_order;
    QLineEdit* m_tracking;
    PhysicalKeyReader* m_physicalKeys;
    QCheckBox* m_returned;
    QLabel* m_statusChip;
    QLabel* m_returnedChip;
    QLabel* m_cameraChip;
    LiveWeightPanel* m_weight;
    QLabel* m_notice = nullptr;
    QLabel* m_info = nullptr;
    QFrame* m_earlierClipBox = nullptr;
    QLabel* m_earlierClip = nullptr;
    QLabel* m_failure;
    ElidedLabel* m_savedPath;
    QPushButton* m_button;
    QString m_buttonIcon;
    QTimer m_busyTimer;
    int m_busyAngle = 0;
    bool m_recordingStyle = false;
};

} // namespace corvanta
