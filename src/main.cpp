#include "core/bootstrap/corvanta_bootstrap.h"

#include <QApplication>
#include <QFont>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("corvanta"));
    QApplication::setApplicationDisplayName(QStringLiteral("Corvanta"));
    QApplication::setApplicationVersion(QStringLiteral(CORVANTA_VERSION));

    // A family with Thai coverage is named explicitly; Latin comes first from the system's sans.
    QFont font(QStringLiteral("Sans Serif"), 10);
    font.setFamilies({QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans"), QStringLiteral("Loma")});
    QApplication::setFont(font);

    corvanta::CorvantaBootstrap window;
    window.show();
    return QApplication::exec();
}
