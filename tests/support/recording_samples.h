#pragma once

// Recording rows for the repository tests: one with only what a row needs, one with every field.

#include "features/library/domain/recording.h"

namespace corvanta::test {

inline QDateTime at(int month, int day, int hour, int minute, int second = 0, int msec = 0) {
    return QDateTime(QDate(2025, month, day), QTime(hour, minute, second, msec), Qt::LocalTime);
}

inline Recording sample(const QString& uuid, const QDateTime& finishedAt) {
    Recording r;
    r.uuid = uuid;
    r.trackingNumber = QStringLiteral("TH-") + uuid;
    r.fileName = QStringLiteral("TH-%1.mp4").arg(uuid);
    r.localPath = QStringLiteral("/library/2025/TH-%1.mp4").arg(uuid);
    r.startedAt = finishedAt.addSecs(-42);
    r.finishedAt = finishedAt;
    r.durationSeconds = 42;
    r.fileSize = 1234567;
    r.sha256 = QString(64, u'a');
    return r;
}

// Every field set, so a column written or read in the wrong place shows.
inline Recording full(const QString& uuid, const QDateTime& finishedAt) {
    Recording r = sample(uuid, finishedAt);
    r.orderNumber = QStringLiteral("SO-99");
    r.recordingStatus = StoredRecordingStatus::returned;
    r.isReturnedProduct = true;
    r.syncStatus = SyncStatus::pending;
    r.fps = 25;
    r.audioEnabled = true;
    r.cameraId = QStringLiteral("cam-1");
    r.cameraName = QStringLiteral("กล้องโต๊ะ 1");
    r.resolutionWidth = 1280;
    r.resolutionHeight = 720;
    r.weightValue = 1.25;
    r.weightUnit = QStringLiteral("kg");
    r.weightMeasuredAt = finishedAt.addMSecs(-1500);
    r.compressedPath = QStringLiteral("/library/c.mp4");
    r.compressedSize = 4321;
    r.compressionStatus = CompressionStatus::compressed;
    r.compressedAt = finishedAt.addSecs(60);
    return r;
}

} // namespace corvanta::test
