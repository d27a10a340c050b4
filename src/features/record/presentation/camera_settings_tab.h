#pragma once

#include "features/settings/domain/settings_page.h"

#include "features/settings/domain/settings_controller.h"

#include <QCoroTask>
#include <QWidget>

class QBoxLayout;
class QScrollArea;

namespace corvanta {

class AppLogger;
class BandPreview;
class CameraControls;
class CameraPreviewController;
class CameraSessionController;
class MediaPermissionService;
class RecordingStorage;
class SettingsCameraPreview;

// Saves a change of resolution, frame rate or sound (exactly one of the three in `change`), then
// reopens an open camera with it. A closed camera picks it up when it next opens.
[[nodiscard]] QCoro::Task<> applyCameraSettings(SettingsController& settings, CameraSessionController& session,
                                                SettingsController::CameraSettings change);

// The camera and recording page of the settings: the chosen camera's live, cropped preview and
// every camera and recording setting, each saved at once. Showing the page opens the camera
// (after its first frame); leaving the settings closes it again (the frame suspends the session).
class CameraSettingsTab final : public QWidget {
    Q_OBJECT
public:
    // From this width on the preview and the controls sit side by side.
    static constexpr int sideBySideWidth = 980;

    struct Services {
        SettingsController& settings;
        CameraSessionController& session;
        CameraPreviewController& preview;
        RecordingStorage& storage; // where clips go while no folder is chosen
        MediaPermissionService& mediaPermissions;
        AppLogger& logger;
        QString bandFontFile; // the font the clip's band is drawn with
    };

    explicit CameraSettingsTab(Services services, QWidget* parent = nullptr);
    ~CameraSettingsTab() override;

    [[nodiscard]] SettingsCameraPreview* preview() const { return m_preview; }
    [[nodiscard]] CameraControls* controls() const { return m_controls; }
    [[nodiscard]] BandPreview* bandPreview() const { return m_band; }
    [[nodiscard]] bool isSideBySide() const { return m_wide; }
    // Where clips go while no folder is chosen, as the page writes it: inside the home folder
    // relative to it (on Windows "Documents\Velmora"), elsewhere in full.
    [[nodiscard]] static QString shownFolder(const QString& path);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void arrange(bool wide);
    void connectControls();
    void connectMessage();
    QCoro::Task<> chooseFolder();
    QCoro::Task<> retryWithoutSound();

    MediaPermissionService& m_mediaPermissions;
    SettingsController& m_settings;
    CameraSessionController& m_session;
    CameraPreviewController& m_previewSource;
    AppLogger* m_logger;
    QString m_defaultFolder;
    SettingsCameraPreview* m_preview;
    BandPreview* m_band;
    QWidget* m_previewColumn; // the camera's picture and the band's
    CameraControls* m_controls;
    QWidget* m_wideBody;
    QBoxLayout* m_wideLayout;
    QScrollArea* m_cardScroll;
    QBoxLayout* m_cardLayout;
    QScrollArea* m_columnScroll;
    QBoxLayout* m_columnLayout;
    bool m_wide = false;
};

// The page as the settings screen hosts it.
// `services` is asked when the page is made.
[[nodiscard]] SettingsPage cameraSettingsPage(std::function<CameraSettingsTab::Services()> services);

} // namespace corvanta
