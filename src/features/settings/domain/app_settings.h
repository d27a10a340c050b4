#pragma once

#include "features/settings/domain/settings_enums.h"

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <optional>

namespace corvanta {

struct ScaleSettings {
    bool enabled = false;
    ScaleConnectionType connectionType = ScaleConnectionType::serial;
    QString portName;
    int baudRate = 9600;
    int dataBits = 8;
    int stopBits = 1;
    ScaleWeightUnit unit = ScaleWeightUnit::kg;
    int decimalPlaces = 3;
    double simulatedWeight = 1.0;

    struct Changes {
        std::optional<bool> enabled;
        std::optional<ScaleConnectionType> connectionType;
        std::optional<QString> portName;
        std::optional<int> baudRate;
        std::optional<ScaleWeightUnit> unit;
        std::optional<int> decimalPlaces;
        std::optional<double> simulatedWeight;
    };

    [[nodiscard]] ScaleSettings copyWith(const Changes& changes) const;
    // Throws FormatError for a value of the wrong JSON type; null gives the defaults.
    [[nodiscard]] static ScaleSettings fromJson(const nlohmann::ordered_json& json);
    [[nodiscard]] nlohmann::ordered_json toJson() const;
    bool operator==(const ScaleSettings&) const = default;
};

struct CompressionSettings {
    int targetSizeMb = 25;
    CompressionResolution resolution = CompressionResolution::automatic;
    CompressionPreset preset = CompressionPreset::medium;
    int audioBitrateKbps = 96;
    bool removeAudio = false;
    CompressionHardware hardware = CompressionHardware::software;

    struct Changes {
        std::optional<int> targetSizeMb;
        std::optional<CompressionResolution> resolution;
        std::optional<CompressionPreset> preset;
        std::optional<int> audioBitrateKbps;
        std::optional<bool> removeAudio;
        std::optional<CompressionHardware> hardware;
    };

    [[nodiscard]] CompressionSettings copyWith(const Changes& changes) const;
    [[nodiscard]] static CompressionSettings fromJson(const nlohmann::ordered_json& json);
    [[nodiscard]] nlohmann::ordered_json toJson() const;
    bool operator==(const CompressionSettings&) const = default;
};

// Every user setting of the station: one immutable record, stored whole as one JSON text.
struct AppSettings {
    QString applicationName = QStringLiteral("Corvanta");
    QString shopName;
    QString languageCode = QStringLiteral("th");
    AppThemeModePreference themeMode = AppThemeModePreference::system;
    QString storageFolder;
    QString stationName = QStringLiteral("Packing-01");
    QString cameraDeviceId;
    CameraResolution cameraResolution = CameraResolution::veryHigh;
    PreviewAspectRatio previewAspectRatio = PreviewAspectRatio::landscape16x9;
    int cameraFps = 30;
    bool recordAudio = true;
    int maximumRecordingSeconds = 0;
    bool showTrackingOverlay = true;
    bool showDateTimeOverlay = true;
    bool showWeightOverlay = true;
    bool showEvidenceBarOverlay = true;
    bool showShopNameOverlay = false;
    bool showStationOverlay = false;
    bool showOrderOverlay = true;
    // The station's short tones at start, stop, save and error.
    bool playSounds = true;
    // Off for shops without order numbers: the focus goes straight to the tracking field.
    bool useOrderNumbers = true;
    bool videoAutoDeleteEnabled = false;
    int videoAutoDeleteRetentionDays = 30;
    int videoAutoDeleteHour = 3;
    int videoAutoDeleteMinute = 0;
    QString googleOAuthClientId;
    ScaleSettings scaleSettings;
    CompressionSettings compressionSettings;

    // applicationName, languageCode and googleOAuthClientId are always carried over.
    struct Changes {
        std::optional<QString> shopName;
        std::optional<AppThemeModePreference> themeMode;
        std::optional<QString> storageFolder;
        std::optional<QString> stationName;
        std::optional<QString> cameraDeviceId;
        std::optional<CameraResolution> cameraResolution;
        std::optional<PreviewAspectRatio> previewAspectRatio;
        std::optional<int> cameraFps;
        std::optional<bool> recordAudio;
        std::optional<int> maximumRecordingSeconds;
        std::optional<bool> showTrackingOverlay;
        std::optional<bool> showDateTimeOverlay;
        std::optional<bool> showWeightOverlay;
        std::optional<bool> showEvidenceBarOverlay;
        std::optional<bool> showShopNameOverlay;
        std::optional<bool> showStationOverlay;
        std::optional<bool> showOrderOverlay;
        std::optional<bool> playSounds;
        std::optional<bool> useOrderNumbers;
        std::optional<bool> videoAutoDeleteEnabled;
        std::optional<int> videoAutoDeleteRetentionDays;
        std::optional<int> videoAutoDeleteHour;
        std::optional<int> videoAutoDeleteMinute;
        std::optional<ScaleSettings> scaleSettings;
        std::optional<CompressionSettings> compressionSettings;
    };

    [[nodiscard]] AppSettings copyWith(const Changes& changes) const;
    // Throws FormatError when a value has the wrong JSON type; unknown enumeration names fall back.
    [[nodiscard]] static AppSettings fromJson(const nlohmann::ordered_json& json);
    // The record a stored text stands for; throws FormatError on anything unreadable.
    [[nodiscard]] static AppSettings fromJsonText(const QString& text);
    [[nodiscard]] nlohmann::ordered_json toJson() const;
    // Compact JSON text (UTF-8 as itself), the stored form.
    [[nodiscard]] QString toJsonText() const;
    bool operator==(const AppSettings&) const = default;
};

// The default record, shared by the store's fallback and the clean-up service before it is configured.
[[nodiscard]] const AppSettings& defaultAppSettings();

} // namespace corvanta
