#pragma once

#include "core/errors/app_error.h"
#include "features/settings/domain/settings_enums.h"

#include <QSize>
#include <QString>
#include <QVideoFrameFormat>

#include <optional>
#include <vector>

namespace corvanta {

// Pure decisions of the platform camera adapter, kept apart so they are tested without a camera.

// The readable part of a platform camera name: cut at the first "<", trimmed, "Camera" when empty.
[[nodiscard]] QString cleanCameraName(const QString& platformName);

// One format a camera offers.
struct CameraFormatOption {
    QSize resolution;
    QVideoFrameFormat::PixelFormat pixelFormat = QVideoFrameFormat::Format_Invalid;
    float minFrameRate = 0;
    float maxFrameRate = 0;
};

// Whether frames of this format are 4:2:0 already (the recorder converts everything else to it).
[[nodiscard]] bool recordsAs420(QVideoFrameFormat::PixelFormat format);

// The format to ask for: the size nearest the resolution step's nominal size (`max`: the
// largest), then a frame rate range holding `fps` or nearest to it (a camera giving 30 fps only
// as MJPEG at that size is opened in MJPEG), then raw frames over MJPEG, then 4:2:0 over other
// raw layouts. None for an empty list.
[[nodiscard]] std::optional<std::size_t> chooseCameraFormat(const std::vector<CameraFormatOption>& formats,
                                                            CameraResolution resolution, int fps);

// Qt 6.4 reports camera failures only as a generic error with a text, so the code the screens
// recognise is derived here: a device no longer listed → "CameraNotFound"; a text saying access
// or permission was refused, or that the device is busy → "CameraAccessDenied" (best effort: it
// depends on the platform's wording); anything else → "CameraError" with the platform's text.
[[nodiscard]] CameraError cameraErrorFromPlatform(const QString& platformText, bool deviceStillPresent);

} // namespace corvanta
