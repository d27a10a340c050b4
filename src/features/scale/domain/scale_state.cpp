/*
 * Applies a Changes patch to a copy of the state. Each set field overwrites and unset fields keep
 * their value, so reading can be replaced but never cleared here.
 */
#include "features/scale/domain/scale_state.h"

namespace corvanta {

ScaleState ScaleState::copyWith(const Changes& changes) const {
    ScaleState next = *this;
    if (changes.connected) next.connected = *changes.connected;
    if (changes.connecting) next.connecting = *changes.connecting;
    if (changes.reading) next.reading = changes.reading;
    if (changes.availablePorts) next.availablePorts = *changes.availablePorts;
    // clearError wins when both it and error are given.
    if (changes.clearError) {
        next.error.reset();
    } else if (changes.error) {
        next.error = changes.error;
    }
    return next;
}

} // namespace corvanta
