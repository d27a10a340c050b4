/*
 * Renders the sign-in screen during a lockout wait, once per theme, using an account fixture
 * driven by a manual clock so every wait can be skipped exactly. Each pass hosts a LoginScreen in
 * a themed 1280×800 widget. It then fails the sign-in until the wait grows long, tries again too
 * soon, and grabs the host to a PNG in outDir.
 */
#include "login_wait_shots.h"

#include "ui/theme/app_theme.h"
#include "features/auth/domain/auth_controller.h"
#include "features/auth/presentation/login_screen.h"
#include "support/account_fixture.h"
#include "support/manual_clock.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cstdio>

namespace corvanta::shots {

void loginWaitScreens(const QString& outDir) {
    for (const bool dark : {false, true}) {
        const QDateTime start(QDate(2026, 3, 2), QTime(9, 0));
        auto clock = std::make_shared<test::ManualClock>(start);
        test::AccountFixture f({.clock = clock});
        f.store({test::AccountFixture::account(QStringLiteral("admin"), QStringLiteral("right"))});
        QWidget host;
        (dark ? AppTheme::dark() : AppTheme::light()).applyTo(&host);
        auto* layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* screen = new LoginScreen(f.container->read(authControllerProvider), *f.repository, *clock, &host);
        layout->addWidget(screen);
        host.resize(1280, 800);
        host.show();
        auto& auth = f.readyAuth();
        // Eleven failures, each once its wait was over: the next try waits 64 s. Then one more
        // try at once, refused.
        for (int failure = 1; failure <= 11; ++failure) {
            // The first try has no retryAt. Each later try is moved to the end of its wait, so
            // every failure counts as a fresh attempt.
            if (auth.state().retryAt) clock->advanceTo(*auth.state().retryAt);
            (void)test::runTask(auth.signIn(QStringLiteral("admin"), QStringLiteral("wrong")));
        }
        clock->advanceTo(clock->now().addSecs(3));
        (void)test::runTask(auth.signIn(QStringLiteral("admin"), QStringLiteral("right")));
        screen->usernameField()->setText(QStringLiteral("admin"));
        QApplication::processEvents();
        const auto path = QDir(outDir).filePath(dark ? QStringLiteral("login_wait_dark.png") : QStringLiteral("login_wait_light.png"));
        // A failed write only prints an error to stderr; the path is printed either way.
        if (!host.grab().save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::printf("%s\n", qPrintable(path));
    }
}

} // namespace corvanta::shots
