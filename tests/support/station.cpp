#include "support/station.h"

#include "core/logging/app_logger.h"
#include "features/auth/auth_providers.h"
#include "features/auth/data/shared_preferences_user_repository.h"
#include "features/auth/domain/user_repository.h"
#include "support/run_task.h"

#include <QFile>

namespace corvanta::test {

void writeStationConfig(const TempProfile& profile, const QString& adminPassword, const QString& extraLines) {
    QFile conf(profile.file("corvanta.conf"));
    if (!conf.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(conf.fileName()));
    conf.write(QStringLiteral("[accounts]\ninitial_admin_password = %1\n[camera]\nbackend = simulated\n%2")
                   .arg(adminPassword, extraLines)
                   .toUtf8());
    conf.close();
    qputenv("CORVANTA_CONFIG", profile.file("corvanta.conf").toLocal8Bit());
}

AppBootstrap::Options quietStartOptions(const TempProfile& profile) {
    AppBootstrap::Options options;
    options.folders = profile.folders();
    options.createLogger = [] { return std::make_shared<AppLogger>(AppLogger::Options{false}); };
    return options;
}

void addStationUser(ServiceContainer& container, const QString& name, const QString& password,
                    AppPermissionSet permissions) {
    auto& users = container.read(userRepositoryProvider);
    auto list = runTask(users.loadUsers());
    const auto salt = SharedPreferencesUserRepository::newSalt();
    list.append({name, SharedPreferencesUserRepository::hashOf(password, salt), salt, permissions});
    runTask(users.saveUsers(list));
}

} // namespace corvanta::test
