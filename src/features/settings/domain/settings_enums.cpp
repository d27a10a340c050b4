/*
 * Turns the camera resolution and preview aspect ratio choices into the text shown for them, the
 * frame size each resolution asks for, and the width-to-height ratio of each preview shape. Each
 * function is a plain switch over every enumerator. A fallback after the switch covers a value
 * outside the enumeration, such as one cast from a stored integer.
 */
#include "features/settings/domain/settings_enums.h"

namespace corvanta {

QString resolutionTitle(CameraResolution value) {
    switch (value) {
    case CameraResolution::low: return QStringLiteral("320×240");
    case CameraResolution::medium: return QStringLiteral("640×480");
    case CameraResolution::high: return QStringLiteral("1280×720");
    case CameraResolution::veryHigh: return QStringLiteral("1920×1080");
    case CameraResolution::ultraHigh: return QStringLiteral("3840×2160");
    case CameraResolution::max: return QStringLiteral("สูงสุด");
    }
    // Reached only by a value that no case names; the caller gets an empty title.
    return {};
}

QString resolutionSubtitle(CameraResolution value) {
    switch (value) {
    case CameraResolution::low: return QStringLiteral("ประหยัดพื้นที่");
    case CameraResolution::medium: return QStringLiteral("SD");
    case CameraResolution::high: return QStringLiteral("HD");
    case CameraResolution::veryHigh: return QStringLiteral("Full HD");
    case CameraResolution::ultraHigh: return QStringLiteral("4K");
    case CameraResolution::max: return QStringLiteral("ตามที่กล้องรองรับ");
    }
    return {};
}

std::optional<FrameSize> nominalFrameSize(CameraResolution value) {
    switch (value) {
    // Each size matches the text resolutionTitle shows for the same value; for example, medium is
    // 640 by 480 in both.
    case CameraResolution::low: return FrameSize{320, 240};
    case CameraResolution::medium: return FrameSize{640, 480};
    case CameraResolution::high: return FrameSize{1280, 720};
    case CameraResolution::veryHigh: return FrameSize{1920, 1080};
    case CameraResolution::ultraHigh: return FrameSize{3840, 2160};
    // max has no fixed size, so it returns none, the same answer as an out-of-range value below.
    // Callers cannot tell the two apart.
    case CameraResolution::max: return std::nullopt;
    }
    return std::nullopt;
}

QString aspectRatioLabel(PreviewAspectRatio value) {
    switch (value) {
    case PreviewAspectRatio::source: return QStringLiteral("ตามกล้อง");
    case PreviewAspectRatio::square: return QStringLiteral("1:1");
    case PreviewAspectRatio::landscape16x9: return QStringLiteral("16:9");
    case PreviewAspectRatio::portrait9x16: return QStringLiteral("9:16");
    case PreviewAspectRatio::landscape4x3: return QStringLiteral("4:3");
    case PreviewAspectRatio::portrait3x4: return QStringLiteral("3:4");
    case PreviewAspectRatio::landscape9x6: return QStringLiteral("9:6");
    case PreviewAspectRatio::portrait6x9: return QStringLiteral("6:9");
    }
    return {};
}

std::optional<double> aspectRatioValue(PreviewAspectRatio value) {
    switch (value) {
    case PreviewAspectRatio::source: return std::nullopt;
    case PreviewAspectRatio::square: return 1.0;
    case PreviewAspectRatio::landscape16x9: return 16.0 / 9.0;
    case PreviewAspectRatio::portrait9x16: return 9.0 / 16.0;
    case PreviewAspectRatio::landscape4x3: return 4.0 / 3.0;
    case PreviewAspectRatio::portrait3x4: return 3.0 / 4.0;
    // The 9:6 shape is stored reduced: 9/6 equals 3/2, so the ratio is 1.5, and 6:9 gives 2/3,
    // about 0.667.
    case PreviewAspectRatio::landscape9x6: return 3.0 / 2.0;
    case PreviewAspectRatio::portrait6x9: return 2.0 / 3.0;
    }
    return std::nullopt;
}

} // namespace corvanta
