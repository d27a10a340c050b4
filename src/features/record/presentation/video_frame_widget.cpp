/*
 * Paints a camera preview's frames in a plain widget. setPreview connects to the preview's video
 * sink and to its destruction. showFrame converts each arriving frame and scales it once to
 * pictureRect at the device pixel ratio. paintEvent draws the stored image into pictureRect,
 * clipped to rounded corners when a radius is set. Changing or losing the preview clears the
 * stored image and blanks the widget.
 */
#include "features/record/presentation/video_frame_widget.h"

#include "features/record/domain/camera_preview.h"

#include <QPainter>
#include <QPainterPath>
#include <QVideoFrame>
#include <QVideoSink>

#include <cmath>

namespace corvanta {

VideoFrameWidget::VideoFrameWidget(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

VideoFrameWidget::~VideoFrameWidget() = default;

CameraPreview* VideoFrameWidget::preview() const { return m_preview.data(); }

void VideoFrameWidget::setPreview(CameraPreview* preview) {
    // Setting the same preview again returns early, so the picture is not cleared and the
    // connections are not made twice.
    if (preview == m_preview) return;
    disconnect(m_frames);
    disconnect(m_destroyed);
    m_preview = preview;
    clearPicture();
    if (!preview) return;
    m_frames = connect(preview->videoSink(), &QVideoSink::videoFrameChanged, this, &VideoFrameWidget::showFrame);
    // When the preview is destroyed the QPointer goes null and the picture is cleared, so a stale
    // frame is not left on screen.
    m_destroyed = connect(preview, &QObject::destroyed, this, &VideoFrameWidget::clearPicture);
}

void VideoFrameWidget::clearPicture() {
    m_image = QImage();
    m_frameSize = QSize();
    update();
}

QRect VideoFrameWidget::fittedRect(const QRect& area, double aspectRatio) {
    // A ratio of zero or less, or an empty area, returns the area unchanged.
    if (aspectRatio <= 0 || area.isEmpty()) return area;
    int width = area.width();
    // Fits the width first. For 640×480 at 16/9 the height is 360, which fits, giving 640×360 at
    // y+60. At ratio 0.5 the height would be 1280, so it is capped at 480 and the width becomes
    // 240, at x+200.
    int height = static_cast<int>(std::lround(width / aspectRatio));
    if (height > area.height()) {
        height = area.height();
        width = static_cast<int>(std::lround(height * aspectRatio));
    }
    return {area.left() + (area.width() - width) / 2, area.top() + (area.height() - height) / 2, width, height};
}

QRect VideoFrameWidget::pictureRect() const {
    double ratio = m_preview ? m_preview->aspectRatio() : 0.0;
    // If the preview's ratio is not known yet, the last frame's size supplies it.
    if (ratio <= 0 && !m_frameSize.isEmpty()) ratio = double(m_frameSize.width()) / m_frameSize.height();
    return fittedRect(rect(), ratio);
}

void VideoFrameWidget::showFrame(const QVideoFrame& frame) {
    // A hidden picture costs nothing: frames are dropped until it is shown again.
    if (!isVisible() || !frame.isValid()) return;
    QImage image = frame.toImage();
    if (image.isNull()) return;
    m_frameSize = image.size();
    const auto target = pictureRect().size() * devicePixelRatioF();
    // The target already has the wanted shape, so IgnoreAspectRatio fills it exactly. An empty
    // target (a widget with no size) keeps the frame at its own size.
    m_image = image.size() == target || target.isEmpty()
                  ? std::move(image)
                  : image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_image.setDevicePixelRatio(devicePixelRatioF());
    // This counts only frames actually stored; frames dropped while hidden or invalid are not
    // counted.
    ++m_framesShown;
    update();
}

void VideoFrameWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The next frame is scaled to the new size; until then the old one is stretched.
    update();
}

void VideoFrameWidget::paintEvent(QPaintEvent*) {
    if (m_image.isNull()) return;
    QPainter painter(this);
    if (m_cornerRadius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
        painter.setClipPath(clip);
    }
    painter.drawImage(pictureRect(), m_image);
}

} // namespace corvanta
