/*
 * Shows the settings page's camera preview. SettingsCameraPreview picks one of four stacked faces
 * from the camera session and gives the preview to CroppedCameraPreview only on the live face.
 * CroppedCameraPreview sizes an inner frame widget to the chosen ratio, then places a
 * VideoFrameWidget inside it at the picture's own proportions, large enough to cover the frame.
 * Because the video is the frame's child, the frame's bounds cut off the overflow. Placement is
 * redone on resize, on every setPreview call, and whenever the preview signals a change.
 */
#include "features/record/presentation/settings_camera_preview.h"

#include "core/errors/app_error.h"
#include "features/record/domain/camera_preview.h"
#include "features/record/presentation/camera_preview_faces.h"
#include "features/record/presentation/video_frame_widget.h"

#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace corvanta {

namespace {

// The gap inside the panel's border on the sides and bottom, and also the pill's offset from the
// top-left corner.
constexpr int kInset = 16;

} // namespace

QString friendlyCameraError(const std::exception_ptr& error) {
    // No error gives an empty string, so the message can be blanked.
    if (!error) return {};
    try {
        // Rethrowing is how the exception held by an exception_ptr is inspected by type. Anything
        // other than CameraError is swallowed by the catch-all and gets the generic text.
        std::rethrow_exception(error);
    } catch (const CameraError& camera) {
        // Any refusal: the camera's own, or the microphone's when sound is recorded.
        if (camera.code().contains(QLatin1String("AccessDenied")))
            return QStringLiteral("ระบบไม่อนุญาตให้เปิดกล้อง\nโปรดเปิดสิทธิ์ Camera และ Microphone "
                                  "แล้วปิดโปรแกรมอื่นที่กำลังใช้กล้อง");
        // Any other camera code falls through to the generic heading followed by errorText.
        if (camera.code() == QLatin1String("CameraNotFound"))
            return QStringLiteral("ไม่พบกล้อง กรุณาเชื่อมต่อกล้อง USB แล้วลองอีกครั้ง");
    } catch (...) {
    }
    return QStringLiteral("เปิดกล้องไม่สำเร็จ\n") + errorText(error);
}

CroppedCameraPreview::CroppedCameraPreview(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_frame = new QWidget(this);
    // The video widget is parented to m_frame, not to this widget; that parenting is what crops
    // the picture to the frame.
    m_video = new VideoFrameWidget(m_frame);
}

void CroppedCameraPreview::setPreview(CameraPreview* preview, PreviewAspectRatio ratio) {
    // The connection is replaced only when the preview actually changes, so repeated calls with
    // the same preview never stack connections; they only update the ratio and re-place. The
    // QPointer becomes null if the preview is destroyed, and pictureRatio then reads 0.
    if (preview != m_preview) {
        disconnect(m_previewChanged);
        m_preview = preview;
        // The camera's size arrives once it has opened; the frame follows it.
        if (preview) m_previewChanged = connect(preview, &CameraPreview::changed, this, &CroppedCameraPreview::place);
    }
    m_video->setPreview(preview);
    m_ratio = ratio;
    place();
}

double CroppedCameraPreview::pictureRatio() const { return m_preview ? m_preview->aspectRatio() : 0.0; }

double CroppedCameraPreview::frameRatio() const {
    // A fixed ratio wins. For source there is no value, so the camera's ratio is used; it is 0
    // until known, and fittedRect then gives the whole widget.
    if (const auto chosen = aspectRatioValue(m_ratio)) return *chosen;
    return pictureRatio();
}

QRect CroppedCameraPreview::frameRect() const { return m_frame->geometry(); }

// The video's geometry is relative to m_frame, so it is shifted by the frame's position into this
// widget's coordinates. It can start left of or above the frame.
QRect CroppedCameraPreview::pictureRect() const { return m_video->geometry().translated(m_frame->pos()); }

void CroppedCameraPreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void CroppedCameraPreview::place() {
    const QRect frame = VideoFrameWidget::fittedRect(rect(), frameRatio());
    m_frame->setGeometry(frame);
    // Cover: the picture at its own proportions, as small as it can be while filling the frame.
    QSize picture = frame.size();
    const double ratio = pictureRatio();
    if (ratio > 0 && !frame.isEmpty()) {
        const double frameShape = double(frame.width()) / frame.height();
        // Example: a 400×300 frame (shape 1.33) and a 16:9 camera (1.78). The picture is wider, so
        // the height stays 300 and the width becomes 533. The x offset is (400−533)/2 = −66, so
        // about 66 px are cut on each side.
        picture = ratio > frameShape ? QSize(static_cast<int>(std::lround(frame.height() * ratio)), frame.height())
                                     : QSize(frame.width(), static_cast<int>(std::lround(frame.width() / ratio)));
    }
    m_video->setGeometry((frame.width() - picture.width()) / 2, (frame.height() - picture.height()) / 2,
                         picture.width(), picture.height());
}

SettingsCameraPreview::SettingsCameraPreview(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("settingsCameraPreview"));
    stylePicturePanel(this);
    auto* layout = new QVBoxLayout(this);
    // Inside the rounded border, so the picture's square corners stay within it.
    layout->setContentsMargins(kInset, 52, kInset, kInset);
    m_faces = new QStackedWidget(this);
    auto* loading = panelSpinner(m_faces);
    m_message = new PreviewMessage(m_faces);
    auto* opening = panelSpinner(m_faces);
    m_cropped = new CroppedCameraPreview(m_faces);
    // The faces are added in the Face enum's order because render uses the enum value as the stack
    // index.
    for (auto* face : {loading, static_cast<QWidget*>(m_message), opening, static_cast<QWidget*>(m_cropped)})
        m_faces->addWidget(face);
    layout->addWidget(m_faces);
    m_pill = new OverlayBadge(this);
    m_pill->move(kInset, kInset);
}

void SettingsCameraPreview::render(const AsyncValue<CameraSessionState>& session, CameraPreview* preview,
                                   PreviewAspectRatio ratio) {
    // Loading outranks an error, and an error outranks a missing preview.
    if (session.isLoading()) {
        m_face = Face::loading;
    } else if (session.hasError()) {
        m_face = Face::error;
        m_message->setMessage(friendlyCameraError(session.errorValue()));
    } else if (!preview) {
        m_face = Face::opening;
    } else {
        m_face = Face::live;
    }
    // Only the live face follows the camera's frames.
    m_cropped->setPreview(m_face == Face::live ? preview : nullptr, ratio);
    m_faces->setCurrentIndex(static_cast<int>(m_face));
    m_pill->setBadge(pillPrefix + aspectRatioLabel(ratio), Qt::white);
    // The pill is outside the layout and overlaps the stack, so it is raised after each render to
    // stay on top.
    m_pill->raise();
}

QString SettingsCameraPreview::pillText() const { return m_pill->text(); }

void SettingsCameraPreview::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // The pill is not managed by the layout, so it is pinned back to the corner by hand after a
    // resize.
    m_pill->move(kInset, kInset);
}

} // namespace corvanta
