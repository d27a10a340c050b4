/*
 * Builds and tears down a whole-program test station. It writes a configuration file into a
 * throw-away profile and points the program at it through an environment variable, then starts the
 * composition root with a silent logger. It can add and sign in a "packer" account, and it shows
 * the program's root widget inside a window of its own. Teardown hides the window, shuts the
 * container down, then detaches the root from the window. Asynchronous services are driven to
 * completion with runTask.
 */
#include "support/station.h"

#include "app/app_root.h"
#include "core/container/service_container.h"
#include "core/logging/app_logger.h"
#include "features/auth/domain/auth_controller.h"
#include "app/wiring/auth_providers.h"
#include "features/auth/domain/password_hashing.h"
#include "features/auth/domain/user_repository.h"
#include "support/run_task.h"

#include <QApplication>
#include <QFile>
#include <QStackedLayout>
#include <QTest>

namespace corvanta::test {

void writeStationConfig(const TempProfile& profile, const QString& adminPassword, const QString& backend,
                        const QString& extraLines) {
    QFile conf(profile.file("corvanta.conf"));
    if (!conf.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(conf.fileName()));
    // `extraLines` follows the backend line with no section header, so it lands under [camera].
    conf.write(QStringLiteral("[accounts]\ninitial_admin_password = %1\n[camera]\nbackend = %2\n%3")
                   .arg(adminPassword, backend, extraLines)
                   .toUtf8());
    conf.close();
    // The variable is process-wide, so a later station's configuration replaces this one for
    // whatever reads it afterwards.
    qputenv("CORVANTA_CONFIG", profile.file("corvanta.conf").toLocal8Bit());
}

CompositionRoot::Options quietStartOptions(const TempProfile& profile) {
    CompositionRoot::Options options;
    options.folders = profile.folders();
    options.createLogger = [] { return std::make_shared<AppLogger>(AppLogger::Options{false}); };
    return options;
}

// Loads the whole user list, appends the new account with a hash made off the main thread, and
// saves the list back; a name already present is not checked for.
void addStationUser(ServiceContainer& container, const QString& name, const QString& password,
                    AppPermissionSet permissions) {
    auto& users = container.read(userRepositoryProvider);
    auto list = runTask(users.loadUsers());
    const auto stored = runTask(hashPasswordInBackground(password));
    list.append({name, stored.hash, stored.salt, permissions});
    runTask(users.saveUsers(list));
}

Station::Station(StationSetup setup) {
    writeStationConfig(m_profile, QString::fromLatin1(adminPassword), setup.cameraBackend, setup.cameraLines);
    // Start-up must finish here, since container() and app() dereference this result.
    m_result = runTask(CompositionRoot(quietStartOptions(m_profile)).initialize());
    // `prepare` runs before the packer account is added and before any window exists.
    if (setup.prepare) setup.prepare(container());
    if (setup.signInWith)
        addStationUser(container(), QStringLiteral("packer"), QString::fromLatin1(packerPassword), *setup.signInWith);
    // Inside a window of its own, as the program shows it: keys sent to the window when no field
    // has the focus reach the window, not the program's root.
    m_window = std::make_unique<QWidget>();
    // The layout reparents the program's root into the window.
    auto* stack = new QStackedLayout(m_window.get());
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(&app());
    m_window->setWindowTitle(app().windowTitle());
    QObject::connect(&app(), &QWidget::windowTitleChanged, m_window.get(), &QWidget::setWindowTitle);
    m_window->resize(setup.size);
    m_window->show();
    // Makes the window active so that keys sent by typeScan and the tests reach it.
    QApplication::setActiveWindow(m_window.get());
    waitUntil([&] { return auth().state().initialized; });
    if (setup.signInWith && !signIn(QStringLiteral("packer"), QString::fromLatin1(packerPassword)))
        qFatal("station: packer could not sign in");
}

Station::~Station() {
    m_window->hide();
    // Shutdown gets 30 seconds rather than runTask's default 20.
    runTask(container().shutdown(), std::chrono::seconds(30));
    app().setParent(nullptr); // the root is ours, not the window's
}

AuthController& Station::auth() const { return container().read(authControllerProvider); }

void Station::typeScan(const QString& code) const {
    // Keys go to the focused widget, else to the window itself.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get();
    QTest::keyClicks(target, code);
    QTest::keyClick(target, Qt::Key_Return);
}

bool Station::signIn(const QString& name, const QString& password) {
    const bool signedIn = runTask(auth().signIn(name, password));
    // Lets queued events from the sign-in run before the caller inspects the screens.
    QApplication::processEvents();
    return signedIn;
}

} // namespace corvanta::test
