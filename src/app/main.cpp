#include "ui/theme/app_theme.h"
#include "app/startup/corvanta_bootstrap.h"

#include <QApplication>

int main(int argc, char* argv[]) {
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
