/*
 * Declares the controller that owns the station's AppSettings state and the change records its
 * setters take. Camera, video clean-up and general changes come as structs of std::optional
 * fields, so a caller fills in only the ones it names. Scale, compression, theme and storage
 * folder are passed whole. Each public setter returns a [[nodiscard]] coroutine task, so a call
 * that drops the task without awaiting it or handing it on draws a warning.
 */
#pragma once

#include "core/model/state_controller.h"
#include "features/settings/domain/app_settings.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace corvanta {

class SettingsRepository;
class StationJournal;

// Holds the current settings. Every operation publishes the new record at once, then saves it,
// then re-plans the daily clean-up (all but the compression settings). Each change is journaled
// with its page and the names of the fields it changed, never their values.
class SettingsController final : public StateController<AppSettings> {
    Q_OBJECT
public:
    using ScheduleApplier = std::function<QCoro::Task<>(const AppSettings&)>;

    struct CameraSettings {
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
    };

    struct VideoAutoDeleteSettings {
        std::optional<bool> enabled;
        std::optional<int> retentionDays;
        std::optional<int> hour;
        std::optional<int> minute;
    };

    struct GeneralSettings {
        std::optional<QString> shopName;
        std::optional<QString> stationName;
    };

    // The schedule applier and the journal both default to empty, so a controller can be built
    // with neither. The repository is bound by reference and must outlive the controller.
    SettingsController(SettingsRepository& repository, AppSettings initial, ScheduleApplier applySchedule = {},
                       std::shared_ptr<StationJournal> journal = nullptr);

    [[nodiscard]] QCoro::Task<> setCameraSettings(CameraSettings changes);
    [[nodiscard]] QCoro::Task<> setScaleSettings(ScaleSettings settings);
    [[nodiscard]] QCoro::Task<> setCompressionSettings(CompressionSettings settings);
    [[nodiscard]] QCoro::Task<> setVideoAutoDeleteSettings(VideoAutoDeleteSettings changes);
    [[nodiscard]] QCoro::Task<> setGeneralSettings(GeneralSettings changes);
    [[nodiscard]] QCoro::Task<> setThemeMode(AppThemeModePreference mode);
    [[nodiscard]] QCoro::Task<> setStorageFolder(QString folder);

private:
    // The page argument and the flag are what a setter passes on to this shared step.
    [[nodiscard]] QCoro::Task<> apply(QString page, AppSettings::Changes changes, bool reapplySchedule);

    // A reference member, so the controller cannot be copy-assigned and never owns the repository.
    SettingsRepository& m_repository;
    ScheduleApplier m_applySchedule;
    // Shared, so the journal can outlive this controller; it is null when none was given.
    std::shared_ptr<StationJournal> m_journal;
};

} // namespace corvanta
