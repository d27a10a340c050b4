/*
 * Takes a finished clip into the library. finalize resolves the root and runs finalizeBlocking in
 * the background. finalizeBlocking builds root/yyyy/MM/dd/<tracking> from the local finish time
 * and creates those folders durably. It then picks a free name and either links the clip there or
 * copies it through a .partial file and renames it. Next it hashes the result, writes the metadata
 * file atomically, and deletes the incoming name last. A failure removes the partial copy or the
 * linked name and rethrows.
 */
#include "features/library/domain/recording_storage.h"

#include "core/platform/app_folders.h"

#include "core/async/run_on.h"
#include "core/errors/app_error.h"
#include "core/platform/durable_files.h"
#include "core/platform/file_digest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace corvanta {

namespace {

// Large enough that system calls cost nothing next to the bytes; small enough to stay in cache.
constexpr qint64 kChunkSize = 4 * 1024 * 1024;

// Throws with the file's name and Qt's error text, as "Cannot read <path>: <error>". Being
// noreturn lets callers use it as the end of an if.
[[noreturn]] void failWith(const QString& what, const QFile& file) {
    throw FileSystemError(QStringLiteral("%1 %2: %3").arg(what, file.fileName(), file.errorString()), file.fileName());
}

// Creates `folder` with its missing parents and makes each new entry durable.
void createFolderDurably(const QString& folder) {
    QStringList missing;
    // Walks up from `folder`, collecting each missing level outermost first (because of prepend).
    // It stops at the first existing ancestor, or when cdUp fails at the top.
    for (QDir dir(folder); !dir.exists(); ) {
        missing.prepend(dir.absolutePath());
        if (!dir.cdUp()) break;
    }
    if (!QDir().mkpath(folder))
        throw FileSystemError(QStringLiteral("Cannot create folder %1").arg(folder), folder);
    // A new folder's entry lives in its parent, so the parent is flushed. For a/b/c with only a
    // existing, missing is [a/b, a/b/c], and a then a/b are flushed.
    for (const auto& created : missing) flushFolderToDisk(QFileInfo(created).absolutePath());
}

void copyDurably(const QString& source, const QString& target, std::vector<char>& buffer) {
    QFile in(source);
    // Unbuffered, because the caller's chunk buffer is the only buffering needed.
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) failWith(QStringLiteral("Cannot read"), in);
    QFile out(target);
    // Truncate overwrites a .partial left behind by an earlier attempt.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        failWith(QStringLiteral("Cannot create"), out);
    for (;;) {
        const qint64 read = in.read(buffer.data(), static_cast<qint64>(buffer.size()));
        // read returns -1 on error and 0 at end of file.
        if (read < 0) failWith(QStringLiteral("Cannot read"), in);
        if (read == 0) break;
        // A short write means the disk is full or the file may not grow (quota, size limit).
        if (out.write(buffer.data(), read) != read) failWith(QStringLiteral("Cannot write"), out);
    }
    // Flushed before close, so the bytes are on disk before the rename gives them the library
    // name.
    flushFileToDisk(out);
    out.close();
}

// Returns base.mp4 if that name is free, otherwise base_<first 8 characters of the uuid>.mp4. That
// second name is used without being checked.
QString availableFile(const QString& folder, const QString& baseName, const QString& uuid) {
    const QDir dir(folder);
    const QString plain = dir.filePath(baseName + QStringLiteral(".mp4"));
    if (!QFileInfo::exists(plain)) return plain;
    return dir.filePath(baseName + QLatin1Char('_') + uuid.left(8) + QStringLiteral(".mp4"));
}

Recording finalizeBlocking(const RecordingStorage::FinalizeRequest& request, const QString& root,
                           RecordingStorage::Incoming how) {
    const QFileInfo incoming(request.tempVideoPath);
    // A missing or empty capture fails before any folder is created.
    if (!incoming.exists() || !incoming.isFile() || incoming.size() == 0)
        throw FileSystemError(QStringLiteral("Recorded video is missing or empty."), request.tempVideoPath);

    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString segment = sanitizePathSegment(request.trackingNumber);
    // Folder and file names use the local finish time, while the Recording keeps finishedAt as it
    // was given.
    const QDateTime finished = request.finishedAt.toLocalTime();
    const QString folder = QDir(root).filePath(finished.toString(QStringLiteral("yyyy/MM/dd/")) + segment);

    QString partialPath;
    QString linkedAs; // the library's name of a clip linked rather than copied
    try {
        createFolderDurably(folder);
        const QString baseName = segment + QLatin1Char('_') + finished.toString(QStringLiteral("yyyyMMdd_HHmmss"));
        const QString videoPath = availableFile(folder, baseName, uuid);

        // On the library's volume the clip gets its library name beside its own: no second copy,
        // no room needed. The incoming name goes last, once the metadata is in place.
        if (how == RecordingStorage::Incoming::moveWhenPossible &&
            linkWithoutReplacing(request.tempVideoPath, videoPath) == LinkOutcome::linked) {
            linkedAs = videoPath;
        } else {
            // The copy is written under a .partial name, so a half-written file never carries the
            // library name.
            partialPath = videoPath + QStringLiteral(".partial");
            // One 4 MiB buffer per call, reused for every chunk.
            std::vector<char> buffer(static_cast<std::size_t>(kChunkSize));
            copyDurably(request.tempVideoPath, partialPath, buffer);

            const QFileInfo partial(partialPath);
            // The size is compared with the incoming file. A mismatch throws, and the catch
            // removes the partial file.
            if (!partial.exists() || partial.size() != QFileInfo(request.tempVideoPath).size())
                throw FileSystemError(QStringLiteral("Video copy verification failed."), partialPath);
            // QFile::rename never replaces an existing file: a clip that took the name meanwhile stays.
            QFile partialFile(partialPath);
            if (!partialFile.rename(videoPath)) failWith(QStringLiteral("Cannot rename"), partialFile);
            // Flushing the folder makes the rename itself durable.
            flushFolderToDisk(folder);
        }

        // Size and digest are read from the library's file, so they describe the file the metadata
        // names.
        const qint64 size = QFileInfo(videoPath).size();
        const QString digest = sha256OfFile(videoPath);

        Recording r;
        r.uuid = uuid;
        r.trackingNumber = request.trackingNumber;
        // An empty order number is stored as none.
        if (request.orderNumber && !request.orderNumber->isEmpty()) r.orderNumber = request.orderNumber;
        r.fileName = QFileInfo(videoPath).fileName();
        r.localPath = videoPath;
        r.startedAt = request.startedAt;
        r.finishedAt = request.finishedAt;
        // Whole seconds, truncated and never negative: 61.9 s gives 61, and a finish before the
        // start gives 0.
        r.durationSeconds = std::max<qint64>(0, request.startedAt.msecsTo(request.finishedAt) / 1000);
        r.fileSize = size;
        r.sha256 = digest;
        r.recordingStatus =
            request.isReturnedProduct ? StoredRecordingStatus::returned : StoredRecordingStatus::completed;
        r.isReturnedProduct = request.isReturnedProduct;
        r.syncStatus = SyncStatus::localOnly;
        r.compressionStatus = CompressionStatus::none;
        r.fps = request.fps;
        r.audioEnabled = request.audioEnabled;
        r.cameraId = request.cameraId;
        r.cameraName = request.cameraName;
        r.resolutionWidth = request.resolutionWidth;
        r.resolutionHeight = request.resolutionHeight;
        r.weightValue = request.weightValue;
        r.weightUnit = request.weightUnit;
        r.weightMeasuredAt = request.weightMeasuredAt;

        // completeBaseName drops only the last suffix, so X_<stamp>.mp4 gives
        // X_<stamp>.metadata.json.
        const QString metadataPath =
            QDir(folder).filePath(QFileInfo(videoPath).completeBaseName() + QStringLiteral(".metadata.json"));
        writeFileAtomically(metadataPath,
                            RecordingStorage::metadataText(r, request.stationName,
                                                           {.recovered = request.recovered,
                                                            .weightSimulated = request.weightSimulated}));

        QFile incomingFile(request.tempVideoPath);
        // If this deletion fails, the call throws. The catch then removes a linked library name,
        // because the incoming name still holds the clip.
        if (!incomingFile.remove()) failWith(QStringLiteral("Cannot delete"), incomingFile);
        return r;
    } catch (...) {
        // Cleans up whatever the try made, then rethrows the same exception.
        if (!partialPath.isEmpty() && QFileInfo::exists(partialPath)) QFile::remove(partialPath);
        // The incoming name still holds the clip: the library's name goes, to be given again later.
        if (!linkedAs.isEmpty() && QFileInfo::exists(request.tempVideoPath)) QFile::remove(linkedAs);
        throw;
    }
}

} // namespace

RecordingStorage::RecordingStorage(QString documentsFolder, Incoming incoming)
    : m_documentsFolder(std::move(documentsFolder)), m_incoming(incoming) {}

QString RecordingStorage::resolveRoot(const QString& storageFolder) const {
    // A blank or all-space setting gives the default root under Documents. Any other text is used
    // as given, only trimmed.
    const QString trimmed = storageFolder.trimmed();
    if (!trimmed.isEmpty()) return trimmed;
    return QDir(m_documentsFolder).filePath(QString::fromLatin1(storedLibraryFolderName));
}

QCoro::Task<Recording> RecordingStorage::finalize(FinalizeRequest request) {
    const QString root = resolveRoot(request.storageFolder);
    // Built outside the co_await: g++ 12 destroys a lambda's captures twice inside one.
    auto work = runInBackground(
        [request = std::move(request), root, incoming = m_incoming] { return finalizeBlocking(request, root, incoming); });
    co_return co_await std::move(work);
}

} // namespace corvanta
