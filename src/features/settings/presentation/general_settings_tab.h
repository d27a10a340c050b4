#pragma once

#include "features/settings/domain/settings_page.h"
#include "features/updates/domain/update_check_result.h"

#include <QCoroTask>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QProgressBar;
class QScrollArea;
class QPushButton;

namespace corvanta {

class MessageBar;
class SettingsController;
class UpdateService;

// The first settings page: theme, shop and station names, the installed version, and the update
// check, installer download and installer start. Its update state lives as long as the page.
class GeneralSettingsTab final : public QWidget {
    Q_OBJECT
public:
    GeneralSettingsTab(SettingsController& settings, std::shared_ptr<UpdateService> updates, QWidget* parent = nullptr);

    // The text under the progress bar.
    [[nodiscard]] static QString downloadProgressLabel(bool downloading, qint64 received, qint64 total,
                                                       const QString& statusMessage);
    // The release notes, one item a line.
    [[nodiscard]] static QString formattedReleaseNotes(const QString& releaseNotes);

    QCoro::Task<> checkUpdate();
    QCoro::Task<> downloadUpdate();
    QCoro::Task<> installDownloadedUpdate();

    [[nodiscard]] bool isChecking() const { return m_checking; }
    [[nodiscard]] bool isDownloading() const { return m_downloading; }
    [[nodiscard]] const std::optional<UpdateCheckResult>& checkResult() const { return m_result; }
    [[nodiscard]] const std::optional<QString>& installerPath() const { return m_installerPath; }

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildAppearanceCard();
    QWidget* buildVersionCard();
    QCoro::Task<> saveGeneralSettings();
    void renderTheme();
    void render();
    void refreshIcons();
    void applyLocalStyles();

    SettingsController& m_settings;
    std::shared_ptr<UpdateService> m_updates;

    // Page state
    std::optional<UpdateCheckResult> m_result;
    std::optional<QString> m_error;
    bool m_checking = false;
    bool m_downloading = false;
    qint64 m_received = 0;
    qint64 m_total = 0;
    std::optional<QString> m_installerPath;
    std::optional<QString> m_statusMessage;

    QScrollArea* m_scroll = nullptr;
    QButtonGroup* m_themeSegments = nullptr;
    QLabel* m_applicationName = nullptr;
    QLineEdit* m_shopField = nullptr;
    QLineEdit* m_stationField = nullptr;
    QAction* m_shopIcon = nullptr;
    QAction* m_stationIcon = nullptr;
    QPushButton* m_save = nullptr;
    QLabel* m_currentVersion = nullptr;
    QLabel* m_latestVersion = nullptr;
    QLabel* m_releaseNotes = nullptr;
    QLabel* m_updateStatus = nullptr;
    QLabel* m_errorText = nullptr;
    QPushButton* m_checkButton = nullptr;
    QPushButton* m_downloadButton = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QLabel* m_progressLabel = nullptr;
    QPushButton* m_installButton = nullptr;
    MessageBar* m_messageBar = nullptr;
    QTimer m_busyAnimation;
    int m_busyAngle = 0;
};

// The page as the settings screen hosts it.
// `updates` is asked when the page is made.
[[nodiscard]] SettingsPage generalSettingsPage(SettingsController& settings,
                                               std::function<std::shared_ptr<UpdateService>()> updates);

} // namespace corvanta
