#include "features/settings/domain/settings_controller.h"

#include "features/settings/data/settings_repository.h"

#include <QPointer>

namespace corvanta {

SettingsController::SettingsController(SettingsRepository& repository, AppSettings initial,
                                       ScheduleApplier applySchedule)
    : StateController(std::move(initial)), m_repository(repository), m_applySchedule(std::move(applySchedule)) {}

QCoro::Task<> SettingsController::apply(AppSettings::Changes changes, bool reapplySchedule) {
    auto next = state().copyWith(changes);
    publish(next);
    // The save starts before this coroutine first suspends, so back-to-back operations store in
    // the order they were called.
    QPointer<SettingsController> self(this);
    auto save = m_repository.save(next);
    auto saved = co_await std::move(save);
    // The container may have been torn down while the write was on its way.
    if (!self) co_return;
    if (reapplySchedule && m_applySchedule) co_await m_applySchedule(saved);
}

QCoro::Task<> SettingsController::setCameraSettings(CameraSettings c) {
    return apply({.cameraDeviceId = c.cameraDeviceId,
                  .cameraResolution = c.cameraResolution,
                  .previewAspectRatio = c.previewAspectRatio,
                  .cameraFps = c.cameraFps,
                  .recordAudio = c.recordAudio,
                  .maximumRecordingSeconds = c.maximumRecordingSeconds,
                  .showTrackingOverlay = c.showTrackingOverlay,
                  .showDateTimeOverlay = c.showDateTimeOverlay,
                  .showWeightOverlay = c.showWeightOverlay,
                  .showEvidenceBarOverlay = c.showEvidenceBarOverlay,
                  .showShopNameOverlay = c.showShopNameOverlay,
                  .showStationOverlay = c.showStationOverlay,
                  .showOrderOverlay = c.showOrderOverlay,
                  .playSounds = c.playSounds,
                  .useOrderNumbers = c.useOrderNumbers},
                 true);
}

QCoro::Task<> SettingsController::setScaleSettings(ScaleSettings settings) {
    return apply({.scaleSettings = std::move(settings)}, true);
}

QCoro::Task<> SettingsController::setCompressionSettings(CompressionSettings settings) {
    return apply({.compressionSettings = std::move(settings)}, false);
}

QCoro::Task<> SettingsController::setVideoAutoDeleteSettings(VideoAutoDeleteSettings c) {
    return apply({.videoAutoDeleteEnabled = c.enabled,
                  .videoAutoDeleteRetentionDays = c.retentionDays,
                  .videoAutoDeleteHour = c.hour,
                  .videoAutoDeleteMinute = c.minute},
                 true);
}

QCoro::Task<> SettingsController::setGeneralSettings(GeneralSettings c) {
    AppSettings::Changes changes;
    if (c.shopName) changes.shopName = c.shopName->trimmed();
    if (c.stationName) changes.stationName = c.stationName->trimmed();
    return apply(changes, true);
}

QCoro::Task<> SettingsController::setThemeMode(AppThemeModePreference mode) {
    return apply({.themeMode = mode}, true);
}

QCoro::Task<> SettingsController::setStorageFolder(QString folder) {
    return apply({.storageFolder = std::move(folder)}, true);
}

} // namespace corvanta
