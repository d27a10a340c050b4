#pragma once

#include "features/settings/domain/settings_enums.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace corvanta {

// Where the scan-to-record workflow stands. The names are shown to the operator.
enum class RecordingStatus { ready, starting, recording, stopping, saving, completed, error };
template <>
struct EnumNames<RecordingStatus> {
    static constexpr std::array<std::string_view, 7> names{"ready",  "starting",  "recording", "stopping",
                                                           "saving", "completed", "error"};
};

// Why the last start or stop failed. The names are shown to the operator.
// `saveWaiting`: the library could not take the clip; it is kept and saved once the library can.
enum class RecordingFailure {
    encoderError,
    fileWriteError,
    databaseError,
    invalidTrackingNumber,
    trackingNumberMismatch,
    saveWaiting
};
template <>
struct EnumNames<RecordingFailure> {
    static constexpr std::array<std::string_view, 6> names{"encoderError",          "fileWriteError",
                                                           "databaseError",         "invalidTrackingNumber",
                                                           "trackingNumberMismatch", "saveWaiting"};
};

// A clip already saved for the tracking number being recorded: the parcel is packed again.
struct EarlierClip {
    QDateTime finishedAt;
    QString stationName; // the desk that made it; empty in a desk's own library

    bool operator==(const EarlierClip&) const = default;
};

// The one state the recording workflow publishes; immutable, replaced on every change.
struct RecordingState {
    RecordingStatus status = RecordingStatus::ready;
    std::optional<QString> trackingNumber;
    std::optional<QString> orderNumber;
    bool isReturnedProduct = false;
    std::optional<QString> outputPath;
    std::optional<RecordingFailure> failure;
    // The scanned code the failure is about (a refused or mismatching scan); goes with `failure`.
    std::optional<QString> rejectedCode;
    // Something the operator should know that is not a failure (recording without sound).
    std::optional<QString> notice;
    // What the last step did that the operator must know and that is no failure (the time limit
    // stopped the clip, a scan was not applied); replaced by the next one, dropped at a start.
    std::optional<QString> info;
    // The last stop was the time limit's, not the operator's.
    bool stoppedAutomatically = false;
    // The newest earlier clip of this tracking number; learnt after the capture has started (the
    // lookup never delays it), dropped at the next start.
    std::optional<EarlierClip> earlierClip;

    struct Changes {
        std::optional<RecordingStatus> status;
        std::optional<QString> trackingNumber;
        std::optional<QString> orderNumber;
        std::optional<bool> isReturnedProduct;
        std::optional<QString> outputPath;
        std::optional<RecordingFailure> failure;
        std::optional<QString> rejectedCode; // only together with `failure`
        std::optional<QString> notice;
        std::optional<QString> info;
        std::optional<bool> stoppedAutomatically;
        std::optional<EarlierClip> earlierClip;
        bool clearInfo = false;
        bool clearEarlierClip = false;
        // Drops the failure whatever `failure` says; nothing else can set a field back to none.
        bool clearFailure = false;
    };

    [[nodiscard]] RecordingState copyWith(const Changes& changes) const;
    [[nodiscard]] RecordingState copyWith() const;
    bool operator==(const RecordingState&) const = default;
};

} // namespace corvanta
