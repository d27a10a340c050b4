/*
 * Keeps the current AppSettings as the published state, and turns each settings page's values into
 * one AppSettings::Changes. Every setter goes through apply, which works in a fixed order: build
 * the next record, journal which stored fields differ, publish, save through the repository, and
 * then, if asked, rerun the schedule applier with the record the repository returned. Only the
 * compression page skips that last step.
 */
#include "features/settings/domain/settings_controller.h"

#include "core/journal/station_journal.h"
#include "features/settings/data/settings_repository.h"

#include <QPointer>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace corvanta {

namespace {

// The stored names of the fields that differ, nested ones as "scaleSettings.port".
QStringList changedFields(const nlohmann::ordered_json& before, const nlohmann::ordered_json& after,
                          const QString& prefix = {}) {
    QStringList fields;
    // Walks only the keys of `after`, so a key present only in `before` is never reported. With
    // both sides coming from toJson, the key sets match.
    for (const auto& [key, value] : after.items()) {
        const QString name = prefix + QString::fromStdString(key);
        const auto old = before.find(key);
        // Two objects are compared field by field. For example, a baudRate going from 9600 to
        // 19200 inside scaleSettings yields "scaleSettings.baudRate" rather than "scaleSettings".
        if (old != before.end() && old->is_object() && value.is_object()) {
            fields << changedFields(*old, value, name + u'.');
        } else if (old == before.end() || *old != value) {
            fields << name;
        }
    }
    return fields;
}

} // namespace

SettingsController::SettingsController(SettingsRepository& repository, AppSettings initial,
                                       ScheduleApplier applySchedule, std::shared_ptr<StationJournal> journal)
    : StateController(std::move(initial)), m_repository(repository), m_applySchedule(std::move(applySchedule)),
      m_journal(std::move(journal)) {}

QCoro::Task<> SettingsController::apply(QString page, AppSettings::Changes changes, bool reapplySchedule) {
    auto next = state().copyWith(changes);
    const QStringList fields = changedFields(state().toJson(), next.toJson());
    // With no journal, or no field changed, nothing is recorded. The record is still published and
    // saved either way.
    if (m_journal && !fields.isEmpty()) m_journal->record(JournalKind::settingsChanged, {{"page", page}, {"fields", fields}});
    publish(next);
    // The save starts before this coroutine first suspends, so back-to-back operations store in
    // the order they were called.
    QPointer<SettingsController> self(this);
    auto save = m_repository.save(next);
    auto saved = co_await std::move(save);
    // The container may have been torn down while the write was on its way.
    if (!self) co_return;
    // The schedule is given the record the save returned, not `next`.
    if (reapplySchedule && m_applySchedule) co_await m_applySchedule(saved);
}

QCoro::Task<> SettingsController::setCameraSettings(CameraSettings c) {
    // Only the camera-page fields are set, so shop, station, storage and every other field are
    // carried over from the current state.
    return apply(QStringLiteral("camera"),
                 {.cameraDeviceId = c.cameraDeviceId,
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
    return apply(QStringLiteral("scale"), {.scaleSettings = std::move(settings)}, true);
}

QCoro::Task<> SettingsController::setCompressionSettings(CompressionSettings settings) {
    // False: compression settings never trigger the schedule applier.
    return apply(QStringLiteral("compression"), {.compressionSettings = std::move(settings)}, false);
}

QCoro::Task<> SettingsController::setVideoAutoDeleteSettings(VideoAutoDeleteSettings c) {
    return apply(QStringLiteral("autoDelete"),
                 {.videoAutoDeleteEnabled = c.enabled,
                  .videoAutoDeleteRetentionDays = c.retentionDays,
                  .videoAutoDeleteHour = c.hour,
                  .videoAutoDeleteMinute = c.minute},
                 true);
}

QCoro::Task<> SettingsController::setGeneralSettings(GeneralSettings c) {
    AppSettings::Changes changes;
    // Surrounding spaces are removed, so "  Packing-02 " is stored as "Packing-02". A name that is
    // unset stays unchanged, while one that trims to empty is stored as empty.
    if (c.shopName) changes.shopName = c.shopName->trimmed();
    if (c.stationName) changes.stationName = c.stationName->trimmed();
    return apply(QStringLiteral("general"), changes, true);
}

QCoro::Task<> SettingsController::setThemeMode(AppThemeModePreference mode) {
    return apply(QStringLiteral("theme"), {.themeMode = mode}, true);
}

QCoro::Task<> SettingsController::setStorageFolder(QString folder) {
    return apply(QStringLiteral("storage"), {.storageFolder = std::move(folder)}, true);
}

} // namespace corvanta
