#include "core/platform/app_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace corvanta {

namespace {

QString runningProgramFolder() {
    const auto dir = QCoreApplication::applicationDirPath();
    return dir.isEmpty() ? QDir::currentPath() : dir;
}

} // namespace

AppFolders AppFolders::standard() {
    // Per-user folders named after the product, without an organisation level.
    return {
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/corvanta"),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
        QStandardPaths::writableLocation(QStandardPaths::TempLocation),
        runningProgramFolder(),
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/corvanta"),
    };
}

AppFolders AppFolders::under(const QString& root) {
    return {
        root + QStringLiteral("/support"), root + QStringLiteral("/documents"), root + QStringLiteral("/temp"),
        runningProgramFolder(),                   root + QStringLiteral("/config"),
    };
}

} // namespace corvanta
