#pragma once

#include <QObject>
#include <QSize>

class QVideoSink;

namespace corvanta {

// The live picture of one camera object, and what the screens read from it: whether it has
// finished opening and its frame size. Frames arrive on `videoSink()`; `changed()` fires when
// the value (not every frame) changes.
class CameraPreview final : public QObject {
    Q_OBJECT
public:
    explicit CameraPreview(QObject* parent = nullptr);
    ~CameraPreview() override;

    [[nodiscard]] QVideoSink* videoSink() const { return m_sink; }
    [[nodiscard]] bool isInitialized() const { return m_initialized; }
    [[nodiscard]] QSize previewSize() const { return m_previewSize; }
    // Width ÷ height of the picture; 0 while the size is unknown.
    [[nodiscard]] double aspectRatio() const;

    void setInitialized(bool initialized);
    void setPreviewSize(QSize size);

Q_SIGNALS:
    void changed();

private:
    QVideoSink* m_sink;
    bool m_initialized = false;
    QSize m_previewSize;
};

} // namespace corvanta
