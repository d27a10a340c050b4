/*
 * Shows the installed and published versions on a card and drives the service's check, download
 * and install steps from its three buttons. Each coroutine sets its state fields and awaits the
 * service through a copied shared pointer. After the await it touches the card only if a QPointer
 * shows the card still exists. Every state change ends in render, which derives all visibility,
 * text, enabled state and the busy animation from those fields. A check runs once by itself after
 * construction, and a successful install start closes the window.
 */
#include "features/updates/presentation/update_card.h"

#include "core/async/fire_and_forget.h"
#include "core/errors/app_error.h"
#include "features/updates/domain/update_service.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/icons.h"
#include "ui/widgets/progress_spinner.h"
#include "ui/widgets/settings_controls.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <QCoroTimer>

#include <algorithm>
#include <cmath>

namespace corvanta {

namespace {

constexpr int kCardPadding = 24;
constexpr double kMebibyte = 1048576.0;
constexpr auto kInstallerStartDelay = std::chrono::milliseconds(500);

const QColor kUpToDateLight(0xFF2E7D32);
const QColor kUpToDateDark(0xFF81C784);

// Converts bytes to mebibytes with one decimal: 5242880 gives "5.0".
QString mebibytes(qint64 bytes) { return QString::number(static_cast<double>(bytes) / kMebibyte, 'f', 1); }

} // namespace

UpdateCard::UpdateCard(std::shared_ptr<UpdateService> updates, QWidget* parent)
    : QFrame(parent), m_updates(std::move(updates)) {
    auto* card = this;
    setObjectName(QStringLiteral("updateCard"));
    AppTheme::setRole(card, "card");
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    column->setSpacing(8);
    column->addWidget(roleLabel(QStringLiteral("เวอร์ชันและการอัปเดต"), "title", card));
    column->addSpacing(4);

    // An empty version shows a reading placeholder instead of a bare label.
    const auto version = m_updates->currentVersion();
    m_currentVersion = roleLabel(
        QStringLiteral("เวอร์ชันปัจจุบัน: ") + (version.isEmpty() ? QStringLiteral("กำลังอ่าน...") : version), nullptr, card);
    m_currentVersion->setObjectName(QStringLiteral("currentVersion"));
    m_latestVersion = roleLabel({}, nullptr, card);
    m_latestVersion->setObjectName(QStringLiteral("latestVersion"));
    m_releaseNotes = roleLabel({}, nullptr, card);
    m_releaseNotes->setObjectName(QStringLiteral("releaseNotes"));
    m_updateStatus = roleLabel({}, "strong", card);
    m_updateStatus->setObjectName(QStringLiteral("updateStatus"));
    m_errorText = roleLabel({}, "error", card);
    m_errorText->setObjectName(QStringLiteral("updateError"));
    for (auto* label : {m_currentVersion, m_latestVersion, m_releaseNotes, m_updateStatus, m_errorText}) {
        // Manifest and network texts come from outside: never read as markup.
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(label);
    }

    column->addSpacing(8);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_checkButton = iconTextButton(QStringLiteral("Check Update"), "filled", card);
    m_checkButton->setObjectName(QStringLiteral("checkUpdate"));
    m_downloadButton = iconTextButton(QStringLiteral("ดาวน์โหลดในโปรแกรม"), "outlined", card);
    m_downloadButton->setObjectName(QStringLiteral("downloadUpdate"));
    buttons->addWidget(m_checkButton);
    buttons->addWidget(m_downloadButton);
    buttons->addStretch(1);
    column->addLayout(buttons);

    m_progressBar = new QProgressBar(card);
    m_progressBar->setObjectName(QStringLiteral("downloadProgress"));
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedHeight(6);
    m_progressLabel = roleLabel({}, "muted", card);
    m_progressLabel->setObjectName(QStringLiteral("downloadProgressLabel"));
    column->addSpacing(4);
    column->addWidget(m_progressBar);
    column->addWidget(m_progressLabel);

    m_installButton = iconTextButton(QStringLiteral("ติดตั้งตอนนี้"), "filled", card);
    m_installButton->setObjectName(QStringLiteral("installUpdate"));
    column->addWidget(m_installButton, 0, Qt::AlignLeft);

    connect(m_checkButton, &QPushButton::clicked, this, [this] { fireAndForget(checkUpdate()); });
    connect(m_downloadButton, &QPushButton::clicked, this, [this] { fireAndForget(downloadUpdate()); });
    connect(m_installButton, &QPushButton::clicked, this, [this] { fireAndForget(installDownloadedUpdate()); });

    // Turns the spinner 12 degrees every 40 ms, a full turn per 30 ticks or 1.2 seconds;
    // refreshIcons draws the angle only while a check or download runs.
    m_busyAnimation.setInterval(40);
    connect(&m_busyAnimation, &QTimer::timeout, this, [this] {
        m_busyAngle = (m_busyAngle + 12) % 360;
        refreshIcons();
    });
    // Shows the starting state: with no result, error or download, only the title, the current
    // version and the check button are visible.
    render();
    // Every visit checks, once the page has been built.
    QMetaObject::invokeMethod(this, [this] { fireAndForget(checkUpdate()); }, Qt::QueuedConnection);
}

// Without an announced total, only the received amount is shown. Otherwise it shows a rounded
// percentage: 5242880 of 10485760 bytes gives 50% (5.0 / 10.0 MB). The clamp keeps the percentage
// within 0 to 100 if more bytes arrive than announced. Outside a download, the status message is
// shown as it is.
QString UpdateCard::downloadProgressLabel(bool downloading, qint64 received, qint64 total,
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

// Treats commas as item separators and puts each non-empty, trimmed item on its own line: "Fix A,
// Fix B,," becomes two lines. Line breaks inside an item are kept, with CR LF turned into LF
// first.
QString UpdateCard::formattedReleaseNotes(const QString& releaseNotes) {
    QString text = releaseNotes;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList items;
    for (const auto& piece : text.split(QLatin1Char(','))) {
        const auto item = piece.trimmed();
        if (!item.isEmpty()) items.append(item);
    }
    return items.join(QLatin1Char('\n'));
}

QCoro::Task<> UpdateCard::checkUpdate() {
    // The QPointer detects the card's destruction during the await, and the copied shared pointer
    // keeps the service alive for the call in flight.
    QPointer<UpdateCard> self(this);
    auto service = m_updates;
    m_checking = true;
    m_error.reset();
    // Disables the check button and starts the spinner until the check ends.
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

QCoro::Task<> UpdateCard::downloadUpdate() {
    if (!m_result) co_return;
    QPointer<UpdateCard> self(this);
    auto service = m_updates;
    // Works on a copy, so a check that finishes during the download cannot change what this
    // download is recorded and installed as.
    const auto release = *m_result;
    m_downloading = true;
    m_received = 0;
    m_total = 0;
    // Clearing the path first hides the install button until this download has succeeded.
    m_installerPath.reset();
    m_downloadedFor.reset();
    m_statusMessage.reset();
    m_error.reset();
    render();
    // Captures only the QPointer, so progress reported after the card is gone is dropped.
    UpdateService::Progress progress = [self](qint64 received, qint64 total) {
        if (!self) return;
        self->m_received = received;
        self->m_total = total;
        self->render();
    };
    std::optional<QString> path;
    QString failure;
    try {
        // Making the call inside the try also catches an exception thrown before the first
        // suspension.
        auto downloading = service->downloadInstaller(release, std::move(progress));
        path = co_await std::move(downloading);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!self) co_return;
    if (path) {
        m_installerPath = std::move(path);
        // Pairs the path with the exact result it was downloaded for; startInstaller receives both
        // together.
        m_downloadedFor = release;
        m_statusMessage = QStringLiteral("ดาวน์โหลดและตรวจสอบ SHA-256 สำเร็จ");
    } else {
        m_error = failure;
    }
    m_downloading = false;
    render();
}

QCoro::Task<> UpdateCard::installDownloadedUpdate() {
    // Only a successful download sets both fields, and a failed start clears both.
    if (!m_installerPath || !m_downloadedFor) co_return;
    QPointer<UpdateCard> self(this);
    auto service = m_updates;
    QString failure;
    try {
        auto starting = service->startInstaller(*m_downloadedFor, *m_installerPath);
        co_await std::move(starting);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!self) co_return;
    if (!failure.isEmpty()) {
        // Gone or changed: only a new download can be installed.
        m_installerPath.reset();
        m_downloadedFor.reset();
        m_statusMessage.reset();
        m_error = failure;
        render();
        co_return;
    }
    // The installer replaces this program's files; the station makes way for it, closing its
    // window so that cameras and child processes are released in order first.
    QPointer<QWidget> station = window();
    // After the delay only the window pointer is used, since the card itself may already have been
    // destroyed. Without a window, the event loop is asked to exit with status 0.
    co_await QCoro::sleepFor(kInstallerStartDelay);
    if (station)
        station->close();
    else
        QCoreApplication::exit(0);
}

void UpdateCard::render() {
    // m_installButton is the last widget the constructor creates, so while it is missing some of
    // the widgets used below may not exist yet.
    if (!m_installButton) return; // still being built
    const auto colors = AppTheme::of(this).colors();
    const bool hasResult = m_result.has_value();
    m_latestVersion->setVisible(hasResult);
    m_updateStatus->setVisible(hasResult);
    // The release-notes label appears only when the result has notes.
    m_releaseNotes->setVisible(hasResult && !m_result->releaseNotes.isEmpty());
    if (hasResult) {
        m_latestVersion->setText(QStringLiteral("เวอร์ชันล่าสุด: ") + m_result->latestVersion);
        m_releaseNotes->setText(QStringLiteral("รายละเอียด:\n") + formattedReleaseNotes(m_result->releaseNotes));
        const bool newer = UpdateCheckResult::compareVersions(m_result->latestVersion, m_result->currentVersion) > 0;
        const bool dark = AppTheme::of(this).brightness() == ThemeBrightness::dark;
        // A newer version takes the theme's primary colour; otherwise a fixed up-to-date colour is
        // picked by the theme's brightness.
        const QColor color = newer ? colors.primary : (dark ? kUpToDateDark : kUpToDateLight);
        m_updateStatus->setText(newer ? QStringLiteral("พบโปรแกรมเวอร์ชันใหม่") : QStringLiteral("เป็นเวอร์ชันล่าสุด"));
        m_updateStatus->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    }
    m_errorText->setVisible(m_error.has_value());
    m_errorText->setText(m_error.value_or(QString()));

    m_checkButton->setEnabled(!m_checking);
    // Downloading is offered only for a newer version that names a download URL; during a download
    // the button stays visible but disabled.
    m_downloadButton->setVisible(hasResult && m_result->hasUpdate() && !m_result->downloadUrl.isEmpty());
    m_downloadButton->setEnabled(!m_downloading);

    // After a download the bar and label stay only while a status message exists, showing a full
    // bar beside it.
    const bool showProgress = m_downloading || m_statusMessage.has_value();
    m_progressBar->setVisible(showProgress);
    m_progressLabel->setVisible(showProgress);
    if (m_downloading && m_total > 0) {
        m_progressBar->setRange(0, 1000);
        // Progress in tenths of a percent: 3 MB of 4 MB gives 750. The clamp holds the bar at 1000
        // if more arrives than announced.
        m_progressBar->setValue(static_cast<int>(std::clamp(m_received * 1000 / m_total, qint64{0}, qint64{1000})));
    } else if (m_downloading) {
        m_progressBar->setRange(0, 0); // no length announced: a bar without a value
    } else {
        m_progressBar->setRange(0, 1);
        m_progressBar->setValue(1);
    }
    m_progressLabel->setText(downloadProgressLabel(m_downloading, m_received, m_total, m_statusMessage.value_or(QString())));
    // The install button follows the stored path alone.
    m_installButton->setVisible(m_installerPath.has_value());

    // One timer drives both spinners and runs while either operation is in progress.
    if (m_checking || m_downloading) {
        if (!m_busyAnimation.isActive()) m_busyAnimation.start();
    } else {
        m_busyAnimation.stop();
    }
    refreshIcons();
}

// The bar's track and chunk take the theme's divider and primary colours, so this must run again
// whenever the theme changes.
void UpdateCard::applyLocalStyles() {
    const auto colors = AppTheme::of(this).colors();
    m_progressBar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                                                "QProgressBar::chunk { background: %2; border-radius: 3px; }")
                                     .arg(colors.divider.name(), colors.primary.name()));
}

void UpdateCard::refreshIcons() {
    const auto colors = AppTheme::of(this).colors();
    // A busy button shows the current spinner frame in the disabled-text colour in place of its
    // icon.
    m_checkButton->setIcon(iconTextButtonIcon(m_checking ? ProgressSpinner::frame(m_busyAngle, colors.disabledText, buttonIconSize)
                                                 : iconPixmap(QStringLiteral("update"), colors.onPrimary, buttonIconSize)));
    m_downloadButton->setIcon(iconTextButtonIcon(m_downloading ? ProgressSpinner::frame(m_busyAngle, colors.disabledText, buttonIconSize)
                                                       : iconPixmap(QStringLiteral("download"), colors.primary, buttonIconSize)));
    m_installButton->setIcon(iconTextButtonIcon(iconPixmap(QStringLiteral("install_desktop"), colors.onPrimary, buttonIconSize)));
}

void UpdateCard::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    // Built before it joined the themed window; take the window's theme now.
    applyLocalStyles();
    render();
}

void UpdateCard::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    // A new theme arrives as a new palette; icons and the status colour follow it.
    if (event->type() == QEvent::PaletteChange) applyLocalStyles();
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) render();
}

} // namespace corvanta
