/*
 * The sign-in page, which mirrors AuthController's state. render shows a spinner face until the
 * state is initialized and the card face after that, and displays the state's error message and
 * retry countdown. submit rejects blank fields locally, then signIn awaits the controller while
 * setBusy disables the button and animates a spinner in its icon. The first time the card appears,
 * checkPasswordNotice asks the repository whether the generated initial password file still exists
 * and shows its path if it does. Icons are redrawn in the theme's colours whenever the style,
 * palette or parent changes.
 */
#include "features/auth/presentation/login_screen.h"

#include "ui/widgets/accessible_name.h"

#include "ui/theme/app_theme.h"
#include "ui/theme/icons.h"
#include "ui/widgets/progress_spinner.h"
#include "core/async/fire_and_forget.h"
#include "core/platform/desktop_shell.h"
#include "features/auth/domain/auth_controller.h"
#include "features/auth/domain/user_repository.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace corvanta {

namespace {

constexpr int kCardWidth = 440;
constexpr int kCardPadding = 40;
constexpr int kFieldIconSize = 20;
constexpr int kButtonIconSize = 20;
// The style puts icon and text of a button almost together; the icon carries its own gap.
constexpr int kButtonIconGap = 8;

// The padded icon is kButtonIconGap wider than the glyph, which is why the button's icon size is
// widened by the same amount.
QIcon buttonIcon(const QPixmap& glyph) { return paddedButtonIcon(glyph, kButtonIconGap); }

// A null role leaves the label without a theme role.
QLabel* makeLabel(const QString& text, const char* role, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    if (role) AppTheme::setRole(label, role);
    return label;
}

} // namespace

LoginScreen::LoginScreen(AuthController& auth, UserRepository& users, Clock& clock, QWidget* parent)
    : QWidget(parent), m_auth(auth), m_users(users), m_clock(clock) {
    setObjectName(QStringLiteral("LoginScreen"));
    m_stack = new QStackedLayout(this);
    m_progressFace = buildProgressFace();
    // Added first, so it is the stack's current face until render picks one.
    m_stack->addWidget(m_progressFace);

    m_readyFace = new QWidget(this);
    AppTheme::setRole(m_readyFace, "tintedPage");
    auto* outer = new QVBoxLayout(m_readyFace);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch(1);
    m_card = buildCard();
    outer->addWidget(m_card, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    m_stack->addWidget(m_readyFace);

    // 40 ms ticks at 12 degrees each complete a turn in 30 ticks, 1.2 s. The modulo keeps the
    // angle between 0 and 348.
    m_busyAnimation.setInterval(40);
    connect(&m_busyAnimation, &QTimer::timeout, this, [this] {
        m_busyAngle = (m_busyAngle + 12) % 360;
        m_signIn->setIcon(
            buttonIcon(ProgressSpinner::frame(m_busyAngle, AppTheme::of(this).colors().disabledText, kButtonIconSize)));
    });

    // render runs again on every state change of the controller, so the face, the error and the
    // countdown follow it.
    connect(&m_auth, &ControllerBase::changed, this, &LoginScreen::render);
    // The field actions were created with empty icons; this fills them before the first paint.
    refreshIcons();
    render();
}

QWidget* LoginScreen::buildProgressFace() {
    auto* face = new QWidget(this);
    AppTheme::setRole(face, "page");
    auto* layout = new QVBoxLayout(face);
    layout->addStretch(1);
    layout->addWidget(new ProgressSpinner(48, face), 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return face;
}

QWidget* LoginScreen::buildCard() {
    auto* card = new QFrame(m_readyFace);
    AppTheme::setRole(card, "card");
    card->setFixedWidth(kCardWidth);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    column->setSpacing(0);

    m_icon = new QLabel(card);
    m_icon->setAlignment(Qt::AlignCenter);
    column->addWidget(m_icon);
    column->addSpacing(12);

    auto* title = makeLabel(QStringLiteral("Corvanta"), "headline", card);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    column->addSpacing(6);
    auto* subtitle = makeLabel(QStringLiteral("เข้าสู่ระบบเพื่อใช้งานสถานีบันทึกวิดีโอ"), "subtitle", card);
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setWordWrap(true);
    column->addWidget(subtitle);
    column->addSpacing(28);

    auto* usernameLabel = makeLabel(QStringLiteral("ชื่อผู้ใช้"), "fieldLabel", card);
    column->addWidget(usernameLabel);
    column->addSpacing(6);
    m_username = new QLineEdit(card);
    m_username->setObjectName(QStringLiteral("usernameField"));
    setAccessibleNameIfSupported(m_username, usernameLabel->text());
    // Placeholder action with no icon yet; refreshIcons sets and later re-tints it.
    m_usernameIcon = m_username->addAction(QIcon(), QLineEdit::LeadingPosition);
    usernameLabel->setBuddy(m_username);
    column->addWidget(m_username);
    column->addSpacing(16);

    auto* passwordLabel = makeLabel(QStringLiteral("รหัสผ่าน"), "fieldLabel", card);
    column->addWidget(passwordLabel);
    column->addSpacing(6);
    m_password = new QLineEdit(card);
    m_password->setObjectName(QStringLiteral("passwordField"));
    setAccessibleNameIfSupported(m_password, passwordLabel->text());
    m_password->setEchoMode(QLineEdit::Password);
    m_passwordIcon = m_password->addAction(QIcon(), QLineEdit::LeadingPosition);
    m_visibility = m_password->addAction(QIcon(), QLineEdit::TrailingPosition);
    passwordLabel->setBuddy(m_password);
    column->addWidget(m_password);

    m_error = makeLabel(QString(), "error", card);
    m_error->setObjectName(QStringLiteral("signInError"));
    m_error->setWordWrap(true);
    m_error->setContentsMargins(4, 10, 4, 0);
    m_error->hide();
    column->addWidget(m_error);
    m_countdown = makeLabel(QString(), "error", card);
    m_countdown->setObjectName(QStringLiteral("signInCountdown"));
    m_countdown->setWordWrap(true);
    m_countdown->setContentsMargins(4, 4, 4, 0);
    m_countdown->hide();
    column->addWidget(m_countdown);
    column->addSpacing(24);

    m_signIn = new QPushButton(QStringLiteral("เข้าสู่ระบบ"), card);
    AppTheme::setVariant(m_signIn, "filled");
    // 28 × 20, so the glyph plus its built-in 8-pixel gap fits without being scaled down.
    m_signIn->setIconSize(QSize(kButtonIconSize + kButtonIconGap, kButtonIconSize));
    m_signIn->setCursor(Qt::PointingHandCursor);
    column->addWidget(m_signIn);

    // Shown only while the generated password's file exists; its box carries the gap above it.
    m_noticeBox = new QWidget(card);
    auto* noticeBoxLayout = new QVBoxLayout(m_noticeBox);
    noticeBoxLayout->setContentsMargins(0, 20, 0, 0);
    m_notice = new QFrame(m_noticeBox);
    AppTheme::setRole(m_notice, "notice");
    noticeBoxLayout->addWidget(m_notice);
    auto* noticeRow = new QHBoxLayout(m_notice);
    noticeRow->setContentsMargins(14, 12, 14, 12);
    noticeRow->setSpacing(12);
    m_noticeIcon = new QLabel(m_notice);
    noticeRow->addWidget(m_noticeIcon, 0, Qt::AlignTop);
    auto* noticeText = new QVBoxLayout();
    noticeText->setSpacing(4);
    // Wrapped labels get their height right only with a known width.
    const int noticeTextWidth = kCardWidth - 2 * kCardPadding - 2 * 14 - 22 - 12;
    auto* noticeTitle = new QLabel(QStringLiteral("รหัสผ่านเริ่มต้นของบัญชี admin อยู่ในไฟล์"), m_notice);
    noticeTitle->setFixedWidth(noticeTextWidth);
    AppTheme::setRole(noticeTitle, "strong");
    noticeTitle->setWordWrap(true);
    noticeText->addWidget(noticeTitle);
    m_noticePath = new QLabel(m_notice);
    m_noticePath->setObjectName(QStringLiteral("passwordFilePath"));
    m_noticePath->setWordWrap(true);
    m_noticePath->setFixedWidth(noticeTextWidth);
    // The path can be selected with the mouse and copied, but not edited.
    m_noticePath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    noticeText->addWidget(m_noticePath);
    auto* noticeHint = new QLabel(QStringLiteral("เปลี่ยนรหัสผ่านแล้วลบไฟล์นี้ทิ้ง"), m_notice);
    noticeHint->setWordWrap(true);
    noticeHint->setFixedWidth(noticeTextWidth);
    noticeText->addWidget(noticeHint);
    noticeRow->addLayout(noticeText, 1);
    m_noticeBox->hide();
    column->addWidget(m_noticeBox);

    // With TabFocusReason, QLineEdit selects any text already there, so typing replaces an earlier
    // password.
    connect(m_username, &QLineEdit::returnPressed, m_password, [this] { m_password->setFocus(Qt::TabFocusReason); });
    connect(m_password, &QLineEdit::returnPressed, this, &LoginScreen::submit);
    connect(m_signIn, &QPushButton::clicked, this, &LoginScreen::submit);
    connect(m_visibility, &QAction::triggered, this, &LoginScreen::togglePasswordVisibility);
    return card;
}

bool LoginScreen::isShowingProgress() const { return m_stack->currentWidget() == m_progressFace; }

// isHidden reflects only an explicit hide, so the text is reported even while the screen itself is
// not shown.
QString LoginScreen::errorText() const { return m_error->isHidden() ? QString() : m_error->text(); }

QString LoginScreen::countdownText() const { return m_countdown->isHidden() ? QString() : m_countdown->text(); }

QString LoginScreen::passwordNoticeText() const { return m_noticeBox->isHidden() ? QString() : m_noticePath->text(); }

void LoginScreen::render() {
    const auto& state = m_auth.state();
    // Until initialized, nothing on the card is updated, and the first-ready work below waits as
    // well.
    if (!state.initialized) {
        m_stack->setCurrentWidget(m_progressFace);
        return;
    }
    m_stack->setCurrentWidget(m_readyFace);
    // A blank-field message set by submit is replaced here by the state's message, or hidden, on
    // the next change.
    m_error->setText(state.errorMessage.value_or(QString()));
    m_error->setVisible(state.errorMessage.has_value());
    updateCountdown();
    // Focus and the notice check happen once, on the first ready render, not on every later
    // change.
    if (!m_wasReady) {
        m_wasReady = true;
        m_username->setFocus(Qt::OtherFocusReason);
        fireAndForget(checkPasswordNotice());
    }
}

void LoginScreen::updateCountdown() {
    // Dropping the old timer first ensures each call leaves at most one pending tick.
    m_countdownTick.reset();
    const auto& retryAt = m_auth.state().retryAt;
    // No retryAt gives 0, and a time already past gives a negative value; both hide the countdown.
    const qint64 leftMs = retryAt ? m_clock.now().msecsTo(*retryAt) : 0;
    if (leftMs <= 0) {
        m_countdown->hide();
        return;
    }
    // Rounds up, so 1 ms left shows 1 second. 61 001 ms gives 62 s, shown as 1 minute 2 seconds;
    // 120 000 ms gives exactly 2 minutes.
    const qint64 seconds = (leftMs + 999) / 1000;
    const QString left = seconds < 60 ? QStringLiteral("%1 วินาที").arg(seconds)
                         : seconds % 60 == 0
                             ? QStringLiteral("%1 นาที").arg(seconds / 60)
                             : QStringLiteral("%1 นาที %2 วินาที").arg(seconds / 60).arg(seconds % 60);
    m_countdown->setText(QStringLiteral("กรุณารออีก %1 แล้วลองใหม่อีกครั้ง").arg(left));
    m_countdown->show();
    // Next when the shown number changes.
    const qint64 untilNext = leftMs - (seconds - 1) * 1000;
    m_countdownTick = m_clock.startTimer(std::chrono::milliseconds(untilNext), [this] { updateCountdown(); });
}

void LoginScreen::submit() {
    if (m_busy) return;
    // A blank field is a missed field, not a wrong password: said as such, and no attempt is spent.
    const bool noName = m_username->text().trimmed().isEmpty();
    if (noName || m_password->text().isEmpty()) {
        m_error->setText(noName ? QStringLiteral("กรุณากรอกชื่อผู้ใช้") : QStringLiteral("กรุณากรอกรหัสผ่าน"));
        m_error->show();
        (noName ? m_username : m_password)->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Returns at once; the attempt continues asynchronously.
    fireAndForget(signIn());
}

QCoro::Task<> LoginScreen::signIn() {
    QPointer<LoginScreen> self(this);
    // A successful sign-in makes the navigation anew, which may delete this screen.
    QPointer<QWidget> window(this->window());
    setBusy(true);
    const bool signedIn = co_await m_auth.signIn(m_username->text(), m_password->text());
    if (signedIn) DesktopShell{}.maximizeForegroundWindow(window.data());
    // Only a surviving screen resets its busy state; after a navigation rebuild, its members may
    // be gone.
    if (self) setBusy(false);
}

QCoro::Task<> LoginScreen::checkPasswordNotice() {
    QPointer<LoginScreen> self(this);
    std::optional<QString> file;
    try {
        // Any exception from the repository is swallowed, and the notice simply stays hidden.
        file = co_await m_users.pendingPasswordFile();
    } catch (...) {
        co_return; // only a hint; sign-in works without it
    }
    // Checks both that the screen survived the await and that a file is still pending.
    if (!self || !file) co_return;
    m_noticePath->setText(*file);
    // The tooltip repeats the path, in case it is long enough to wrap awkwardly in the fixed-width
    // label.
    m_noticePath->setToolTip(*file);
    m_noticeBox->show();
}

void LoginScreen::setBusy(bool busy) {
    m_busy = busy;
    m_signIn->setEnabled(!busy);
    if (busy) {
        m_busyAngle = 0;
        m_busyAnimation.start();
        // Draws the first spinner frame at once, instead of leaving the old icon until the first
        // 40 ms tick.
        m_signIn->setIcon(
            buttonIcon(ProgressSpinner::frame(m_busyAngle, AppTheme::of(this).colors().disabledText, kButtonIconSize)));
    } else {
        m_busyAnimation.stop();
        // m_busy is already false at this point, so refreshIcons restores the sign-in glyph.
        refreshIcons();
    }
}

void LoginScreen::togglePasswordVisibility() {
    // The echo mode and the eye icon both follow this flag, so the icon is refreshed with each
    // toggle.
    m_obscurePassword = !m_obscurePassword;
    m_password->setEchoMode(m_obscurePassword ? QLineEdit::Password : QLineEdit::Normal);
    refreshIcons();
}

void LoginScreen::refreshIcons() {
    const auto colors = AppTheme::of(this).colors();
    m_icon->setPixmap(iconPixmap(QStringLiteral("inventory"), colors.primary, 56));
    m_usernameIcon->setIcon(themedIcon(QStringLiteral("person"), colors.mutedText, kFieldIconSize));
    m_passwordIcon->setIcon(themedIcon(QStringLiteral("lock"), colors.mutedText, kFieldIconSize));
    // Open eye while the characters are hidden, crossed-out eye while they are shown.
    m_visibility->setIcon(themedIcon(m_obscurePassword ? QStringLiteral("visibility") : QStringLiteral("visibility_off"),
                                     colors.mutedText, kFieldIconSize));
    m_visibility->setToolTip(m_obscurePassword ? QStringLiteral("แสดงรหัสผ่าน") : QStringLiteral("ซ่อนรหัสผ่าน"));
    // Skipped while busy, so a theme change does not overwrite the running spinner frame.
    if (!m_busy) m_signIn->setIcon(buttonIcon(iconPixmap(QStringLiteral("login"), colors.onPrimary, kButtonIconSize)));
    m_noticeIcon->setPixmap(iconPixmap(QStringLiteral("info"), colors.onPrimaryContainer, 22));
}

bool LoginScreen::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
    case QEvent::ParentChange:
        // The theme is applied by an ancestor; icons are tinted in its colours.
        refreshIcons();
        break;
    default: break;
    }
    // Icons are refreshed before the base handler runs, and the event is still passed on in every
    // case.
    return QWidget::event(event);
}

} // namespace corvanta
