/*
 * Builds the next state from this one: each field set in Changes replaces its counterpart, unset
 * fields keep their old value, and only the clear flags reset an optional to none.
 */
#include "features/record/domain/recording_state.h"

namespace corvanta {

RecordingState RecordingState::copyWith(const Changes& changes) const {
    RecordingState next = *this;
    if (changes.status) next.status = *changes.status;
    if (changes.trackingNumber) next.trackingNumber = changes.trackingNumber;
    if (changes.orderNumber) next.orderNumber = changes.orderNumber;
    if (changes.isReturnedProduct) next.isReturnedProduct = *changes.isReturnedProduct;
    if (changes.outputPath) next.outputPath = changes.outputPath;
    if (changes.notice) next.notice = changes.notice;
    // Clearing runs before setting, so clearInfo with a new info ends holding the new info.
    if (changes.clearInfo) next.info.reset();
    if (changes.info) next.info = changes.info;
    if (changes.stoppedAutomatically) next.stoppedAutomatically = *changes.stoppedAutomatically;
    if (changes.clearEarlierClip) next.earlierClip.reset();
    if (changes.earlierClip) next.earlierClip = changes.earlierClip;
    // clearFailure wins over failure. rejectedCode is copied only alongside a failure, so a
    // failure without a code drops the previous code.
    if (changes.clearFailure) {
        next.failure.reset();
        next.rejectedCode.reset();
    } else if (changes.failure) {
        next.failure = changes.failure;
        next.rejectedCode = changes.rejectedCode;
    }
    return next;
}

RecordingState RecordingState::copyWith() const { return copyWith(Changes{}); }

} // namespace corvanta
