#pragma once

#include "features/updates/domain/update_check_result.h"

#include <QCoroTask>
#include <QFrame>
#include <QTimer>

#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace corvanta {

class UpdateService;

// The version card: the installed version, the update check (each time its page is built), the
// installer download with its SHA-256 check, and the installer's start (after the service has
// checked the file once more), which closes the window so the station shuts down in order. Its
// state lives as long as the card. What the manifest or the network says is shown as plain text.
class UpdateCard final : public QFrame {
    Q_OBJECT
public:
    explicit UpdateCard(std::shared_ptr<UpdateService> updates, QWidget* parent = nullptr);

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
    void render();
    void refreshIcons();
    void applyLocalStyles();

    std::shared_ptr<UpdateService> m_updates;

    std::optional<UpdateCheckResult> m_result;
    std::optional<QString> m_error;
    bool m_checking = false;
    bool m_downloading = false;
    qint64 m_received = 0;
    qint64 m_total = 0;
    std::optional<QString> m_installerPath;
    std::optional<UpdateCheckResult> m_downloadedFor; // the release the installer belongs to
    std::optional<QString> m_statusMessage;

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
    QTimer m_busyAnimation;
    int m_busyAngle = 0;
};

} // namespace corvanta
