/*
 * Tests ServiceContainer. Start-up entries with no override throw UnimplementedError with their
 * own message, and overrides and lazily made entries are built once and returned by reference.
 * invalidate drops an entry, runs its disposal action, signals observers and lets the next read
 * rebuild it, while shutdown runs disposal actions newest first. Two test providers write
 * "dispose" and "destroy" events into a list reached through a global pointer, so the order can be
 * read back.
 */
#include "core/errors/app_error.h"
#include "app/wiring/core_providers.h"
#include "app/wiring/settings_providers.h"
#include "core/logging/app_logger.h"
#include "features/settings/domain/app_settings.h"
#include "support/run_task.h"

#include <QTest>

using namespace corvanta;

namespace {

// While null, services record nothing; each test points it at a local vector and resets it to null
// before that vector goes out of scope.
std::vector<QString>* g_events = nullptr; // the disposal order the test reads

// Records its destruction, which shows when the container dropped its last reference.
struct Service {
    explicit Service(QString name) : name(std::move(name)) {}
    ~Service() {
        if (g_events) g_events->push_back(QStringLiteral("destroy ") + name);
    }
    QString name;
};

// Declared ahead so each factory can name its own provider when registering its disposal action,
// and secondProvider can read firstProvider.
extern const Provider<Service> firstProvider;
extern const Provider<Service> secondProvider;

// Registers the disposal action under the provider before building the service; the action
// captures the name by value because it runs later, during invalidate or shutdown.
std::shared_ptr<Service> makeService(ServiceContainer& c, const Provider<Service>& self, QString name) {
    c.onDispose(self, [name]() -> QCoro::Task<> {
        if (g_events) g_events->push_back(QStringLiteral("dispose ") + name);
        co_return;
    });
    return std::make_shared<Service>(name);
}

const Provider<Service> firstProvider{"first", [](ServiceContainer& c) {
                                          return makeService(c, firstProvider, QStringLiteral("first"));
                                      }};
const Provider<Service> secondProvider{"second", [](ServiceContainer& c) {
                                           (void)c.read(firstProvider); // built from the first
                                           return makeService(c, secondProvider, QStringLiteral("second"));
                                       }};

} // namespace

class TestServiceContainer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void unsetStartUpEntriesFailWithTheirMessage_data() {
        QTest::addColumn<QString>("message");
        QTest::newRow("settings") << "Initial settings must be injected during bootstrap.";
        QTest::newRow("logger") << "AppLogger provider must be overridden during bootstrap.";
        QTest::newRow("database") << "AppDatabase provider must be overridden during bootstrap.";
    }
    // The message prefix selects which provider is read: "Initial" the settings, "AppLogger" the
    // logger, anything else the database.
    void unsetStartUpEntriesFailWithTheirMessage() {
        QFETCH(QString, message);
        ServiceContainer container;
        try {
            if (message.startsWith("Initial")) (void)container.read(initialSettingsProvider);
            else if (message.startsWith("AppLogger")) (void)container.read(appLoggerProvider);
            else (void)container.read(appDatabaseProvider);
            QFAIL("reading an unset entry must fail");
        } catch (const UnimplementedError& e) {
            QCOMPARE(e.message(), message);
        }
    }

    // The container must hand back the very AppSettings object given as the override, compared by
    // address, and two reads of firstProvider must give the same instance.
    void overridesAndLazyEntriesAreCreatedOnce() {
        auto settings = std::make_shared<AppSettings>(defaultAppSettings().copyWith({.cameraFps = 12}));
        ServiceContainer container(ServiceContainer::Overrides{}.set(initialSettingsProvider, settings));
        QCOMPARE(&container.read(initialSettingsProvider), settings.get());
        auto& first = container.read(firstProvider);
        QCOMPARE(&container.read(firstProvider), &first);
    }

    // invalidate yields "dispose first" then "destroy first", possibly later, hence the wait.
    // Re-reading makes a new service with its own action, so shutdown adds a third event, "dispose
    // first"; its "destroy" would come only as the container leaves the block, after the size
    // check.
    void invalidateMakesTheEntryAnewAndTellsObservers() {
        std::vector<QString> events;
        g_events = &events;
        {
            ServiceContainer container;
            (void)container.read(firstProvider);
            const void* seen = nullptr;
            connect(&container, &ServiceContainer::invalidated, this, [&](const void* key) { seen = key; });
            container.invalidate(firstProvider);
            // keyOf gives the same pointer that the invalidated signal carries.
            QCOMPARE(seen, ServiceContainer::keyOf(firstProvider));
            QVERIFY(test::waitUntil([&] { return events.size() == 2; }));
            QCOMPARE(events, (std::vector<QString>{"dispose first", "destroy first"}));
            // The next read makes a new one, with its own disposal action.
            (void)container.read(firstProvider);
            test::runTask(container.shutdown());
            QCOMPARE(events.back(), QStringLiteral("dispose first"));
            QCOMPARE(events.size(), std::size_t(3));
        }
        g_events = nullptr;
    }

    // Reading second creates first then second; shutdown disposes second then first, but both
    // objects live on until the container itself is destroyed.
    void shutdownDisposesInReverseCreationOrder() {
        std::vector<QString> events;
        g_events = &events;
        {
            ServiceContainer container;
            (void)container.read(secondProvider); // creates first, then second
            test::runTask(container.shutdown());
            QCOMPARE(events, (std::vector<QString>{"dispose second", "dispose first"}));
        }
        // Destruction also goes newest first.
        QCOMPARE(events, (std::vector<QString>{"dispose second", "dispose first", "destroy second", "destroy first"}));
        // Reset before events goes out of scope, so no later destruction writes to it.
        g_events = nullptr;
    }
};

QTEST_GUILESS_MAIN(TestServiceContainer)
#include "tst_service_container.moc"
