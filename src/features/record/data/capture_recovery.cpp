#include "features/record/data/capture_recovery.h"

#include "core/model/utf8.h"
#include "core/async/run_on.h"
#include "core/errors/app_error.h"
#include "core/logging/app_logger.h"
#include "features/record/data/live_recorder.h"
#include "features/record/data/mp4_inspection.h"
#include "features/library/domain/recording.h"
#include "features/library/domain/recording_repository.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

namespace corvanta {

namespace {

using Json = nlohmann::ordered_json;

QString text(const Json& json, const char* key) {
    const auto it = json.find(key);
    return it != json.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}
std::optional<QString> optionalText(const Json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}
std::optional<int> optionalInt(const Json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<int>();
}
template <class T>
Json orNull(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}
Json textOrNull(const std::optional<QString>& value) { return value ? Json(utf8(*value)) : Json(nullptr); }

QString basePath(const QString& capturePath) {
    return capturePath.left(capturePath.size() - int(QStringLiteral(".mp4").size()));
}

} // namespace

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
    const std::string dumped = json.dump(2, ' ', false, Json::error_handler_t::replace);
    return QByteArray(dumped.data(), qsizetype(dumped.size()));
}

std::optional<RecordingStorage::FinalizeRequest> readCaptureDescription(const QByteArray& bytes) {
    const Json json = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (!json.is_object()) return std::nullopt;
    RecordingStorage::FinalizeRequest r;
    r.trackingNumber = text(json, "trackingNumber");
    r.startedAt = parseIsoLocalText(text(json, "startedAt"));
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
    return r;
}

QCoro::Task<std::vector<RecoveredCapture>> recoverCaptures(QString folder, QString ffmpegProgram, QDateTime before,
                                                           QStringList* problems) {
    struct Leftover {
        QString capturePath;
        QStringList parts; // the capture, then its further parts in order
        QByteArray description;
        bool hasSound = false;
    };
    auto scanning = runInBackground([folder, before] {
        std::vector<Leftover> found;
        const QDir dir(folder);
        const auto names = dir.entryList({QString::fromLatin1(LiveRecorder::capturePrefix) + QStringLiteral("*.json")},
                                         QDir::Files, QDir::Name);
        for (const auto& name : names) {
            const QString base = dir.filePath(name.left(name.size() - 5));
            QFile description(base + QStringLiteral(".json"));
            // Captures of this run are its own business.
            if (QFileInfo(description).lastModified() >= before) continue;
            if (!QFileInfo::exists(base + QStringLiteral(".mp4")) || !description.open(QIODevice::ReadOnly)) continue;
            const QFileInfo sound(base + QStringLiteral(".pcm"));
            QStringList parts{base + QStringLiteral(".mp4")};
            for (int part = 1; QFileInfo::exists(LiveRecorder::partPath(parts.front(), part)); ++part)
                parts << LiveRecorder::partPath(parts.front(), part);
            found.push_back({parts.front(), parts, description.readAll(), sound.exists()});
        }
        return found;
    });
    const std::vector<Leftover> leftovers = co_await std::move(scanning);

    std::vector<RecoveredCapture> recovered;
    for (const auto& leftover : leftovers) {
        auto request = readCaptureDescription(leftover.description);
        if (!request) {
            if (problems) *problems << QStringLiteral("%1: its description cannot be read").arg(leftover.capturePath);
            continue;
        }
        const QString base = basePath(leftover.capturePath);
        const QString output = base + QStringLiteral(".recovered.mp4");
        const std::optional<QString> sound =
            leftover.hasSound ? std::optional<QString>(base + QStringLiteral(".pcm")) : std::nullopt;
        try {
            auto finishing = finishCapture(ffmpegProgram, leftover.parts, sound, output);
            co_await std::move(finishing);
        } catch (const std::exception& error) {
            if (problems) *problems << QStringLiteral("%1: %2").arg(leftover.capturePath, errorText(error));
            continue;
        }
        // The clip ends where its picture ends.
        auto measuring = runInBackground([output] {
            for (const auto& track : inspectMp4File(output).tracks) {
                if (track.handler == "vide") return track.durationSeconds();
            }
            return 0.0;
        });
        const double seconds = co_await std::move(measuring);
        request->tempVideoPath = output;
        request->finishedAt = request->startedAt.addMSecs(qint64(seconds * 1000));
        request->recovered = true;
        recovered.push_back({*request, leftover.capturePath});
    }
    co_return recovered;
}

QCoro::Task<> discardCapture(QString capturePath) {
    auto removing = runInBackground([capturePath] {
        const QString base = basePath(capturePath);
        for (int part = 1; QFile::remove(LiveRecorder::partPath(capturePath, part)); ++part) {
        }
        for (const char* suffix : {".mp4", ".pcm", ".json", ".recovered.mp4"}) QFile::remove(base + QLatin1String(suffix));
    });
    co_await std::move(removing);
}

QCoro::Task<int> recoverLeftoverCaptures(CaptureRecovery into, QString temporaryFolder, QDateTime before,
                                         QString ffmpegProgram) {
    QStringList problems;
    auto recovering = recoverCaptures(temporaryFolder, ffmpegProgram, before, &problems);
    const std::vector<RecoveredCapture> recovered = co_await std::move(recovering);
    for (const auto& problem : problems)
        into.logger->error(QStringLiteral("A capture left behind could not be recovered: ") + problem);
    int saved = 0;
    for (const auto& capture : recovered) {
        try {
            const Recording recording = co_await into.storage->finalize(capture.request);
            co_await into.repository->insert(recording);
            co_await discardCapture(capture.capturePath);
            into.logger->warning(QStringLiteral("A recording interrupted by the program's end was recovered: %1")
                                     .arg(recording.localPath));
            ++saved;
        } catch (...) {
            into.logger->error(QStringLiteral("A recovered capture could not be saved (%1): %2")
                                   .arg(capture.capturePath, errorText(std::current_exception())));
        }
    }
    if (saved > 0 && into.recordingsChanged) into.recordingsChanged();
    co_return saved;
}

} // namespace corvanta
