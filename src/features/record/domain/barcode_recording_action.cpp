/*
 * Decides what a barcode scan does, given the active tracking number and the recording status.
 */
#include "features/record/domain/barcode_recording_action.h"

namespace corvanta {

BarcodeRecordingAction resolveBarcodeRecordingAction(const std::optional<QString>& activeTrackingNumber,
                                                     const QString& scannedValue, RecordingStatus status) {
    const QString scanned = scannedValue.trimmed();
    // A blank scan, after trimming, does nothing in any status.
    if (scanned.isEmpty()) return BarcodeRecordingAction::ignore;
    switch (status) {
    case RecordingStatus::recording:
        // While recording, only the same tracking number stops the recording. Any other code, or
        // no active number, is rejected.
        return activeTrackingNumber && *activeTrackingNumber == scanned ? BarcodeRecordingAction::stop
                                                                        : BarcodeRecordingAction::rejectMismatch;
    // Scans arriving during a transition are dropped.
    case RecordingStatus::starting:
    case RecordingStatus::stopping:
    case RecordingStatus::saving:
        return BarcodeRecordingAction::ignore;
    case RecordingStatus::ready:
    case RecordingStatus::completed:
    case RecordingStatus::error:
        break;
    }
    // Reached by ready, completed, error and any status value not listed above.
    return BarcodeRecordingAction::start;
}

} // namespace corvanta
