// corvanta_shots OUTDIR — renders the program's screens offscreen to PNG files for review.
#include "app/theme/app_theme.h"
#include "core/bootstrap/corvanta_bootstrap.h"
#include "core/logging/app_logger.h"
#include "features/auth/login_screen.h"
#include "support/account_fixture.h"
#include "support/run_task.h"
#include "support/temp_profile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <cstdio>

using namespace corvanta;

namespace {

QString g_outDir;

void save(QWidget& widget, const QString& name) {
    const auto path = QDir(g_outDir).filePath(name + QStringLiteral(".png"));
    if (!widget.grab().save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    std::printf("%s\n", qPrintable(path));
}

AppBootstrap::Options quietOptions(const test::TempProfile& profile) {
    AppBootstrap::Options options;
    options.folders = profile.folders();
    options.createLogger = [] { return std::make_shared<AppLogger>(AppLogger::Options{false}); };
    return options;
}

void startupFaces() {
    test::TempProfile profile;
    // A damaged database file makes the start-up fail, which shows the error panel.
    const auto dbPath = profile.folders().applicationSupport + QStringLiteral("/velmora/database/velmora.db");
    QDir().mkpath(QFileInfo(dbPath).absolutePath());
    QFile junk(dbPath);
    if (junk.open(QIODevice::WriteOnly)) junk.write(QByteArray("damaged ").repeated(512));
    junk.close();
    CorvantaBootstrap view(quietOptions(profile));
    view.resize(1280, 800);
    view.show();
    save(view, QStringLiteral("startup_running"));
    test::waitUntil([&] { return view.face() == CorvantaBootstrap::Face::failed; });
    save(view, QStringLiteral("startup_failed"));
}

void loginScreens() {
    for (const auto& theme : {AppTheme::light(), AppTheme::dark()}) {
        // No configured password: the screen points at the generated password's file.
        test::AccountFixture accounts({.initialAdminPassword = QString()});
        test::runTask(accounts.repository->initialize());
        QWidget window;
        theme.applyTo(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* screen = new LoginScreen(*accounts.container, &window);
        layout->addWidget(screen);
        window.resize(1280, 800);
        window.show();
        test::waitUntil([&] { return !screen->passwordNoticeText().isEmpty(); });
        const auto name = theme.brightness() == ThemeBrightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        save(window, QStringLiteral("login_") + name);
    }
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("CORVANTA_CONFIG", "");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QApplication::setFont(AppTheme::font());
    g_outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("shots");
    QDir().mkpath(g_outDir);
    startupFaces();
    loginScreens();
    return 0;
}
