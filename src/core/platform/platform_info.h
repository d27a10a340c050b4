#pragma once

#include <QString>

namespace corvanta {

struct PlatformInfo {
    QString operatingSystem;

    // "windows" on Windows, "linux" on Linux.
    [[nodiscard]] static PlatformInfo current();
    bool operator==(const PlatformInfo&) const = default;
};

} // namespace corvanta
