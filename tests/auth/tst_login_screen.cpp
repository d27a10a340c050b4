/*
 * Drives the login screen widget against the controller and repository from an AccountFixture
 * container, inside a themed host window. Tests type into the fields, press keys or call submit,
 * then use QTRY to wait for the asynchronous sign-in to reach the controller state and the
 * screen's accessors. HeldUserRepository wraps the fixture's repository and stalls list reads, so
 * the busy state can be seen before a sign-in completes. A manual clock drives the countdown shown
 * after repeated failures. The last test grabs the rendered window in both themes and checks the
 * card position and the colours at chosen pixels.
 */
#include "ui/theme/app_theme.h"
#include "features/auth/presentation/login_screen.h"
#include "app/wiring/auth_providers.h"
#include "app/wiring/core_providers.h"
#include "core/async/clock.h"
#include "features/auth/domain/auth_controller.h"
#include "features/auth/domain/user_repository.h"
#include "support/account_fixture.h"
#include "support/manual_clock.h"

#include <QAction>
#include <QApplication>
#include <QCoroTimer>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace corvanta;
using namespace std::chrono_literals;
using test::AccountFixture;

namespace {

// The window the screen lives in, in a theme, at the size of a packing-desk monitor.
struct Window {
    explicit Window(ServiceContainer& container, const AppTheme& theme = AppTheme::light()) {
        // The host gets the theme, and a layout with no margins so the screen fills it.
        theme.applyTo(&host);
        auto* layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        // The controller, repository and clock come from the same container, so an override set on
        // that container reaches both the screen and the controller.
        screen = new LoginScreen(container.read(authControllerProvider), container.read(userRepositoryProvider),
                                 container.read(clockProvider), &host);
        layout->addWidget(screen);
        host.resize(1280, 800);
        // The host is shown at a fixed size; the keyboard test expects a successful sign-in to
        // maximise it.
        host.show();
        // Activates the window so the focus checks see keyboard focus inside the screen.
        QApplication::setActiveWindow(&host);
    }
    QWidget host;
    LoginScreen* screen = nullptr;
};

// Holds every list read until released, so a running sign-in can be watched.
class HeldUserRepository final : public UserRepository {
public:
    explicit HeldUserRepository(std::shared_ptr<UserRepository> inner) : m_inner(std::move(inner)) {}
    QCoro::Task<> initialize() override { return m_inner->initialize(); }
    // Only list reads are held; every other call goes straight to the wrapped repository.
    QCoro::Task<QList<UserAccount>> loadUsers() override {
        ++loads;
        while (!released) co_await QCoro::sleepFor(5ms);
        co_return co_await m_inner->loadUsers();
    }
    QCoro::Task<> saveUsers(QList<UserAccount> users) override { return m_inner->saveUsers(std::move(users)); }
    QCoro::Task<UserAccount> createUser(AppPermissionSet permissions) override { return m_inner->createUser(permissions); }
    QCoro::Task<bool> replacePasswordHash(QString username, QString currentHash, PasswordHash next) override {
        return m_inner->replacePasswordHash(std::move(username), std::move(currentHash), std::move(next));
    }
    QCoro::Task<std::optional<QString>> pendingPasswordFile() const override { return m_inner->pendingPasswordFile(); }

    int loads = 0;
    bool released = false;

private:
    std::shared_ptr<UserRepository> m_inner;
};

// Grabbed images are in device pixels, so the logical point is scaled by the image's ratio to hit
// the same spot on high-density screens.
QColor pixelAt(const QImage& image, QPoint point) { return image.pixelColor(point * image.devicePixelRatio()); }

} // namespace

class TestLoginScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // As the program does at start.
    void initTestCase() { QApplication::setFont(AppTheme::font()); }

    void keyboardSignInMaximisesTheWindow() {
        AccountFixture f;
        f.store({AccountFixture::account(QStringLiteral("admin"), QStringLiteral("desk-1 pw"))});
        Window w(*f.container);
        QVERIFY(QTest::qWaitForWindowActive(&w.host));
        // Once the window is active, focus lands in the name field without any click.
        QTRY_COMPARE(QApplication::focusWidget(), w.screen->usernameField());

        // A leading space and a capital letter; the sign-in trims and folds case, so this finds
        // "admin".
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" Admin"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w.screen->passwordField());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("desk-1 pw"));
        // Nine typed characters, the space included, show as nine U+2022 bullets.
        QCOMPARE(w.screen->passwordField()->displayText(), QString(9, QChar(0x2022)));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

        auto& auth = f.container->read(authControllerProvider);
        QTRY_VERIFY(auth.state().currentUser.has_value());
        QCOMPARE(auth.state().currentUser->username, QStringLiteral("admin"));
        // A successful sign-in maximises the host window.
        QTRY_VERIFY(w.host.isMaximized());
        QVERIFY(!w.screen->isBusy());
    }

    void wrongPasswordShowsTheMessage() {
        AccountFixture f;
        f.store({AccountFixture::account(QStringLiteral("admin"), QStringLiteral("right"))});
        Window w(*f.container);
        QCOMPARE(w.screen->errorText(), QString());
        w.screen->usernameField()->setText(QStringLiteral("admin"));
        w.screen->passwordField()->setText(QStringLiteral("wrong"));
        // Keypad Enter submits as well as Return.
        QTest::keyClick(w.screen->passwordField(), Qt::Key_Enter);
        QTRY_COMPARE(w.screen->errorText(), QStringLiteral("ชื่อผู้ใช้หรือรหัสผ่านไม่ถูกต้อง"));
        // A failure leaves the window size alone and keeps the button usable.
        QVERIFY(!w.host.isMaximized());
        QVERIFY(w.screen->signInButton()->isEnabled());
    }

    // A blank field is named as missing; it is no attempt (the store is not even asked) and the
    // focus goes where the operator has to type.
    void blankFieldsAreNamedNotCounted_data() {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("focusOnName");
        QTest::newRow("no password") << "admin" << "" << "กรุณากรอกรหัสผ่าน" << false;
        // A name of only spaces counts as blank after trimming.
        QTest::newRow("no name") << "  " << "right" << "กรุณากรอกชื่อผู้ใช้" << true;
    }
    void blankFieldsAreNamedNotCounted() {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(bool, focusOnName);
        AccountFixture f;
        f.store({AccountFixture::account(QStringLiteral("admin"), QStringLiteral("right"))});
        Window w(*f.container);
        QVERIFY(QTest::qWaitForWindowActive(&w.host));
        w.screen->usernameField()->setText(username);
        w.screen->passwordField()->setText(password);
        QTest::keyClick(w.screen->passwordField(), Qt::Key_Return);
        QCOMPARE(w.screen->errorText(), message);
        QTRY_COMPARE(QApplication::focusWidget(),
                     focusOnName ? static_cast<QWidget*>(w.screen->usernameField()) : w.screen->passwordField());
        // Gives any stray asynchronous attempt time to land before the controller state is
        // checked.
        QTest::qWait(100);
        const auto& state = f.container->read(authControllerProvider).state();
        QVERIFY(!state.currentUser.has_value());
        // The controller was never called: no wait and no error were recorded.
        QVERIFY2(!state.retryAt.has_value() && !state.errorMessage.has_value(), "no attempt was made");
    }

    void countdownAfterRepeatedFailures() {
        const QDateTime start(QDate(2026, 3, 2), QTime(9, 0));
        auto clock = std::make_shared<test::ManualClock>(start);
        AccountFixture f({.clock = clock});
        f.store({AccountFixture::account(QStringLiteral("admin"), QStringLiteral("right"))});
        Window w(*f.container);
        // Seeding must finish before the controller is driven.
        QTRY_VERIFY(!w.screen->isShowingProgress());
        auto& auth = f.container->read(authControllerProvider);
        // The controller is called directly; the screen follows its state, so the countdown
        // changes without any input on the screen.
        for (int failure = 1; failure <= 5; ++failure) {
            QCOMPARE(w.screen->countdownText(), QString());
            QVERIFY(!test::runTask(auth.signIn(QStringLiteral("admin"), QStringLiteral("wrong"))));
        }
        // Fifth failure: a 1 s wait.
        QCOMPARE(w.screen->countdownText(), QStringLiteral("กรุณารออีก 1 วินาที แล้วลองใหม่อีกครั้ง"));
        // Up to the 11th failure, each attempt made once its wait is over: then 64 s.
        for (int failure = 6; failure <= 11; ++failure) {
            clock->advanceTo(*auth.state().retryAt);
            // Once the clock reaches retryAt, the countdown text is empty.
            QCOMPARE(w.screen->countdownText(), QString());
            QVERIFY(!test::runTask(auth.signIn(QStringLiteral("admin"), QStringLiteral("wrong"))));
        }
        const QDateTime last = clock->now();
        // The 64 s wait is shown in minutes and seconds.
        QCOMPARE(w.screen->countdownText(), QStringLiteral("กรุณารออีก 1 นาที 4 วินาที แล้วลองใหม่อีกครั้ง"));
        clock->advanceTo(last.addMSecs(4500));
        // With 59.5 s left, the text shows a whole minute, so part seconds round up.
        QCOMPARE(w.screen->countdownText(), QStringLiteral("กรุณารออีก 1 นาที แล้วลองใหม่อีกครั้ง"));
        clock->advanceTo(last.addSecs(5));
        QCOMPARE(w.screen->countdownText(), QStringLiteral("กรุณารออีก 59 วินาที แล้วลองใหม่อีกครั้ง"));
        clock->advanceTo(last.addSecs(64));
        // At the end of the wait the countdown disappears.
        QCOMPARE(w.screen->countdownText(), QString());
    }

    void unreadableListShowsAnErrorNotASpinner() {
        AccountFixture f({.storedUsers = QStringLiteral("not json")});
        Window w(*f.container);
        // The progress indicator ends even though the list cannot be read; the read error only
        // shows on submit.
        QTRY_VERIFY(!w.screen->isShowingProgress());
        w.screen->usernameField()->setText(QStringLiteral("admin"));
        w.screen->passwordField()->setText(QStringLiteral("first-admin-pw"));
        QTest::mouseClick(w.screen->signInButton(), Qt::LeftButton);
        QTRY_VERIFY(w.screen->errorText().startsWith(QStringLiteral("อ่านรายชื่อผู้ใช้ไม่สำเร็จ: ")));
        // After the error the screen is idle again and can be used for another try.
        QVERIFY(!w.screen->isShowingProgress());
        QVERIFY(!w.screen->isBusy());
        QVERIFY(w.screen->signInButton()->isEnabled());
    }

    void progressUntilTheStoreIsReady() {
        AccountFixture f;
        // Slows the seeding write so the progress indicator is still visible right after the
        // window is built.
        f.preferences->setBeforeWriteHook([](const QString&) { QThread::msleep(150); });
        Window w(*f.container);
        QVERIFY(w.screen->isShowingProgress());
        QTRY_VERIFY(!w.screen->isShowingProgress());
        // When the store is ready, focus moves to the name field.
        QTRY_COMPARE(QApplication::focusWidget(), w.screen->usernameField());
    }

    void busyWhileSigningIn() {
        AccountFixture f;
        f.store({AccountFixture::account(QStringLiteral("admin"), QStringLiteral("pw"))});
        auto held = std::make_shared<HeldUserRepository>(f.repository);
        // A separate container in which the held repository replaces the real one; it wraps the
        // fixture's repository, which already has the stored admin.
        ServiceContainer container(ServiceContainer::Overrides{}.set(userRepositoryProvider, std::shared_ptr<UserRepository>(held)));
        Window w(container);
        QTRY_VERIFY(!w.screen->isShowingProgress());
        w.screen->usernameField()->setText(QStringLiteral("admin"));
        w.screen->passwordField()->setText(QStringLiteral("pw"));
        QTest::keyClick(w.screen->passwordField(), Qt::Key_Return);

        // The screen is busy as soon as Return is pressed, while the list read is still held.
        QVERIFY(w.screen->isBusy());
        QVERIFY(!w.screen->signInButton()->isEnabled());
        QTest::keyClick(w.screen->passwordField(), Qt::Key_Return);
        w.screen->submit();
        // Both repeat submits during the hold are ignored. After 30 ms, which covers several 5 ms
        // polls, only one read has started.
        QTest::qWait(30);
        QCOMPARE(held->loads, 1);

        // Releasing lets the held read and the sign-in finish.
        held->released = true;
        QTRY_VERIFY(!w.screen->isBusy());
        QVERIFY(w.screen->signInButton()->isEnabled());
        QVERIFY(container.read(authControllerProvider).state().currentUser.has_value());
    }

    void eyeButtonShowsAndHidesThePassword() {
        AccountFixture f;
        Window w(*f.container);
        QTRY_VERIFY(!w.screen->isShowingProgress());
        auto* field = w.screen->passwordField();
        field->setText(QStringLiteral("abc"));
        // By default the password shows as one bullet per character.
        QCOMPARE(field->displayText(), QStringLiteral("•••"));
        // The hidden-state icon is kept to check that the icon changes and then comes back.
        const auto hiddenIcon = w.screen->passwordVisibilityAction()->icon().pixmap(20).toImage();

        w.screen->passwordVisibilityAction()->trigger();
        QVERIFY(!w.screen->obscuresPassword());
        QCOMPARE(field->displayText(), QStringLiteral("abc"));
        QVERIFY2(w.screen->passwordVisibilityAction()->icon().pixmap(20).toImage() != hiddenIcon,
                 "the eye is crossed out while the password shows");

        w.screen->passwordVisibilityAction()->trigger();
        QVERIFY(w.screen->obscuresPassword());
        QCOMPARE(field->displayText(), QStringLiteral("•••"));
        // A second trigger restores both the bullets and the first icon.
        QCOMPARE(w.screen->passwordVisibilityAction()->icon().pixmap(20).toImage(), hiddenIcon);
    }

    void generatedPasswordFileIsPointedOut() {
        // With no configured password, initialize generates one and writes it to the fixture's
        // password file.
        AccountFixture f({.initialAdminPassword = QString()});
        test::runTask(f.repository->initialize());
        {
            Window w(*f.container);
            // The notice names that file's path. The inner scope destroys this window before the
            // next one is built.
            QTRY_COMPARE(w.screen->passwordNoticeText(), f.passwordFile);
        }
        QVERIFY(QFile::remove(f.passwordFile));
        Window w(*f.container);
        QTRY_VERIFY(!w.screen->isShowingProgress());
        // Lets any asynchronous notice lookup finish, so an empty notice is a real result.
        QTest::qWait(50);
        QCOMPARE(w.screen->passwordNoticeText(), QString());
    }

    // Renders the screen as the operator sees it; PNGs go to $CORVANTA_SCREENSHOT_DIR when set.
    void layoutInBothThemes_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("withMessages");
        QTest::newRow("light") << false << false;
        QTest::newRow("light-messages") << false << true;
        QTest::newRow("dark") << true << false;
        QTest::newRow("dark-messages") << true << true;
    }

    void layoutInBothThemes() {
        QFETCH(bool, dark);
        QFETCH(bool, withMessages);
        const auto theme = dark ? AppTheme::dark() : AppTheme::light();
        // Without a configured password a generated file exists, which brings up the notice; a
        // wrong sign-in below adds the error text.
        AccountFixture f({.initialAdminPassword = withMessages ? QString() : QStringLiteral("pw")});
        test::runTask(f.repository->initialize());
        Window w(*f.container, theme);
        QTRY_VERIFY(!w.screen->isShowingProgress());
        if (withMessages) {
            QTRY_VERIFY(!w.screen->passwordNoticeText().isEmpty());
            w.screen->usernameField()->setText(QStringLiteral("admin"));
            w.screen->passwordField()->setText(QStringLiteral("wrong"));
            w.screen->submit();
            QTRY_VERIFY(!w.screen->errorText().isEmpty());
        }
        // Short pause so pending layout and painting are done before the grab.
        QTest::qWait(20);
        const auto image = w.host.grab().toImage();

        const auto card = w.screen->card()->geometry();
        const auto page = w.screen->card()->parentWidget()->rect();
        // Centring is allowed one pixel of rounding on each axis.
        QVERIFY2(qAbs(card.center().x() - page.center().x()) <= 1, "card centred across");
        QVERIFY2(qAbs(card.center().y() - page.center().y()) <= 1, "card centred top to bottom");
        // At least 20 px must stay free below the card.
        QVERIFY2(card.bottom() < page.bottom() - 20, "the card fits the window");
        // A point near the host's corner, outside the card, shows the page background.
        QCOMPARE(pixelAt(image, {8, 8}), theme.colors().tintedBackground);
        // A point 24 px inside the card's top-left corner shows the card colour.
        QCOMPARE(pixelAt(image, card.topLeft() + QPoint(24, 24)), theme.colors().card);
        // The field's geometry is taken relative to the card, and shifting it by the card's origin
        // gives host coordinates; this holds while the field sits directly in the card and the
        // card's parent starts at the host origin.
        const auto field = w.screen->usernameField()->geometry().translated(card.topLeft());
        // Checked 4 px below the field's top edge, at its horizontal middle.
        QCOMPARE(pixelAt(image, QPoint(field.center().x(), field.top() + 4)), theme.colors().inputFill);

        const auto folder = qEnvironmentVariable("CORVANTA_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            QVERIFY(QDir().mkpath(folder));
            // File names come from the data tag, for example login-dark-messages.png.
            const auto path = QDir(folder).filePath(QStringLiteral("login-%1.png").arg(QLatin1String(QTest::currentDataTag())));
            QVERIFY(image.save(path));
        }
    }
};

// Widgets need a full QApplication, unlike the controller test.
QTEST_MAIN(TestLoginScreen)
#include "tst_login_screen.moc"
