/*
 * Holds one camera's video sink along with its initialized flag and frame size, and emits
 * `changed` only when the flag or the size really changes.
 */
#include "features/record/domain/camera_preview.h"

#include <QVideoSink>

namespace corvanta {

// The sink is parented to the preview, so it is deleted with it.
CameraPreview::CameraPreview(QObject* parent) : QObject(parent), m_sink(new QVideoSink(this)) {}

CameraPreview::~CameraPreview() = default;

double CameraPreview::aspectRatio() const {
    // Example: 1280x720 gives about 1.78. A zero or negative side returns 0 instead of dividing.
    if (m_previewSize.width() <= 0 || m_previewSize.height() <= 0) return 0.0;
    return double(m_previewSize.width()) / double(m_previewSize.height());
}

void CameraPreview::setInitialized(bool initialized) {
    if (m_initialized == initialized) return;
    m_initialized = initialized;
    Q_EMIT changed();
}

void CameraPreview::setPreviewSize(QSize size) {
    if (m_previewSize == size) return;
    m_previewSize = size;
    Q_EMIT changed();
}

} // namespace corvanta
