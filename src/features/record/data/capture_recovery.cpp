/*
 * Finds and finishes captures that an earlier run left in the capture folder, and keeps the JSON
 * description that goes with each capture and clip. scanFolder runs in the background and sorts
 * older files by name into unfinished captures (with their .mp4 parts and optional .pcm sound) and
 * finished recording- clips not yet in the library, skipping any file that is not a regular file
 * of the program's own. collectLeftovers turns both into WaitingClip requests: clips directly,
 * captures after finishCapture joins their parts. describeWaitingClip writes a clip's description,
 * and settleClip removes it once the clip is in the library.
 */
#include "features/record/data/capture_recovery.h"

#include "core/model/utf8.h"
#include "core/async/run_on.h"
#include "core/errors/app_error.h"
#include "core/platform/durable_files.h"
#include "features/record/data/live_recorder.h"
#include "features/record/data/mp4_inspection.h"
#include "features/library/domain/recording.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

namespace corvanta {

namespace {

using Json = nlohmann::ordered_json;

// A missing key and a non-string value both give an empty QString, so callers cannot tell them
// apart.
QString text(const Json& json, const char* key) {
    const auto it = json.find(key);
    return it != json.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}
std::optional<QString> optionalText(const Json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}
// Only integer JSON numbers count; 30.0 or "30" give nullopt.
std::optional<int> optionalInt(const Json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<int>();
}
template <class T>
Json orNull(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}
// An absent optional is written as JSON null, which the readers below treat as absent because they
// check the type.
Json textOrNull(const std::optional<QString>& value) { return value ? Json(utf8(*value)) : Json(nullptr); }

constexpr auto clipPrefix = "recording-";

// Drops the last four characters without checking them; callers pass paths already known to end in
// ".mp4", so "d/recording-7.mp4" gives "d/recording-7".
QString basePath(const QString& capturePath) {
    return capturePath.left(capturePath.size() - int(QStringLiteral(".mp4").size()));
}

// The capture's own files, its description first: without it, what is left is no capture.
void removeCaptureFiles(const QString& base) {
    QFile::remove(base + QStringLiteral(".json"));
    const QString capture = base + QStringLiteral(".mp4");
    QFile::remove(capture);
    // Parts are removed from 1 upward until the first one that does not exist, so a gap ends the
    // loop: with parts 1, 2 and 4, part 4 stays.
    for (int part = 1; QFile::remove(LiveRecorder::partPath(capture, part)); ++part) {
    }
    // Remove results are ignored; files that never existed are simply passed over.
    for (const char* suffix : {".json.new", ".pcm", ".weight.txt", ".weight.txt.new", ".recovered.mp4", ".recovered.mp4.parts.txt"})
        QFile::remove(base + QLatin1String(suffix));
}

// An unreadable file gives empty bytes, which readCaptureDescription later rejects.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A capture an earlier run left unfinished.
struct Leftover {
    QString base;       // folder/capture-<id>
    QString clipPath;   // folder/recording-<id>.mp4, what it is finished into
    QStringList parts;  // the capture, then its further parts in order
    QByteArray description;
    // Set when the capture's .pcm file exists; the .pcm is then passed to finishCapture as its
    // sound.
    bool hasSound = false;
};

// A finished clip an earlier run did not get into the library.
struct LeftClip {
    QString clipPath;
    QByteArray description;
};

struct FolderScan {
    std::vector<Leftover> captures;
    std::vector<LeftClip> clips;
    // Readable lines that are passed up to the caller of collectLeftovers.
    QStringList problems;
};

QString notOwn(const QString& path) {
    return QStringLiteral("%1: not the program's own file (a link, or another user's); left alone").arg(path);
}

FolderScan scanFolder(const QString& folder, const QDateTime& before) {
    FolderScan scan;
    // A missing folder gives an empty scan; a dangling link still goes to preparePrivateFolder, so
    // it is reported rather than ignored.
    if (!QFileInfo::exists(folder) && !QFileInfo(folder).isSymLink()) return scan;
    try {
        // If the folder cannot be made the program's private one, nothing in it is touched.
        preparePrivateFolder(folder);
    } catch (const std::exception& error) {
        scan.problems << QStringLiteral("the capture folder is not the program's own, nothing taken from it: %1")
                             .arg(errorText(error));
        return scan;
    }
    const QDir dir(folder);
    constexpr auto everyFile = QDir::Files | QDir::System | QDir::Hidden;
    const auto prefix = QString::fromLatin1(LiveRecorder::capturePrefix);
    for (const auto& name : dir.entryList({prefix + QStringLiteral("*.json")}, everyFile, QDir::Name)) {
        const QString description = dir.filePath(name);
        if (!isOwnRegularFile(description)) {
            scan.problems << notOwn(description);
            continue;
        }
        // Captures of this run are its own business.
        if (QFileInfo(description).lastModified() >= before) continue;
        // chopped(5) strips ".json", which gives the base path and the id between the prefix and
        // the extension.
        const QString base = description.chopped(5);
        const QString id = name.mid(prefix.size()).chopped(5);
        const QString clip = dir.filePath(QLatin1String(clipPrefix) + id + QStringLiteral(".mp4"));
        if (isOwnRegularFile(clip)) {
            // Finished just before the program stopped: the clip keeps the description.
            if (!QFileInfo::exists(clipDescriptionPath(clip))) QFile::rename(description, clipDescriptionPath(clip));
            removeCaptureFiles(base);
            continue;
        }
        const QString capture = base + QStringLiteral(".mp4");
        // A description whose .mp4 is missing or not the program's own is skipped silently and
        // stays on disk.
        if (!isOwnRegularFile(capture)) continue;
        QStringList parts{capture};
        // Parts are gathered in order until the first missing number.
        for (int part = 1; isOwnRegularFile(LiveRecorder::partPath(capture, part)); ++part)
            parts << LiveRecorder::partPath(capture, part);
        const QString sound = base + QStringLiteral(".pcm");
        scan.captures.push_back({base, clip, parts, readAll(description), isOwnRegularFile(sound)});
    }
    for (const auto& name : dir.entryList({QLatin1String(clipPrefix) + QStringLiteral("*.json")}, everyFile, QDir::Name)) {
        const QString description = dir.filePath(name);
        if (!isOwnRegularFile(description)) {
            scan.problems << notOwn(description);
            continue;
        }
        if (QFileInfo(description).lastModified() >= before) continue;
        const QString clip = description.chopped(5) + QStringLiteral(".mp4");
        const QFileInfo clipInfo(clip);
        // A dangling link counts as present here, so it is reported by the ownership check below
        // instead of its description being deleted.
        if (!clipInfo.exists() && !clipInfo.isSymLink()) {
            // Its clip went into the library just before the program stopped.
            QFile::remove(description);
            continue;
        }
        if (!isOwnRegularFile(clip)) {
            scan.problems << notOwn(clip);
            continue;
        }
        scan.clips.push_back({clip, readAll(description)});
    }
    return scan;
}

// Returns the duration of the first track whose handler is "vide", or 0 when there is none, which
// makes finishedAt equal to startedAt.
QCoro::Task<double> pictureSeconds(QString clip) {
    auto measuring = runInBackground([clip] {
        for (const auto& track : inspectMp4File(clip).tracks) {
            if (track.handler == "vide") return track.durationSeconds();
        }
        return 0.0;
    });
    co_return co_await std::move(measuring);
}

} // namespace

// Optional fields are always written, as null when absent; weightSimulated and recovered are
// written only when true and read back as false otherwise.
QByteArray describeCapture(const RecordingStorage::FinalizeRequest& r) {
    Json json;
    json["trackingNumber"] = utf8(r.trackingNumber);
    json["orderNumber"] = textOrNull(r.orderNumber);
    json["isReturnedProduct"] = r.isReturnedProduct;
    json["startedAt"] = utf8(toIsoLocalText(r.startedAt));
    json["storageFolder"] = utf8(r.storageFolder);
    json["stationName"] = utf8(r.stationName);
    json["cameraId"] = textOrNull(r.cameraId);
    json["cameraName"] = textOrNull(r.cameraName);
    json["resolutionWidth"] = orNull(r.resolutionWidth);
    json["resolutionHeight"] = orNull(r.resolutionHeight);
    json["fps"] = r.fps;
    json["audioEnabled"] = r.audioEnabled;
    json["weightValue"] = orNull(r.weightValue);
    json["weightUnit"] = textOrNull(r.weightUnit);
    json["weightMeasuredAt"] =
        r.weightMeasuredAt ? Json(utf8(toIsoLocalText(*r.weightMeasuredAt))) : Json(nullptr);
    if (r.weightSimulated) json["weightSimulated"] = true;
    // Only once the clip has ended (a clip waiting for the library); a running capture has neither.
    if (r.finishedAt.isValid()) json["finishedAt"] = utf8(toIsoLocalText(r.finishedAt));
    if (r.recovered) json["recovered"] = true;
    // The replace handler substitutes invalid UTF-8 instead of throwing.
    const std::string dumped = json.dump(2, ' ', false, Json::error_handler_t::replace);
    return QByteArray(dumped.data(), qsizetype(dumped.size()));
}

std::optional<RecordingStorage::FinalizeRequest> readCaptureDescription(const QByteArray& bytes) {
    // With exceptions off, bad input parses to a discarded value, which is not an object, so
    // malformed bytes give nullopt.
    const Json json = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (!json.is_object()) return std::nullopt;
    RecordingStorage::FinalizeRequest r;
    r.trackingNumber = text(json, "trackingNumber");
    r.startedAt = parseIsoLocalText(text(json, "startedAt"));
    // A tracking number and a valid start time are required; every other field falls back to
    // empty, false or 0.
    if (r.trackingNumber.isEmpty() || !r.startedAt.isValid()) return std::nullopt;
    r.orderNumber = optionalText(json, "orderNumber");
    r.isReturnedProduct = json.value("isReturnedProduct", false);
    r.storageFolder = text(json, "storageFolder");
    r.stationName = text(json, "stationName");
    r.cameraId = optionalText(json, "cameraId");
    r.cameraName = optionalText(json, "cameraName");
    r.resolutionWidth = optionalInt(json, "resolutionWidth");
    r.resolutionHeight = optionalInt(json, "resolutionHeight");
    r.fps = optionalInt(json, "fps").value_or(0);
    r.audioEnabled = json.value("audioEnabled", false);
    if (const auto it = json.find("weightValue"); it != json.end() && it->is_number()) r.weightValue = it->get<double>();
    r.weightUnit = optionalText(json, "weightUnit");
    if (const auto at = optionalText(json, "weightMeasuredAt")) r.weightMeasuredAt = parseIsoLocalText(*at);
    r.weightSimulated = json.value("weightSimulated", false);
    if (const auto at = optionalText(json, "finishedAt")) r.finishedAt = parseIsoLocalText(*at);
    r.recovered = json.value("recovered", false);
    return r;
}

// Empty for any path that is not a recording-…mp4 clip, so callers can refuse other files;
// "d/recording-7.mp4" gives "d/recording-7.json".
QString clipDescriptionPath(const QString& clipPath) {
    const QFileInfo clip(clipPath);
    if (!clip.fileName().startsWith(QLatin1String(clipPrefix)) || clip.suffix() != QLatin1String("mp4")) return {};
    return basePath(clipPath) + QStringLiteral(".json");
}

QCoro::Task<std::vector<WaitingClip>> collectLeftovers(QString folder, QString ffmpegProgram, QDateTime before,
                                                       QStringList* problems) {
    // Scanning touches the disk, so it runs off the calling thread.
    auto scanning = runInBackground([folder, before] { return scanFolder(folder, before); });
    const FolderScan scan = co_await std::move(scanning);
    if (problems) *problems << scan.problems;

    std::vector<WaitingClip> waiting;
    // Clips come first: they need no ffmpeg work, only their description.
    for (const auto& left : scan.clips) {
        auto request = readCaptureDescription(left.description);
        if (!request) {
            if (problems) *problems << QStringLiteral("%1: its description cannot be read").arg(left.clipPath);
            continue;
        }
        request->tempVideoPath = left.clipPath;
        if (!request->finishedAt.isValid()) {
            // Finished as the program stopped, before its end was written down: the clip ends
            // where its picture ends.
            auto measuring = pictureSeconds(left.clipPath);
            const double seconds = co_await std::move(measuring);
            // For example, a 12.5 s picture track gives a finishedAt 12 500 ms after startedAt.
            request->finishedAt = request->startedAt.addMSecs(qint64(seconds * 1000));
            request->recovered = true;
        }
        waiting.push_back({*request});
    }

    for (const auto& leftover : scan.captures) {
        auto request = readCaptureDescription(leftover.description);
        if (!request) {
            if (problems) *problems << QStringLiteral("%1: its description cannot be read").arg(leftover.parts.front());
            continue;
        }
        // ffmpeg writes into a separate .recovered.mp4, so the parts stay untouched if it fails;
        // on failure every file is left for the next start.
        const QString output = leftover.base + QStringLiteral(".recovered.mp4");
        const std::optional<QString> sound =
            leftover.hasSound ? std::optional<QString>(leftover.base + QStringLiteral(".pcm")) : std::nullopt;
        try {
            auto finishing = finishCapture(ffmpegProgram, leftover.parts, sound, output);
            co_await std::move(finishing);
        } catch (const std::exception& error) {
            if (problems) *problems << QStringLiteral("%1: %2").arg(leftover.parts.front(), errorText(error));
            continue;
        }
        auto measuring = pictureSeconds(output);
        const double seconds = co_await std::move(measuring);
        // Sound is kept only if holdsSound confirms it for the joined clip; a request without
        // sound is not checked.
        if (request->audioEnabled) {
            auto sound = holdsSound(output);
            request->audioEnabled = co_await std::move(sound);
        }
        // The request points at the final clip name, which the rename below brings into being.
        request->tempVideoPath = leftover.clipPath;
        request->finishedAt = request->startedAt.addMSecs(qint64(seconds * 1000));
        request->recovered = true;
        // The finished clip takes the capture's place: described first, then named, then the
        // capture goes. Stopped anywhere in between, the next start finds one or the other.
        auto converting = runInBackground([base = leftover.base, output, clip = leftover.clipPath,
                                           text = describeCapture(*request)] {
            writeFileAtomically(clipDescriptionPath(clip), text, FileAccess::userOnly);
            QFile finished(output);
            if (!finished.rename(clip))
                throw FileSystemError(QStringLiteral("Cannot rename %1: %2").arg(output, finished.errorString()), clip);
            removeCaptureFiles(base);
        });
        try {
            co_await std::move(converting);
        } catch (const std::exception& error) {
            // If the move fails, the problem is reported and this request is not returned.
            if (problems) *problems << QStringLiteral("%1: %2").arg(leftover.parts.front(), errorText(error));
            continue;
        }
        waiting.push_back({*request});
    }
    co_return waiting;
}

// Throws for a path outside the clip naming instead of writing a stray description.
QCoro::Task<> describeWaitingClip(WaitingClip clip) {
    const QString path = clipDescriptionPath(clip.request.tempVideoPath);
    if (path.isEmpty())
        throw FileSystemError(QStringLiteral("%1 is not a clip of the capture folder").arg(clip.request.tempVideoPath),
                              clip.request.tempVideoPath);
    auto writing = runInBackground(
        [path, text = describeCapture(clip.request)] { writeFileAtomically(path, text, FileAccess::userOnly); });
    co_await std::move(writing);
}

// Removing the description marks the clip as taken into the library; a path that is not a clip is
// ignored.
QCoro::Task<> settleClip(QString clipPath) {
    const QString path = clipDescriptionPath(clipPath);
    if (path.isEmpty()) co_return;
    auto removing = runInBackground([path] { QFile::remove(path); });
    co_await std::move(removing);
}

} // namespace corvanta
