#pragma once

#include <QString>

namespace corvanta {

// One camera found by discovery. The id is its position in the latest discovery ('0', '1', …),
// so it means something only against that list.
struct CameraDevice {
    QString id;
    QString name; // never empty

    bool operator==(const CameraDevice&) const = default;
};

} // namespace corvanta
