#pragma once

// Which Recording field goes in which column, for both registries (the local SQLite file and the
// shared PostgreSQL server): one mapping, so a new field cannot reach one and miss the other.

#include "features/library/domain/recording.h"

#include <QString>

namespace corvanta {

// The values of an insert, in the order of the insert's column list. `out` takes text, time,
// integer, real and boolean values, each also as an optional (absent is NULL).
template <class Sink>
void writeRecordingColumns(Sink& out, const Recording& r, const QString& now) {
    out.text(r.uuid)
        .text(r.trackingNumber)
        .text(r.orderNumber)
        .text(r.fileName)
        .text(r.localPath)
        .time(r.startedAt)
        .time(r.finishedAt)
        .integer(r.durationSeconds)
        .integer(r.resolutionWidth)
        .integer(r.resolutionHeight)
        .integer(r.fps)
        .boolean(r.audioEnabled)
        .text(r.cameraId)
        .text(r.cameraName)
        .real(r.weightValue)
        .text(r.weightUnit)
        .time(r.weightMeasuredAt)
        .integer(r.fileSize)
        .text(r.sha256)
        .text(nameText(r.recordingStatus))
        .boolean(r.isReturnedProduct)
        .text(nameText(r.syncStatus))
        .text(r.compressedPath)
        .integer(r.compressedSize)
        .text(nameText(r.compressionStatus))
        .time(r.compressedAt)
        .text(now)
        .text(now);
}

// Fills `r` from the columns of a select, in the order of the select's column list (the shared
// registry adds the station after them). `in` reads a column by its position and fails the row
// with the column's name when a value a Recording needs is missing or of the wrong kind.
template <class Source>
void readRecordingColumns(Source& in, Recording& r) {
    r.uuid = in.requiredText(0, "uuid");
    r.trackingNumber = in.requiredText(1, "tracking_number");
    r.orderNumber = in.optionalText(2, "order_number");
    r.fileName = in.requiredText(3, "file_name");
    r.localPath = in.requiredText(4, "local_path");
    r.startedAt = in.requiredTime(5, "started_at");
    r.finishedAt = in.requiredTime(6, "finished_at");
    r.durationSeconds = in.requiredInteger(7, "duration_seconds");
    r.fileSize = in.requiredInteger(8, "file_size");
    r.sha256 = in.requiredText(9, "sha256");
    r.recordingStatus = in.template requiredStatus<StoredRecordingStatus>(10, "recording_status");
    r.isReturnedProduct = in.flag(11);
    r.syncStatus = in.template requiredStatus<SyncStatus>(12, "sync_status");
    r.fps = static_cast<int>(in.optionalInteger(13, "fps").value_or(0));
    r.audioEnabled = in.requiredFlag(14, "audio_enabled");
    r.cameraId = in.optionalRepeatedText(15, "camera_id");
    r.cameraName = in.optionalRepeatedText(16, "camera_name");
    if (auto v = in.optionalInteger(17, "resolution_width")) r.resolutionWidth = static_cast<int>(*v);
    if (auto v = in.optionalInteger(18, "resolution_height")) r.resolutionHeight = static_cast<int>(*v);
    r.weightValue = in.optionalReal(19, "weight_value");
    r.weightUnit = in.optionalVocabulary(20, "weight_unit");
    r.weightMeasuredAt = in.optionalTime(21, "weight_measured_at");
    r.compressedPath = in.optionalText(22, "compressed_path");
    r.compressedSize = in.optionalInteger(23, "compressed_size");
    r.compressionStatus = in.template optionalStatus<CompressionStatus>(24, "compression_status");
    r.compressedAt = in.optionalTime(25, "compressed_at");
    r.syncProgress = in.optionalReal(26, "sync_progress");
    r.syncError = in.optionalText(27, "sync_error");
    r.driveFileId = in.optionalText(28, "drive_file_id");
    r.driveUrl = in.optionalText(29, "drive_url");
    r.shareUrl = in.optionalText(30, "share_url");
    r.uploadedAt = in.optionalTime(31, "uploaded_at");
    r.googleAccountEmail = in.optionalRepeatedText(32, "google_account_email");
}

} // namespace corvanta
