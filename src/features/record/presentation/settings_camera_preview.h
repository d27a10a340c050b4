#pragma once

#include "core/async/async_value.h"
#include "features/record/domain/camera_session_controller.h"
#include "features/settings/domain/settings_enums.h"

#include <QFrame>
#include <QMetaObject>
#include <QPointer>

#include <exception>

class QStackedWidget;

namespace corvanta {

class CameraPreview;
class OverlayBadge;
class PreviewMessage;
class VideoFrameWidget;

// The settings page's words for why its preview has no picture ("\n" between two lines).
[[nodiscard]] QString friendlyCameraError(const std::exception_ptr& error);

// The live picture cut to a frame of the chosen ratio (the camera's own for `source`): the
// picture keeps its proportions and is scaled until it covers the frame, centred; what sticks
// out is cut off. Only the preview is cut: the recorded file keeps the camera's whole frame.
class CroppedCameraPreview final : public QWidget {
    Q_OBJECT
public:
    explicit CroppedCameraPreview(QWidget* parent = nullptr);

    void setPreview(CameraPreview* preview, PreviewAspectRatio ratio);

    // Width ÷ height of the visible frame; 0 while the camera's own is asked for and not known.
    [[nodiscard]] double frameRatio() const;
    // The visible frame, and where the whole picture lies (it covers the frame), in this widget.
    [[nodiscard]] QRect frameRect() const;
    [[nodiscard]] QRect pictureRect() const;
    [[nodiscard]] VideoFrameWidget* videoWidget() const { return m_video; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    [[nodiscard]] double pictureRatio() const;

    QPointer<CameraPreview> m_preview;
    QMetaObject::Connection m_previewChanged;
    PreviewAspectRatio m_ratio = PreviewAspectRatio::source;
    QWidget* m_frame; // clips the picture to the frame
    VideoFrameWidget* m_video;
};

// The settings page's dark preview panel: one face chosen from the camera session, and the pill
// naming the preview's frame ratio in the top-left corner.
class SettingsCameraPreview final : public QFrame {
    Q_OBJECT
public:
    enum class Face { loading, error, opening, live };

    static inline const QString pillPrefix = QStringLiteral("ตัวอย่างกล้อง  ");

    explicit SettingsCameraPreview(QWidget* parent = nullptr);

    // `preview` is the camera object the service holds, or none.
    void render(const AsyncValue<CameraSessionState>& session, CameraPreview* preview, PreviewAspectRatio ratio);

    [[nodiscard]] Face face() const { return m_face; }
    [[nodiscard]] QString pillText() const;
    [[nodiscard]] PreviewMessage* message() const { return m_message; }
    [[nodiscard]] CroppedCameraPreview* cropped() const { return m_cropped; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Face m_face = Face::loading;
    QStackedWidget* m_faces;
    PreviewMessage* m_message;
    CroppedCameraPreview* m_cropped;
    OverlayBadge* m_pill;
};

} // namespace corvanta
