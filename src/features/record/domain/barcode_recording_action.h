#pragma once

#include "features/record/domain/recording_state.h"

#include <QString>

#include <optional>

namespace corvanta {

// What one scan means in the current workflow status.
enum class BarcodeRecordingAction { start, stop, rejectMismatch, ignore };
template <>
struct EnumNames<BarcodeRecordingAction> {
    static constexpr std::array<std::string_view, 4> names{"start", "stop", "rejectMismatch", "ignore"};
};

// The scanned value is not validated here: a start with a bad code fails later, where the
// operator is told why.
[[nodiscard]] BarcodeRecordingAction resolveBarcodeRecordingAction(const std::optional<QString>& activeTrackingNumber,
                                                                   const QString& scannedValue,
                                                                   RecordingStatus status);

} // namespace corvanta
