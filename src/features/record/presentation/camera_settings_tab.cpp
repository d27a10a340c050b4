/*
 * Builds the camera and recording settings page: a preview column (camera picture plus band) and a
 * control card, placed side by side or stacked in one scrolling column depending on width. Every
 * change signal from the settings, session and preview controllers calls render(), which repaints
 * the preview, band and controls and then resizes the picture through arrange(). Control signals
 * start coroutines through fireAndForget that save settings, and for resolution, frame rate and
 * sound also apply them to the session. Showing the page asks the session to activate on the next
 * event-loop turn.
 */
#include "features/record/presentation/camera_settings_tab.h"

#include "core/async/fire_and_forget.h"
#include "core/platform/media_permission_service.h"
#include "features/record/domain/camera_preview.h"
#include "features/record/presentation/band_preview.h"
#include "features/record/presentation/camera_controls.h"
#include "features/record/domain/camera_preview_controller.h"
#include "features/record/presentation/camera_preview_faces.h"
#include "features/record/domain/camera_session_controller.h"
#include "features/record/presentation/settings_camera_preview.h"
#include "features/library/domain/recording_storage.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/settings_controls.h"

#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace corvanta {

namespace {

constexpr int kSpacing = 20;

// Returns a borderless scroll area whose content widget gets a vertical layout, handed back
// through contentLayout for the caller to fill. With the horizontal bar off and widgetResizable
// set, the content follows the viewport width and scrolls only vertically.
QScrollArea* pageScroll(QWidget* parent, QBoxLayout*& contentLayout) {
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(thinScrollAreaStyleSheet(parent));
    auto* content = new QWidget(scroll);
    AppTheme::setRole(content, "page");
    contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 24);
    contentLayout->setSpacing(16);
    scroll->setWidget(content);
    return scroll;
}

// Free of the page: it may be closed while the settings are still being saved.
QCoro::Task<> saveWithoutSoundAndRetry(SettingsController& settings, CameraSessionController& session) {
    // The task is made first: g++ 12 destroys a temporary inside a co_await expression twice.
    auto saving = settings.setCameraSettings({.recordAudio = false});
    co_await std::move(saving);
    // The retry begins only after the save has completed.
    co_await session.retry();
}

} // namespace

// Both controllers are taken by reference and nothing from the page is used, so the reopen needs
// no page state; it starts only once the save has finished.
QCoro::Task<> applyCameraSettings(SettingsController& settings, CameraSessionController& session,
                                  SettingsController::CameraSettings change) {
    co_await settings.setCameraSettings(std::move(change));
    co_await session.applySettings();
}

// Shortens a path only when it lies strictly below home: with home "/home/a", "/home/a/Videos/x"
// becomes "Videos/x", while "/home/ab/x" (no slash after the home prefix) and "/home/a" itself are
// shown in full. An empty or root home turns the shortening off, otherwise every absolute path
// would count as inside it.
QString CameraSettingsTab::shownFolder(const QString& path) {
    const QString home = QDir::cleanPath(QDir::homePath());
    const QString clean = QDir::cleanPath(path);
    const bool inHome = !home.isEmpty() && home != QLatin1String("/") && clean.startsWith(home + QLatin1Char('/'));
    return QDir::toNativeSeparators(inHome ? QDir(home).relativeFilePath(clean) : clean);
}

CameraSettingsTab::CameraSettingsTab(Services services, QWidget* parent)
    : QWidget(parent),
      m_mediaPermissions(services.mediaPermissions),
      m_settings(services.settings),
      m_session(services.session),
      m_previewSource(services.preview),
      m_logger(&services.logger),
      m_defaultFolder(shownFolder(services.storage.resolveRoot(QString()))) {
    // Both bodies sit in this layout with equal stretch; arrange() keeps exactly one of them
    // visible.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 16, 0, 0);
    m_previewColumn = new QWidget(this);
    auto* previewColumn = new QVBoxLayout(m_previewColumn);
    previewColumn->setContentsMargins(0, 0, 0, 0);
    previewColumn->setSpacing(12);
    m_preview = new SettingsCameraPreview(m_previewColumn);
    m_band = new BandPreview(services.bandFontFile, m_previewColumn);
    previewColumn->addWidget(m_preview);
    previewColumn->addWidget(m_band);
    m_controls = new CameraControls(this);

    m_wideBody = new QWidget(this);
    m_wideLayout = new QHBoxLayout(m_wideBody);
    m_wideLayout->setContentsMargins(0, 0, 0, 0);
    m_wideLayout->setSpacing(kSpacing);
    // The card scroll lives inside the wide body and holds the controls when wide; the column
    // scroll holds preview and controls together when narrow.
    m_cardScroll = pageScroll(m_wideBody, m_cardLayout);
    m_columnScroll = pageScroll(this, m_columnLayout);
    outer->addWidget(m_wideBody, 1);
    outer->addWidget(m_columnScroll, 1);
    m_wide = true; // so that the first arrangement runs
    // With m_wide already true this takes the narrow branch, so the widgets start in the column;
    // the first resize moves them if the page is wide enough.
    arrange(false);

    connectControls();
    connectMessage();
    // Any change in settings, session state or preview source re-renders the whole page.
    for (ControllerBase* source : std::initializer_list<ControllerBase*>{&m_settings, &m_session, &m_previewSource})
        connect(source, &ControllerBase::changed, this, &CameraSettingsTab::render);
    render();
}

CameraSettingsTab::~CameraSettingsTab() = default;

void CameraSettingsTab::connectControls() {
    // The members are references, so these alias the controllers themselves; the lambdas below
    // capture the controllers, not the page, for the coroutines they start.
    auto& settings = m_settings;
    auto& session = m_session;
    connect(m_controls, &CameraControls::deviceChosen, this,
            [this](const QString& id) { fireAndForget(m_session.selectDevice(id), m_logger); });
    connect(m_controls, &CameraControls::resolutionChosen, this, [this, &settings, &session](CameraResolution value) {
        fireAndForget(applyCameraSettings(settings, session, {.cameraResolution = value}), m_logger);
    });
    connect(m_controls, &CameraControls::fpsChosen, this, [this, &settings, &session](int fps) {
        fireAndForget(applyCameraSettings(settings, session, {.cameraFps = fps}), m_logger);
    });
    connect(m_controls, &CameraControls::soundChosen, this, [this, &settings, &session](bool on) {
        fireAndForget(applyCameraSettings(settings, session, {.recordAudio = on}), m_logger);
    });
    // Unlike the three choices above, this only saves the setting and does not re-apply it to the
    // session.
    connect(m_controls, &CameraControls::settingChosen, this, [this](const SettingsController::CameraSettings& change) {
        fireAndForget(m_settings.setCameraSettings(change), m_logger);
    });
    connect(m_controls, &CameraControls::chooseFolderRequested, this, [this] { fireAndForget(chooseFolder(), m_logger); });
    connect(m_controls, &CameraControls::defaultFolderRequested, this,
            [this] { fireAndForget(m_settings.setStorageFolder(QString()), m_logger); });
}

void CameraSettingsTab::connectMessage() {
    auto* message = m_preview->message();
    const auto openPrivacyPage = [this](MediaPermissionTarget target) {
        fireAndForget(m_mediaPermissions.openSystemSettings(target), m_logger);
    };
    connect(message->cameraPermissionButton(), &QPushButton::clicked, this,
            [openPrivacyPage] { openPrivacyPage(MediaPermissionTarget::camera); });
    connect(message->microphonePermissionButton(), &QPushButton::clicked, this,
            [openPrivacyPage] { openPrivacyPage(MediaPermissionTarget::microphone); });
    connect(message->withoutSoundButton(), &QPushButton::clicked, this,
            [this] { fireAndForget(saveWithoutSoundAndRetry(m_settings, m_session), m_logger); });
    connect(message->retryButton(), &QPushButton::clicked, this,
            [this] { fireAndForget(m_session.retry(), m_logger); });
}

QCoro::Task<> CameraSettingsTab::chooseFolder() {
    auto& settings = m_settings;
    const QString current = settings.state().storageFolder;
    // The dialog is a child of the page: if the page is destroyed while the result is awaited, the
    // pointer reads null afterwards and no folder is taken.
    QPointer<QFileDialog> dialog = new QFileDialog(this, QStringLiteral("เลือกโฟลเดอร์"));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    // With no folder saved yet the dialog opens at the home folder.
    dialog->setDirectory(current.isEmpty() ? QDir::homePath() : current);
    const int result = co_await openDialog(dialog);
    QString picked;
    if (dialog) {
        if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty()) picked = dialog->selectedFiles().constFirst();
        dialog->deleteLater();
    }
    // Cancelling changes nothing.
    if (picked.isEmpty()) co_return;
    // After the await only the controller reference is used, not the page.
    co_await settings.setStorageFolder(QDir::toNativeSeparators(picked));
}

void CameraSettingsTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    render();
    // The camera opens once the page has been drawn, if it is still shown then.
    QTimer::singleShot(0, this, [this] {
        if (!isVisible()) return;
        const auto& state = m_session.state();
        // A camera already being opened (or tried again) needs no second attempt.
        if (state.isLoading() && state.hasValue()) return;
        fireAndForget(m_session.activate(), m_logger);
    });
}

void CameraSettingsTab::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // At 980 pixels or more the page goes side by side; at 979 it stacks.
    arrange(width() >= sideBySideWidth);
}

// Widgets move only when the mode changes; the picture height is recomputed on every call, which
// is why render() calls this with the current mode.
void CameraSettingsTab::arrange(bool wide) {
    if (wide != m_wide) {
        m_wide = wide;
        if (wide) {
            m_wideLayout->addWidget(m_previewColumn, 5, Qt::AlignTop);
            m_wideLayout->addWidget(m_cardScroll, 4);
            m_cardLayout->addWidget(m_controls);
            m_cardLayout->addStretch();
        } else {
            while (m_cardLayout->count() > 0) delete m_cardLayout->takeAt(0);
            m_columnLayout->addWidget(m_previewColumn);
            m_columnLayout->addWidget(m_controls);
        }
        m_wideBody->setVisible(wide);
        m_columnScroll->setVisible(!wide);
        // Reparenting a widget hides it, so both are shown again explicitly.
        m_previewColumn->show();
        m_controls->show();
    }
    // The panel grows with its width, within what a picture needs and a window leaves.
    const int previewWidth = wide ? (width() - kSpacing) * 5 / 9 : width();
    // Room under the picture for the band's card.
    const int bandCard = m_band->heightForWidth(previewWidth) + 12;
    // Wide: 4:3 of the preview width, at least 280 and at most the page height less 40 and the
    // band card; 600 wide on a 700-high page with a 112-pixel band card gives min(450, 548) = 450.
    // Narrow: 16:9 clamped to 280–460, so 800 wide gives 450 and 900 wide gives 460.
    const int height = wide ? std::clamp(previewWidth * 3 / 4, 280, std::max(280, this->height() - 40 - bandCard))
                            : std::clamp(previewWidth * 9 / 16, 280, 460);
    m_preview->setFixedHeight(height);
}

void CameraSettingsTab::render() {
    const auto& session = m_session.state();
    const auto& settings = m_settings.state();
    auto* preview = m_previewSource.preview();
    m_preview->render(session, preview, settings.previewAspectRatio);
    // With no preview source the band renders against an empty QSize.
    m_band->render(settings, preview ? preview->previewSize() : QSize());
    // The band's card may have grown (a warning): the picture leaves it room.
    arrange(m_wide);
    m_controls->render({.session = session, .settings = settings, .defaultFolder = m_defaultFolder});
}

// services() is called each time the page factory runs, so every new page gets its Services at
// creation; the functor is copied into the factory.
SettingsPage cameraSettingsPage(std::function<CameraSettingsTab::Services()> services) {
    return {QStringLiteral("กล้องและการบันทึก"), QStringLiteral("videocam"), AppPermission::settingsCamera,
            [services](QWidget* screen) { return new CameraSettingsTab(services(), screen); }};
}

} // namespace corvanta
