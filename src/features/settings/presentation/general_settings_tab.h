#pragma once

#include "features/settings/domain/settings_controller.h"
#include "features/settings/domain/settings_page.h"

#include <QCoroTask>
#include <QWidget>

class QAction;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QScrollArea;
class QPushButton;

namespace corvanta {

class MessageBar;
class SettingsController;

// The first settings page: theme, shop and station names, and below them the version card it is
// given (the update workflow, which belongs to the updates feature).
class GeneralSettingsTab final : public QWidget {
    Q_OBJECT
public:
    // `versionCard` (may be none) becomes the page's.
    GeneralSettingsTab(SettingsController& settings, QWidget* versionCard, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildAppearanceCard();
    [[nodiscard]] QCoro::Task<> saveField(SettingsController::GeneralSettings change);
    QCoro::Task<> saveGeneralSettings();
    void renderTheme();
    void refreshIcons();
    void applyLocalStyles();

    SettingsController& m_settings;

    QScrollArea* m_scroll = nullptr;
    QButtonGroup* m_themeSegments = nullptr;
    QLabel* m_applicationName = nullptr;
    QLineEdit* m_shopField = nullptr;
    QLineEdit* m_stationField = nullptr;
    QAction* m_shopIcon = nullptr;
    QAction* m_stationIcon = nullptr;
    QPushButton* m_save = nullptr;
    MessageBar* m_messageBar = nullptr;
};

// The page as the settings screen hosts it. `versionCard` makes the card shown under the page's
// own, when the page is made.
[[nodiscard]] SettingsPage generalSettingsPage(SettingsController& settings, std::function<QWidget*()> versionCard);

} // namespace corvanta
