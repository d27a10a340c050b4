/*
 * Defines the settings' enumerations and, for each one, an EnumNames specialization that gives its
 * names. It also defines the FrameSize pair and declares the display helpers for camera resolution
 * and preview shape. Every names array lists its strings in enumerator order, and its size equals
 * the enumerator count (3, 6, 8, 2, 3, 4, 4, 4). Adding a value therefore means adding its name at
 * the same position and raising the array size.
 */
#pragma once

#include "core/model/enum_names.h"

#include <QString>

#include <array>
#include <optional>
#include <string_view>

namespace corvanta {

enum class AppThemeModePreference { system, light, dark };
template <>
struct EnumNames<AppThemeModePreference> {
    static constexpr std::array<std::string_view, 3> names{"system", "light", "dark"};
};

// The order runs from the smallest fixed size to the largest, with max last as the camera's own
// limit.
enum class CameraResolution { low, medium, high, veryHigh, ultraHigh, max };
template <>
struct EnumNames<CameraResolution> {
    static constexpr std::array<std::string_view, 6> names{"low", "medium", "high", "veryHigh", "ultraHigh", "max"};
};

enum class PreviewAspectRatio {
    source,
    square,
    landscape16x9,
    portrait9x16,
    landscape4x3,
    portrait3x4,
    landscape9x6,
    portrait6x9
};
template <>
struct EnumNames<PreviewAspectRatio> {
    // Spelled exactly like the enumerators, so each stored name reads as its value.
    static constexpr std::array<std::string_view, 8> names{"source",       "square",       "landscape16x9",
                                                           "portrait9x16", "landscape4x3", "portrait3x4",
                                                           "landscape9x6", "portrait6x9"};
};

enum class ScaleConnectionType { serial, simulator };
template <>
struct EnumNames<ScaleConnectionType> {
    static constexpr std::array<std::string_view, 2> names{"serial", "simulator"};
};

enum class ScaleWeightUnit { kg, g, lb };
template <>
struct EnumNames<ScaleWeightUnit> {
    static constexpr std::array<std::string_view, 3> names{"kg", "g", "lb"};
};

enum class CompressionResolution { automatic, p1080, p720, p480 };
template <>
struct EnumNames<CompressionResolution> {
    // `auto` is a C++ keyword, so the value is spelled `automatic`; its stored name stays "auto".
    static constexpr std::array<std::string_view, 4> names{"auto", "p1080", "p720", "p480"};
};

enum class CompressionPreset { ultrafast, fast, medium, veryslow };
template <>
struct EnumNames<CompressionPreset> {
    static constexpr std::array<std::string_view, 4> names{"ultrafast", "fast", "medium", "veryslow"};
};

enum class CompressionHardware { software, nvidia, intel, videoToolbox };
template <>
struct EnumNames<CompressionHardware> {
    static constexpr std::array<std::string_view, 4> names{"software", "nvidia", "intel", "videoToolbox"};
};

// Width and height, both zero by default; the defaulted equality compares width, then height.
struct FrameSize {
    int width = 0;
    int height = 0;
    bool operator==(const FrameSize&) const = default;
};

// First and second text shown for a resolution, and its nominal frame size (none for `max`).
[[nodiscard]] QString resolutionTitle(CameraResolution value);
[[nodiscard]] QString resolutionSubtitle(CameraResolution value);
[[nodiscard]] std::optional<FrameSize> nominalFrameSize(CameraResolution value);

[[nodiscard]] QString aspectRatioLabel(PreviewAspectRatio value);
// Width divided by height; none for `source` (the camera's own).
[[nodiscard]] std::optional<double> aspectRatioValue(PreviewAspectRatio value);

} // namespace corvanta
