/*
 * Parses a clip's metadata JSON into RecordingMetadata. Invalid JSON, a value that is not an
 * object, and missing required fields all surface as FormatError with a message naming the
 * problem. Optional fields that are absent or of the wrong type fall back to empty text, no order
 * number, or false.
 */
#include "features/library/domain/recording_metadata.h"

#include "core/errors/app_error.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace corvanta {

namespace {

using Json = nlohmann::ordered_json;

std::optional<QString> optionalText(const Json& json, const char* key) {
    const auto it = json.find(key);
    // A key that is present but holds a non-string value counts as absent.
    if (it == json.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

QString requiredText(const Json& json, const char* key) {
    auto text = optionalText(json, key);
    if (!text)
        throw FormatError(QStringLiteral("The metadata file has no text under \"%1\"").arg(QLatin1String(key)));
    return *text;
}

} // namespace

RecordingMetadata parseRecordingMetadata(const QByteArray& text) {
    Json json;
    try {
        json = Json::parse(text.constBegin(), text.constEnd());
    } catch (const nlohmann::json::exception& e) {
        // The parser's exception is turned into FormatError, so callers only handle one error
        // type.
        throw FormatError(QStringLiteral("The metadata file is not valid JSON: %1").arg(QString::fromUtf8(e.what())));
    }
    if (!json.is_object()) throw FormatError(QStringLiteral("The metadata file is not a JSON object"));
    RecordingMetadata m;
    m.uuid = requiredText(json, "uuid");
    m.fileName = requiredText(json, "fileName");
    m.sha256 = requiredText(json, "sha256");
    const auto size = json.find("fileSize");
    // Accepts signed integers, and unsigned ones up to the largest qint64, so the get<qint64>
    // below cannot wrap. A float such as 12.0, or a string, fails.
    const bool whole = size != json.end() && size->is_number_integer() &&
                       !(size->is_number_unsigned() &&
                         size->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()));
    if (!whole)
        throw FormatError(QStringLiteral("The metadata file has no whole number under \"fileSize\""));
    m.fileSize = size->get<qint64>();
    m.trackingNumber = optionalText(json, "trackingNumber").value_or(QString());
    m.orderNumber = optionalText(json, "orderNumber");
    m.recordedAt = optionalText(json, "recordedAt").value_or(QString());
    m.station = optionalText(json, "station").value_or(QString());
    const auto returned = json.find("isReturnedProduct");
    // Only a JSON true sets the flag; the string "true" leaves it false.
    m.isReturnedProduct = returned != json.end() && returned->is_boolean() && returned->get<bool>();
    return m;
}

} // namespace corvanta
