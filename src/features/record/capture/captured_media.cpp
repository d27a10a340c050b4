/*
 * Supplies the steady-clock reading, in nanoseconds, used to stamp every captured frame and audio
 * run.
 */
#include "features/record/capture/captured_media.h"

#include <chrono>

namespace corvanta {

qint64 captureClockNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace corvanta
