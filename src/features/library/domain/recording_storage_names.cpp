#include "features/library/domain/recording_storage.h"

#include "core/model/utf8.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>

// The names and the text finalisation writes, apart from its file work so they can be checked alone.

namespace corvanta {

namespace {

nlohmann::ordered_json textOrNull(const std::optional<QString>& text) {
    return text ? nlohmann::ordered_json(utf8(*text)) : nlohmann::ordered_json(nullptr);
}

} // namespace

QString sanitizePathSegment(const QString& text) {
    static const QRegularExpression reserved(QStringLiteral("[<>:\"/\\\\|?*\\x00-\\x1F]"));
    static const QRegularExpression underscores(QStringLiteral("_+"));
    // Windows opens a device, not a folder, under these names, with or without an extension.
    static const QRegularExpression deviceName(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])(\\..*)?$"),
                                               QRegularExpression::CaseInsensitiveOption);
    constexpr qsizetype maximumLength = 80;
    // Windows drops trailing points and spaces from a folder name, which would move the clip; other
    // blanks go too, so that a name cleaned twice stays the same.
    const auto dropTrailingPointsAndBlanks = [](QString& value) {
        while (!value.isEmpty() && (value.back() == QLatin1Char('.') || value.back().isSpace())) value.chop(1);
    };
    // Never cuts a character written as two UTF-16 units in half.
    const auto cutTo = [&](QString& value, qsizetype length) {
        if (value.size() <= length) return;
        if (value.at(length - 1).isHighSurrogate()) --length;
        value.truncate(length);
        dropTrailingPointsAndBlanks(value);
    };

    QString result = text.trimmed();
    // Half of a character has no name on disk: it would be written as something else.
    for (qsizetype i = 0; i < result.size(); ++i) {
        if (result.at(i).isHighSurrogate() && i + 1 < result.size() && result.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (result.at(i).isSurrogate()) {
            result[i] = QLatin1Char('_');
        }
    }
    result.replace(reserved, QStringLiteral("_"));
    dropTrailingPointsAndBlanks(result);
    result.replace(underscores, QStringLiteral("_"));
    cutTo(result, maximumLength);
    // A long run of points cut at the limit leaves nothing.
    if (result.isEmpty() || result == QLatin1String(".") || result == QLatin1String("..")) return QStringLiteral("unknown");
    if (const auto device = deviceName.match(result); device.hasMatch()) {
        // Behind the device word, not at the end: "LPT1.x_" would still open the printer port.
        cutTo(result, maximumLength - 1);
        result.insert(device.capturedEnd(1), QLatin1Char('_'));
    }
    return result;
}

QByteArray RecordingStorage::metadataText(const Recording& r, const QString& stationName, MetadataMarks marks) {
    nlohmann::ordered_json json;
    json["uuid"] = utf8(r.uuid);
    json["trackingNumber"] = utf8(r.trackingNumber);
    json["orderNumber"] = r.orderNumber && !r.orderNumber->isEmpty() ? textOrNull(r.orderNumber) : nullptr;
    json["recordedAt"] = utf8(toIsoLocalText(r.finishedAt));
    json["durationSeconds"] = static_cast<std::int64_t>(r.durationSeconds);
    json["fileName"] = utf8(r.fileName);
    json["fileSize"] = static_cast<std::int64_t>(r.fileSize);
    json["camera"] = textOrNull(r.cameraName);
    if (r.resolutionWidth && r.resolutionHeight) {
        json["resolution"] = utf8(QStringLiteral("%1x%2").arg(*r.resolutionWidth).arg(*r.resolutionHeight));
    } else {
        json["resolution"] = nullptr;
    }
    json["fps"] = r.fps;
    json["audioEnabled"] = r.audioEnabled;
    // A double is always written with a fraction ("2.0").
    json["weightValue"] = r.weightValue ? nlohmann::ordered_json(*r.weightValue) : nlohmann::ordered_json(nullptr);
    json["weightUnit"] = textOrNull(r.weightUnit);
    json["weightMeasuredAt"] =
        r.weightMeasuredAt ? nlohmann::ordered_json(utf8(toIsoLocalText(*r.weightMeasuredAt))) : nullptr;
    json["station"] = utf8(stationName);
    json["sha256"] = utf8(r.sha256);
    json["isReturnedProduct"] = r.isReturnedProduct;
    // Only on clips finished after the program stopped mid-recording; other files stay as they were.
    if (marks.recovered) json["recovered"] = true;
    // A weight nobody weighed is not evidence of one: such a clip says so.
    if (marks.weightSimulated && r.weightValue) json["weightSimulated"] = true;
    const std::string text = json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace corvanta
