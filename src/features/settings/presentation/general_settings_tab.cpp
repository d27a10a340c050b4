#include "features/settings/presentation/general_settings_tab.h"

#include "ui/widgets/message_bar.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/icons.h"
#include "ui/widgets/progress_spinner.h"
#include "ui/widgets/settings_controls.h"
#include "core/async/fire_and_forget.h"
#include "core/async/run_on.h"
#include "core/errors/app_error.h"
#include "core/platform/child_processes.h"
#include "core/platform/installer_launch.h"
#include "features/settings/domain/settings_controller.h"
#include "features/updates/domain/update_service.h"

#include <QAction>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <QCoroTimer>

#include <algorithm>
#include <cmath>

namespace corvanta {

namespace {

constexpr int kCardPadding = 24;
constexpr int kIconSize = 20;
constexpr int kIconGap = 8; // the style sets a button's icon right against its text
constexpr double kMebibyte = 1048576.0;
constexpr auto kInstallerStartDelay = std::chrono::milliseconds(500);

const QColor kUpToDateLight(0xFF2E7D32);
const QColor kUpToDateDark(0xFF81C784);

QLabel* makeLabel(const QString& text, const char* role, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    if (role) AppTheme::setRole(label, role);
    label->setWordWrap(true);
    return label;
}

QIcon buttonIcon(const QPixmap& glyph) { return paddedButtonIcon(glyph, kIconGap); }

QPushButton* makeButton(const QString& text, const char* variant, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    AppTheme::setVariant(button, variant);
    button->setIconSize(QSize(kIconSize + kIconGap, kIconSize));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QString mebibytes(qint64 bytes) { return QString::number(static_cast<double>(bytes) / kMebibyte, 'f', 1); }

} // namespace

GeneralSettingsTab::GeneralSettingsTab(SettingsController& settings, std::shared_ptr<UpdateService> updates,
                                       QWidget* parent)
    : QWidget(parent),
      m_settings(settings),
      m_updates(std::move(updates)) {
    setObjectName(QStringLiteral("GeneralSettingsTab"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = m_scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("generalSettingsContent"));
    content->setStyleSheet(QStringLiteral("#generalSettingsContent { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 16, 0, 24);
    column->setSpacing(16);
    column->addWidget(buildAppearanceCard());
    column->addWidget(buildVersionCard());
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    m_messageBar = new MessageBar(this);

    m_busyAnimation.setInterval(40);
    connect(&m_busyAnimation, &QTimer::timeout, this, [this] {
        m_busyAngle = (m_busyAngle + 12) % 360;
        refreshIcons();
    });
    connect(&m_settings, &ControllerBase::changed, this, &GeneralSettingsTab::renderTheme);
    applyLocalStyles();
    renderTheme();
    render();
    // Every visit checks, once the page has been built.
    QMetaObject::invokeMethod(this, [this] { fireAndForget(checkUpdate()); }, Qt::QueuedConnection);
}

QWidget* GeneralSettingsTab::buildAppearanceCard() {
    const auto& settings = m_settings.state();
    auto* card = new QFrame(this);
    AppTheme::setRole(card, "card");
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    column->setSpacing(12);
    column->addWidget(makeLabel(QStringLiteral("รูปแบบการแสดงผล"), "title", card));

    auto* segments = new QHBoxLayout;
    segments->setSpacing(8);
    m_themeSegments = new QButtonGroup(card);
    m_themeSegments->setExclusive(true);
    const std::array<std::pair<AppThemeModePreference, const char*>, 3> modes{{
        {AppThemeModePreference::system, "System"},
        {AppThemeModePreference::light, "Light"},
        {AppThemeModePreference::dark, "Dark"},
    }};
    for (const auto& [mode, text] : modes) {
        auto* segment = new QPushButton(QString::fromLatin1(text), card);
        segment->setObjectName(QStringLiteral("themeSegment_") + nameText(mode));
        segment->setCheckable(true);
        segment->setCursor(Qt::PointingHandCursor);
        m_themeSegments->addButton(segment, static_cast<int>(mode));
        segments->addWidget(segment);
    }
    segments->addStretch(1);
    connect(m_themeSegments, &QButtonGroup::idClicked, this, [this](int id) {
        fireAndForget(m_settings.setThemeMode(static_cast<AppThemeModePreference>(id)));
    });
    column->addLayout(segments);

    column->addSpacing(4);
    column->addWidget(makeLabel(QStringLiteral("Application name"), "strong", card));
    m_applicationName = makeLabel(settings.applicationName, "muted", card);
    m_applicationName->setObjectName(QStringLiteral("applicationName"));
    column->addWidget(m_applicationName);
    column->addSpacing(4);

    const auto field = [card](const QString& label, const QString& hint, const QString& text, QLineEdit*& edit,
                              QAction*& icon, const char* name) {
        auto* box = new QVBoxLayout;
        box->setSpacing(6);
        auto* caption = makeLabel(label, "fieldLabel", card);
        edit = new QLineEdit(text, card);
        edit->setObjectName(QLatin1String(name));
        edit->setPlaceholderText(hint);
        edit->setAccessibleName(label);
        icon = edit->addAction(QIcon(), QLineEdit::LeadingPosition);
        caption->setBuddy(edit);
        box->addWidget(caption);
        box->addWidget(edit);
        return box;
    };
    auto* fields = new QHBoxLayout;
    fields->setSpacing(16);
    fields->addLayout(field(QStringLiteral("Shop name"), QStringLiteral("ชื่อร้านค้า"), settings.shopName, m_shopField,
                            m_shopIcon, "shopField"),
                      1);
    fields->addLayout(field(QStringLiteral("Packing number"), QStringLiteral("หมายเลขหรือชื่อสถานีแพ็ก"),
                            settings.stationName, m_stationField, m_stationIcon, "stationField"),
                      1);
    m_save = makeButton(QStringLiteral("บันทึก"), "filled", card);
    m_save->setObjectName(QStringLiteral("saveGeneralSettings"));
    fields->addWidget(m_save, 0, Qt::AlignBottom);
    column->addLayout(fields);

    // Enter in a field stores that field alone; the controller trims it.
    connect(m_shopField, &QLineEdit::returnPressed, this, [this] {
        fireAndForget(m_settings.setGeneralSettings({.shopName = m_shopField->text()}));
    });
    connect(m_stationField, &QLineEdit::returnPressed, this, [this] {
        fireAndForget(m_settings.setGeneralSettings({.stationName = m_stationField->text()}));
    });
    connect(m_save, &QPushButton::clicked, this, [this] { fireAndForget(saveGeneralSettings()); });
    return card;
}

QWidget* GeneralSettingsTab::buildVersionCard() {
    auto* card = new QFrame(this);
    AppTheme::setRole(card, "card");
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    column->setSpacing(8);
    column->addWidget(makeLabel(QStringLiteral("เวอร์ชันและการอัปเดต"), "title", card));
    column->addSpacing(4);

    const auto version = m_updates->currentVersion();
    m_currentVersion = makeLabel(
        QStringLiteral("เวอร์ชันปัจจุบัน: ") + (version.isEmpty() ? QStringLiteral("กำลังอ่าน...") : version), nullptr, card);
    m_currentVersion->setObjectName(QStringLiteral("currentVersion"));
    m_latestVersion = makeLabel({}, nullptr, card);
    m_latestVersion->setObjectName(QStringLiteral("latestVersion"));
    m_releaseNotes = makeLabel({}, nullptr, card);
    m_releaseNotes->setObjectName(QStringLiteral("releaseNotes"));
    m_updateStatus = makeLabel({}, "strong", card);
    m_updateStatus->setObjectName(QStringLiteral("updateStatus"));
    m_errorText = makeLabel({}, "error", card);
    m_errorText->setObjectName(QStringLiteral("updateError"));
    for (auto* label : {m_currentVersion, m_latestVersion, m_releaseNotes, m_updateStatus, m_errorText}) {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(label);
    }

    column->addSpacing(8);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_checkButton = makeButton(QStringLiteral("Check Update"), "filled", card);
    m_checkButton->setObjectName(QStringLiteral("checkUpdate"));
    m_downloadButton = makeButton(QStringLiteral("ดาวน์โหลดในโปรแกรม"), "outlined", card);
    m_downloadButton->setObjectName(QStringLiteral("downloadUpdate"));
    buttons->addWidget(m_checkButton);
    buttons->addWidget(m_downloadButton);
    buttons->addStretch(1);
    column->addLayout(buttons);

    m_progressBar = new QProgressBar(card);
    m_progressBar->setObjectName(QStringLiteral("downloadProgress"));
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedHeight(6);
    m_progressLabel = makeLabel({}, "muted", card);
    m_progressLabel->setObjectName(QStringLiteral("downloadProgressLabel"));
    column->addSpacing(4);
    column->addWidget(m_progressBar);
    column->addWidget(m_progressLabel);

    m_installButton = makeButton(QStringLiteral("ติดตั้งตอนนี้"), "filled", card);
    m_installButton->setObjectName(QStringLiteral("installUpdate"));
    column->addWidget(m_installButton, 0, Qt::AlignLeft);

    connect(m_checkButton, &QPushButton::clicked, this, [this] { fireAndForget(checkUpdate()); });
    connect(m_downloadButton, &QPushButton::clicked, this, [this] { fireAndForget(downloadUpdate()); });
    connect(m_installButton, &QPushButton::clicked, this, [this] { fireAndForget(installDownloadedUpdate()); });
    return card;
}

QString GeneralSettingsTab::downloadProgressLabel(bool downloading, qint64 received, qint64 total,
                                                  const QString& statusMessage) {
    if (downloading && total < 1) return QStringLiteral("กำลังดาวน์โหลด ") + mebibytes(received) + QStringLiteral(" MB");
    if (downloading) {
        const double percent = std::clamp(static_cast<double>(received) * 100.0 / static_cast<double>(total), 0.0, 100.0);
        return QStringLiteral("กำลังดาวน์โหลด %1% (%2 / %3 MB)")
            .arg(std::lround(percent))
            .arg(mebibytes(received), mebibytes(total));
    }
    return statusMessage;
}

QString GeneralSettingsTab::formattedReleaseNotes(const QString& releaseNotes) {
    QString text = releaseNotes;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList items;
    for (const auto& piece : text.split(QLatin1Char(','))) {
        const auto item = piece.trimmed();
        if (!item.isEmpty()) items.append(item);
    }
    return items.join(QLatin1Char('\n'));
}

QCoro::Task<> GeneralSettingsTab::checkUpdate() {
    QPointer<GeneralSettingsTab> self(this);
    auto service = m_updates;
    m_checking = true;
    m_error.reset();
    render();
    std::optional<UpdateCheckResult> result;
    QString failure;
    try {
        result = co_await service->check();
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!self) co_return; // the page was closed meanwhile
    if (result) {
        m_result = std::move(result);
    } else {
        m_error = failure; // the previous result stays
    }
    m_checking = false;
    render();
}

QCoro::Task<> GeneralSettingsTab::downloadUpdate() {
    if (!m_result) co_return;
    QPointer<GeneralSettingsTab> self(this);
    auto service = m_updates;
    m_downloading = true;
    m_received = 0;
    m_total = 0;
    m_installerPath.reset();
    m_statusMessage.reset();
    m_error.reset();
    render();
    UpdateService::Progress progress = [self](qint64 received, qint64 total) {
        if (!self) return;
        self->m_received = received;
        self->m_total = total;
        self->render();
    };
    std::optional<QString> path;
    QString failure;
    try {
        auto downloading = service->downloadInstaller(*m_result, std::move(progress));
        path = co_await std::move(downloading);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!self) co_return;
    if (path) {
        m_installerPath = std::move(path);
        m_statusMessage = QStringLiteral("ดาวน์โหลดและตรวจสอบ SHA-256 สำเร็จ");
    } else {
        m_error = failure;
    }
    m_downloading = false;
    render();
}

QCoro::Task<> GeneralSettingsTab::installDownloadedUpdate() {
    QPointer<GeneralSettingsTab> self(this);
    const auto path = m_installerPath;
    bool present = false;
    if (path) {
        auto looking = runInBackground([file = *path] { return QFileInfo(file).isFile(); });
        present = co_await std::move(looking);
    }
    if (!self) co_return;
    if (!present) {
        m_installerPath.reset();
        m_error = QStringLiteral("ไม่พบไฟล์ติดตั้ง กรุณาดาวน์โหลดใหม่");
        render();
        co_return;
    }
    try {
        const auto launch = InstallerLaunch::forInstaller(*path);
        startDetached(launch.program, launch.arguments);
    } catch (...) {
        if (self) {
            m_error = errorText(std::current_exception());
            render();
        }
        co_return;
    }
    // The installer replaces this program's files; the station makes way for it, closing its
    // window so that cameras and child processes are released in order first.
    QPointer<QWidget> station = window();
    co_await QCoro::sleepFor(kInstallerStartDelay);
    if (station)
        station->close();
    else
        QCoreApplication::exit(0);
}

QCoro::Task<> GeneralSettingsTab::saveGeneralSettings() {
    QPointer<GeneralSettingsTab> self(this);
    SettingsController::GeneralSettings changes{.shopName = m_shopField->text(), .stationName = m_stationField->text()};
    auto saving = m_settings.setGeneralSettings(std::move(changes));
    co_await std::move(saving);
    if (!self) co_return;
    m_messageBar->showMessage(QStringLiteral("บันทึกข้อมูลแล้ว"));
}

void GeneralSettingsTab::renderTheme() {
    const auto mode = m_settings.state().themeMode;
    if (auto* segment = m_themeSegments->button(static_cast<int>(mode))) segment->setChecked(true);
    m_applicationName->setText(m_settings.state().applicationName);
}

void GeneralSettingsTab::render() {
    if (!m_installButton) return; // still being built
    const auto colors = AppTheme::of(this).colors();
    const bool hasResult = m_result.has_value();
    m_latestVersion->setVisible(hasResult);
    m_updateStatus->setVisible(hasResult);
    m_releaseNotes->setVisible(hasResult && !m_result->releaseNotes.isEmpty());
    if (hasResult) {
        m_latestVersion->setText(QStringLiteral("เวอร์ชันล่าสุด: ") + m_result->latestVersion);
        m_releaseNotes->setText(QStringLiteral("รายละเอียด:\n") + formattedReleaseNotes(m_result->releaseNotes));
        const bool newer = UpdateCheckResult::compareVersions(m_result->latestVersion, m_result->currentVersion) > 0;
        const bool dark = AppTheme::of(this).brightness() == ThemeBrightness::dark;
        const QColor color = newer ? colors.primary : (dark ? kUpToDateDark : kUpToDateLight);
        m_updateStatus->setText(newer ? QStringLiteral("พบโปรแกรมเวอร์ชันใหม่") : QStringLiteral("เป็นเวอร์ชันล่าสุด"));
        m_updateStatus->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    }
    m_errorText->setVisible(m_error.has_value());
    m_errorText->setText(m_error.value_or(QString()));

    m_checkButton->setEnabled(!m_checking);
    m_downloadButton->setVisible(hasResult && m_result->hasUpdate() && !m_result->downloadUrl.isEmpty());
    m_downloadButton->setEnabled(!m_downloading);

    const bool showProgress = m_downloading || m_statusMessage.has_value();
    m_progressBar->setVisible(showProgress);
    m_progressLabel->setVisible(showProgress);
    if (m_downloading && m_total > 0) {
        m_progressBar->setRange(0, 1000);
        m_progressBar->setValue(static_cast<int>(std::clamp(m_received * 1000 / m_total, qint64{0}, qint64{1000})));
    } else if (m_downloading) {
        m_progressBar->setRange(0, 0); // no length announced: a bar without a value
    } else {
        m_progressBar->setRange(0, 1);
        m_progressBar->setValue(1);
    }
    m_progressLabel->setText(downloadProgressLabel(m_downloading, m_received, m_total, m_statusMessage.value_or(QString())));
    m_installButton->setVisible(m_installerPath.has_value());

    if (m_checking || m_downloading) {
        if (!m_busyAnimation.isActive()) m_busyAnimation.start();
    } else {
        m_busyAnimation.stop();
    }
    refreshIcons();
}

void GeneralSettingsTab::applyLocalStyles() {
    if (!m_installButton) return;
    const auto colors = AppTheme::of(this).colors();
    // A segmented choice, a thin bar and a thin scroll bar in both themes' own colours.
    const auto segmentStyle = segmentStyleSheet(this);
    for (auto* segment : m_themeSegments->buttons()) segment->setStyleSheet(segmentStyle);
    m_progressBar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                                                "QProgressBar::chunk { background: %2; border-radius: 3px; }")
                                     .arg(colors.divider.name(), colors.primary.name()));
    m_scroll->setStyleSheet(thinScrollAreaStyleSheet(this));
}

void GeneralSettingsTab::refreshIcons() {
    if (!m_installButton) return;
    const auto colors = AppTheme::of(this).colors();
    m_shopIcon->setIcon(themedIcon(QStringLiteral("store"), colors.mutedText, kIconSize));
    m_stationIcon->setIcon(themedIcon(QStringLiteral("inventory"), colors.mutedText, kIconSize));
    m_save->setIcon(buttonIcon(iconPixmap(QStringLiteral("save"), colors.onPrimary, kIconSize)));
    m_checkButton->setIcon(buttonIcon(m_checking ? ProgressSpinner::frame(m_busyAngle, colors.disabledText, kIconSize)
                                                 : iconPixmap(QStringLiteral("update"), colors.onPrimary, kIconSize)));
    m_downloadButton->setIcon(buttonIcon(m_downloading ? ProgressSpinner::frame(m_busyAngle, colors.disabledText, kIconSize)
                                                       : iconPixmap(QStringLiteral("download"), colors.primary, kIconSize)));
    m_installButton->setIcon(buttonIcon(iconPixmap(QStringLiteral("install_desktop"), colors.onPrimary, kIconSize)));
}

void GeneralSettingsTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Built before it joined the themed window; take the window's theme now.
    applyLocalStyles();
    render();
}

void GeneralSettingsTab::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A new theme arrives as a new palette; icons and the status colour follow it.
    if (event->type() == QEvent::PaletteChange) applyLocalStyles();
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) render();
}

SettingsPage generalSettingsPage(SettingsController& settings, std::function<std::shared_ptr<UpdateService>()> updates) {
    return {QStringLiteral("ทั่วไป"), QStringLiteral("tune"), AppPermission::settingsGeneral,
            [&settings, updates](QWidget*) { return new GeneralSettingsTab(settings, updates()); }};
}

} // namespace corvanta
