#include "ui/theme/app_theme.h"
#include "app/startup/corvanta_bootstrap.h"
#include "app/startup/evidence_command.h"
#include "core/platform/platform_info.h"

#include <QApplication>
#include <QCoroTask>

#include <cstdio>
#include <cstring>

namespace {

// `corvanta --verify [clip or folder ...]`: no window, the report on standard output.
int verify(int argc, char* argv[]) {
    corvanta::PlatformInfo::attachToParentConsole();
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvanta"));
    QStringList paths = QCoreApplication::arguments().mid(1);
    paths.removeAll(QStringLiteral("--verify"));
    auto print = [](const QString& line) {
        std::fputs(line.toLocal8Bit().append('\n').constData(), stdout);
        std::fflush(stdout);
    };
    QCoro::connect(corvanta::runEvidenceCommand(paths, corvanta::AppFolders::standard(), print), &application,
                   [](int exitCode) { QCoreApplication::exit(exitCode); });
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--verify") == 0) return verify(argc, argv);
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("corvanta"));
    QApplication::setApplicationDisplayName(QStringLiteral("Corvanta"));
    QApplication::setApplicationVersion(QStringLiteral(CORVANTA_VERSION));

    // Latin and Thai families named explicitly, so Thai never depends on the system's fallback.
    QApplication::setFont(corvanta::AppTheme::font());

    corvanta::CorvantaBootstrap window;
    window.show();
    return QApplication::exec();
}
