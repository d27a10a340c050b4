// corvanta_shots OUTDIR — renders the program's screens offscreen to PNG files for review.
#include "core/bootstrap/corvanta_bootstrap.h"
#include "core/logging/app_logger.h"
#include "support/run_task.h"
#include "support/temp_profile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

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

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("CORVANTA_CONFIG", "");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QFont font(QStringLiteral("Sans Serif"), 10);
    font.setFamilies({QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans"), QStringLiteral("Loma")});
    QApplication::setFont(font);
    g_outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("shots");
    QDir().mkpath(g_outDir);
    startupFaces();
    return 0;
}
