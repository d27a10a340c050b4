#pragma once

#include <QString>

namespace corvanta {

// "24.8 MB" from 1 MiB up, else "0.0 KB"; one decimal, ties rounded away from zero.
[[nodiscard]] QString formatBytes(qint64 bytes);
// "03:07" under an hour, "1:02:05" from an hour up.
[[nodiscard]] QString formatDuration(qint64 seconds);

} // namespace corvanta
