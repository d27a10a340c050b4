#pragma once

#include <QImage>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

class QVideoFrame;

namespace corvanta {

class CameraPreview;

// The live camera picture: a plain widget that paints the frames of a preview's QVideoSink,
// centred at the camera's own aspect ratio. Plain, so that badges and bars drawn over it stay
// visible (a native video window would hide them) and so that it paints offscreen too.
// Each frame is converted and scaled once, when it arrives, and only while the widget is shown.
class VideoFrameWidget final : public QWidget {
    Q_OBJECT
public:
    explicit VideoFrameWidget(QWidget* parent = nullptr);
    ~VideoFrameWidget() override;

    // Follows `preview`'s frames from now on; none shows nothing.
    void setPreview(CameraPreview* preview);
    // Rounds the picture's corners where it meets the rounded panel around it.
    void setCornerRadius(int radius) { m_cornerRadius = radius; }
    [[nodiscard]] CameraPreview* preview() const;

    // Where the picture goes in this widget: as large as fits, centred, at `aspectRatio`
    // (width ÷ height; 0 or less fills the whole area).
    [[nodiscard]] static QRect fittedRect(const QRect& area, double aspectRatio);
    // The picture's place now: the preview's aspect ratio, else the last frame's.
    [[nodiscard]] QRect pictureRect() const;
    // The last frame as painted (already scaled to `pictureRect`); null before the first.
    [[nodiscard]] const QImage& currentImage() const { return m_image; }
    [[nodiscard]] qint64 framesShown() const { return m_framesShown; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showFrame(const QVideoFrame& frame);
    void clearPicture();

    QPointer<CameraPreview> m_preview;
    QMetaObject::Connection m_frames;
    QMetaObject::Connection m_destroyed;
    QImage m_image;
    QSize m_frameSize;
    qint64 m_framesShown = 0;
    int m_cornerRadius = 0;
};

} // namespace corvanta
