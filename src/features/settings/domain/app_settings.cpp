/*
 * Converts the settings records to and from nlohmann ordered JSON and builds changed copies of
 * them. Every reader follows one rule: an absent or null key keeps the field's default, while a
 * value of the wrong JSON type throws FormatError and fails the whole reading. Enumerations are
 * the exception: any value that does not resolve to a name keeps the default.
 * AppSettings::fromJson hands the nested "scaleSettings" and "compressionSettings" objects to the
 * nested records' own fromJson. toJson writes every field under the same keys the readers look
 * for. The copyWith methods overwrite only the fields whose optional in Changes is set.
 */
#include "features/settings/domain/app_settings.h"

#include "core/errors/app_error.h"

#include <nlohmann/json.hpp>

namespace corvanta {

using Json = nlohmann::ordered_json;

namespace {

// Builds the message from the key and the expected kind. For example, ("baudRate", "an integer")
// gives "Setting 'baudRate' is not an integer". Being noreturn, it lets callers fall through to
// the assignment without an else.
[[noreturn]] void wrongType(const char* key, const char* expected) {
    throw FormatError(QStringLiteral("Setting '%1' is not %2").arg(QLatin1String(key), QLatin1String(expected)));
}

// Absent or null keeps the default; a value of another JSON type fails the whole reading.
void readText(const Json& json, const char* key, QString& out) {
    const auto it = json.find(key);
    if (it == json.end() || it->is_null()) return;
    if (!it->is_string()) wrongType(key, "a text");
    out = QString::fromStdString(it->get<std::string>());
}

// A stored 9600.5 or "9600" fails the is_number_integer test and throws. A stored 3000000000
// passes that test but lies above 2147483647, so it throws "not an integer in range" instead of
// being truncated.
void readInt(const Json& json, const char* key, int& out) {
    const auto it = json.find(key);
    if (it == json.end() || it->is_null()) return;
    if (!it->is_number_integer()) wrongType(key, "an integer");
    const auto value = it->get<std::int64_t>();
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        wrongType(key, "an integer in range");
    out = static_cast<int>(value);
}

void readBool(const Json& json, const char* key, bool& out) {
    const auto it = json.find(key);
    if (it == json.end() || it->is_null()) return;
    if (!it->is_boolean()) wrongType(key, "a boolean");
    out = it->get<bool>();
}

// Integers are accepted as well, so a stored 2 reads as 2.0.
void readReal(const Json& json, const char* key, double& out) {
    const auto it = json.find(key);
    if (it == json.end() || it->is_null()) return;
    if (!it->is_number()) wrongType(key, "a number");
    out = it->get<double>();
}

// Never fails: anything that is not the name of a value gives the default.
template <class E>
void readEnum(const Json& json, const char* key, E& out) {
    const auto it = json.find(key);
    // Only strings are looked up. A number or boolean under an enum key keeps the current value
    // silently, where the other readers would throw.
    if (it == json.end() || !it->is_string()) return;
    out = fromName<E>(std::string_view(it->get_ref<const std::string&>()), out);
}

template <class E>
std::string enumJson(E value) {
    return std::string(nameOf(value));
}

std::string text(const QString& value) { return value.toStdString(); }

// An empty optional leaves the field alone. A set optional always overwrites it, even with an
// equal value.
template <class T>
void apply(T& field, const std::optional<T>& change) {
    if (change) field = *change;
}

// A nested record: null or absent gives its defaults, another type than an object fails.
const Json* nested(const Json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || it->is_null()) return nullptr;
    if (!it->is_object()) wrongType(key, "an object");
    // The pointer refers into `json` and is valid only while that object lives.
    return &*it;
}

} // namespace

// Changes has no entry for dataBits or stopBits, so those two are always carried over unchanged
// from this record.
ScaleSettings ScaleSettings::copyWith(const Changes& c) const {
    auto next = *this;
    apply(next.enabled, c.enabled);
    apply(next.connectionType, c.connectionType);
    apply(next.portName, c.portName);
    apply(next.baudRate, c.baudRate);
    apply(next.unit, c.unit);
    apply(next.decimalPlaces, c.decimalPlaces);
    apply(next.simulatedWeight, c.simulatedWeight);
    return next;
}

ScaleSettings ScaleSettings::fromJson(const Json& json) {
    ScaleSettings s;
    if (json.is_null()) return s;
    // Reached only when called directly: through AppSettings::fromJson, nested() has already
    // rejected non-objects.
    if (!json.is_object()) wrongType("scaleSettings", "an object");
    readBool(json, "enabled", s.enabled);
    readEnum(json, "connectionType", s.connectionType);
    readText(json, "portName", s.portName);
    readInt(json, "baudRate", s.baudRate);
    readInt(json, "dataBits", s.dataBits);
    readInt(json, "stopBits", s.stopBits);
    readEnum(json, "unit", s.unit);
    readInt(json, "decimalPlaces", s.decimalPlaces);
    readReal(json, "simulatedWeight", s.simulatedWeight);
    return s;
}

// Writes dataBits and stopBits even though copyWith cannot change them, so stored values are kept
// on the next save.
Json ScaleSettings::toJson() const {
    Json j = Json::object();
    j["enabled"] = enabled;
    j["connectionType"] = enumJson(connectionType);
    j["portName"] = text(portName);
    j["baudRate"] = baudRate;
    j["dataBits"] = dataBits;
    j["stopBits"] = stopBits;
    j["unit"] = enumJson(unit);
    j["decimalPlaces"] = decimalPlaces;
    j["simulatedWeight"] = simulatedWeight; // a double: always written with a fraction
    return j;
}

// Every field of CompressionSettings has an entry in Changes, so any of them can be replaced.
CompressionSettings CompressionSettings::copyWith(const Changes& c) const {
    auto next = *this;
    apply(next.targetSizeMb, c.targetSizeMb);
    apply(next.resolution, c.resolution);
    apply(next.preset, c.preset);
    apply(next.audioBitrateKbps, c.audioBitrateKbps);
    apply(next.removeAudio, c.removeAudio);
    apply(next.hardware, c.hardware);
    return next;
}

CompressionSettings CompressionSettings::fromJson(const Json& json) {
    CompressionSettings s;
    if (json.is_null()) return s;
    if (!json.is_object()) wrongType("compressionSettings", "an object");
    readInt(json, "targetSizeMb", s.targetSizeMb);
    readEnum(json, "resolution", s.resolution);
    readEnum(json, "preset", s.preset);
    readInt(json, "audioBitrateKbps", s.audioBitrateKbps);
    readBool(json, "removeAudio", s.removeAudio);
    readEnum(json, "hardware", s.hardware);
    return s;
}

Json CompressionSettings::toJson() const {
    Json j = Json::object();
    j["targetSizeMb"] = targetSizeMb;
    j["resolution"] = enumJson(resolution);
    j["preset"] = enumJson(preset);
    j["audioBitrateKbps"] = audioBitrateKbps;
    j["removeAudio"] = removeAudio;
    j["hardware"] = enumJson(hardware);
    return j;
}

// The nested records are replaced whole, not merged. A set scaleSettings overwrites every scale
// field, including dataBits and stopBits.
AppSettings AppSettings::copyWith(const Changes& c) const {
    auto next = *this;
    apply(next.shopName, c.shopName);
    apply(next.themeMode, c.themeMode);
    apply(next.storageFolder, c.storageFolder);
    apply(next.stationName, c.stationName);
    apply(next.cameraDeviceId, c.cameraDeviceId);
    apply(next.cameraResolution, c.cameraResolution);
    apply(next.previewAspectRatio, c.previewAspectRatio);
    apply(next.cameraFps, c.cameraFps);
    apply(next.recordAudio, c.recordAudio);
    apply(next.maximumRecordingSeconds, c.maximumRecordingSeconds);
    apply(next.showTrackingOverlay, c.showTrackingOverlay);
    apply(next.showDateTimeOverlay, c.showDateTimeOverlay);
    apply(next.showWeightOverlay, c.showWeightOverlay);
    apply(next.showEvidenceBarOverlay, c.showEvidenceBarOverlay);
    apply(next.showShopNameOverlay, c.showShopNameOverlay);
    apply(next.showStationOverlay, c.showStationOverlay);
    apply(next.showOrderOverlay, c.showOrderOverlay);
    apply(next.playSounds, c.playSounds);
    apply(next.useOrderNumbers, c.useOrderNumbers);
    apply(next.videoAutoDeleteEnabled, c.videoAutoDeleteEnabled);
    apply(next.videoAutoDeleteRetentionDays, c.videoAutoDeleteRetentionDays);
    apply(next.videoAutoDeleteHour, c.videoAutoDeleteHour);
    apply(next.videoAutoDeleteMinute, c.videoAutoDeleteMinute);
    apply(next.scaleSettings, c.scaleSettings);
    apply(next.compressionSettings, c.compressionSettings);
    return next;
}

AppSettings AppSettings::fromJson(const Json& json) {
    // Unlike a nested record, the top level may not be null. Texts such as "null", "[]" or "5"
    // throw here, while an empty object "{}" gives all defaults.
    if (!json.is_object()) throw FormatError(QStringLiteral("Stored settings are not a JSON object"));
    AppSettings s;
    readText(json, "applicationName", s.applicationName);
    // A stored application name equal to this one fixed text is replaced by the default name; any
    // other stored name is kept as read.
    if (s.applicationName == QLatin1String("Velmora")) s.applicationName = QStringLiteral("Corvanta");
    readText(json, "shopName", s.shopName);
    // A shop name equal to this one fixed text is read as empty; any other name is kept.
    if (s.shopName == QLatin1String("TOMBARRA CO., LTD")) s.shopName.clear();
    readText(json, "languageCode", s.languageCode);
    readEnum(json, "themeMode", s.themeMode);
    readText(json, "storageFolder", s.storageFolder);
    readText(json, "stationName", s.stationName);
    readText(json, "cameraDeviceId", s.cameraDeviceId);
    readEnum(json, "cameraResolution", s.cameraResolution);
    readEnum(json, "previewAspectRatio", s.previewAspectRatio);
    readInt(json, "cameraFps", s.cameraFps);
    readBool(json, "recordAudio", s.recordAudio);
    readInt(json, "maximumRecordingSeconds", s.maximumRecordingSeconds);
    readBool(json, "showTrackingOverlay", s.showTrackingOverlay);
    readBool(json, "showDateTimeOverlay", s.showDateTimeOverlay);
    readBool(json, "showWeightOverlay", s.showWeightOverlay);
    readBool(json, "showEvidenceBarOverlay", s.showEvidenceBarOverlay);
    readBool(json, "showShopNameOverlay", s.showShopNameOverlay);
    readBool(json, "showStationOverlay", s.showStationOverlay);
    readBool(json, "showOrderOverlay", s.showOrderOverlay);
    readBool(json, "playSounds", s.playSounds);
    readBool(json, "useOrderNumbers", s.useOrderNumbers);
    readBool(json, "videoAutoDeleteEnabled", s.videoAutoDeleteEnabled);
    readInt(json, "videoAutoDeleteRetentionDays", s.videoAutoDeleteRetentionDays);
    readInt(json, "videoAutoDeleteHour", s.videoAutoDeleteHour);
    readInt(json, "videoAutoDeleteMinute", s.videoAutoDeleteMinute);
    readText(json, "googleOAuthClientId", s.googleOAuthClientId);
    // An absent or null nested key leaves the default record. A type error inside the nested
    // object propagates and fails the whole AppSettings reading.
    if (const auto* scale = nested(json, "scaleSettings")) s.scaleSettings = ScaleSettings::fromJson(*scale);
    if (const auto* compression = nested(json, "compressionSettings"))
        s.compressionSettings = CompressionSettings::fromJson(*compression);
    return s;
}

Json AppSettings::toJson() const {
    Json j = Json::object();
    j["applicationName"] = text(applicationName);
    j["shopName"] = text(shopName);
    j["languageCode"] = text(languageCode);
    j["themeMode"] = enumJson(themeMode);
    j["storageFolder"] = text(storageFolder);
    j["stationName"] = text(stationName);
    j["cameraDeviceId"] = text(cameraDeviceId);
    j["cameraResolution"] = enumJson(cameraResolution);
    j["previewAspectRatio"] = enumJson(previewAspectRatio);
    j["cameraFps"] = cameraFps;
    j["recordAudio"] = recordAudio;
    j["maximumRecordingSeconds"] = maximumRecordingSeconds;
    j["showTrackingOverlay"] = showTrackingOverlay;
    j["showDateTimeOverlay"] = showDateTimeOverlay;
    j["showWeightOverlay"] = showWeightOverlay;
    j["showEvidenceBarOverlay"] = showEvidenceBarOverlay;
    j["showShopNameOverlay"] = showShopNameOverlay;
    j["showStationOverlay"] = showStationOverlay;
    j["showOrderOverlay"] = showOrderOverlay;
    j["playSounds"] = playSounds;
    j["useOrderNumbers"] = useOrderNumbers;
    j["videoAutoDeleteEnabled"] = videoAutoDeleteEnabled;
    j["videoAutoDeleteRetentionDays"] = videoAutoDeleteRetentionDays;
    j["videoAutoDeleteHour"] = videoAutoDeleteHour;
    j["videoAutoDeleteMinute"] = videoAutoDeleteMinute;
    j["googleOAuthClientId"] = text(googleOAuthClientId);
    j["scaleSettings"] = scaleSettings.toJson();
    j["compressionSettings"] = compressionSettings.toJson();
    return j;
}

// Parse failures are rethrown as FormatError carrying the library's message. Type errors come from
// fromJson as FormatError already, so callers catch one error type.
AppSettings AppSettings::fromJsonText(const QString& text) {
    Json json;
    try {
        json = Json::parse(text.toStdString());
    } catch (const nlohmann::json::exception& e) {
        throw FormatError(QStringLiteral("Stored settings are not valid JSON: %1").arg(QString::fromUtf8(e.what())));
    }
    return fromJson(json);
}

// dump() with no indent gives compact text, and QString::fromStdString decodes it as UTF-8.
QString AppSettings::toJsonText() const { return QString::fromStdString(toJson().dump()); }

// The function-local static is built once on the first call, with initialization guarded by the
// language. The returned reference stays valid for the rest of the program.
const AppSettings& defaultAppSettings() {
    static const AppSettings defaults;
    return defaults;
}

} // namespace corvanta
