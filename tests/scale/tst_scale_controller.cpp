/*
 * Tests the scale controller's state machine. A fake service lets each test push readings and
 * errors through its stream and records every connect, while the settings come from the real
 * repository in a temporary profile. The table tests drive connect, disconnect, port refresh and
 * stream events in a given order, then check the connected, connecting, reading, error and port
 * fields of the final state. Other tests check that connect reads the settings current at that
 * call, that the container starts a scale only when it is enabled and stops it on shutdown, and
 * that a missing port ends as an error without touching the driver.
 */
#include "core/logging/app_logger.h"
#include "core/platform/preferences_store.h"
#include "app/wiring/scale_providers.h"
#include "app/wiring/settings_providers.h"
#include "features/scale/data/serial_scale_service.h"
#include "features/scale/domain/scale_reading_stream.h"
#include "features/scale/domain/scale_controller.h"
#include "features/settings/domain/settings_controller.h"
#include "features/settings/data/settings_repository.h"
#include "support/run_task.h"
#include "support/manual_clock.h"
#include "support/scale/scripted_serial_driver.h"
#include "support/temp_profile.h"

#include <QTest>

using namespace corvanta;
using namespace std::chrono_literals;

namespace {

// Returns one shared stream from every connect, so a test can publish into whatever the controller
// listens to, and keeps each settings value passed to connect for later comparison.
class FakeScaleService final : public ScaleService {
public:
    ScaleReadingStream stream;
    QList<ScaleSettings> connects;
    int disconnects = 0;
    // The list that availablePorts returns; tests replace it after the controller is built, to
    // tell a fresh fetch from an earlier one.
    QStringList ports{"COM1", "COM3"};

    ScaleReadingStream& connect(ScaleSettings settings) override {
        connects << settings;
        return stream;
    }
    QCoro::Task<> disconnect() override {
        ++disconnects;
        co_return;
    }
    QCoro::Task<QStringList> availablePorts() override { co_return ports; }
};

// The settings store as the program has it, in a throw-away profile.
struct SettingsRig {
    test::TempProfile profile;
    std::shared_ptr<SettingsRepository> repository;
    std::shared_ptr<AppSettings> initial;

    // Builds the repository over prefs.ini in the temporary profile, with the logger kept off
    // standard error, and starts from the default settings with only the scale part replaced by
    // the argument.
    explicit SettingsRig(ScaleSettings scale) {
        auto store = test::runTask(PreferencesStore::open(profile.file(QStringLiteral("prefs.ini"))));
        auto logger = std::make_shared<AppLogger>(AppLogger::Options{.toStandardError = false});
        repository = std::make_shared<SharedPreferencesSettingsRepository>(store, logger);
        initial = std::make_shared<AppSettings>(defaultAppSettings().copyWith({.scaleSettings = scale}));
    }
};

// Readings are always in kg, so a weight of 1.5 formats as "1.500 kg" at three places.
ScaleReading readingOf(double weight) {
    return ScaleReading{.weight = weight, .unit = ScaleWeightUnit::kg, .measuredAt = QDateTime::currentDateTime()};
}

} // namespace

class TestScaleController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row lists events in order and the state expected after the last one; reading is the
    // three-place text of the kept reading and error is the kept message, both empty when absent.
    void transitions_data() {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("connecting");
        QTest::addColumn<QString>("reading");
        QTest::addColumn<QString>("error");

        const QString e = QStringLiteral("เปิดพอร์ตไม่สำเร็จ");
        QTest::newRow("connect") << QStringList{"connect"} << false << true << "" << "";
        QTest::newRow("first reading connects") << QStringList{"connect", "reading 1.5"} << true << false
                                                << "1.500 kg" << "";
        QTest::newRow("newer reading replaces")
            << QStringList{"connect", "reading 1.5", "reading 1.25"} << true << false << "1.250 kg" << "";
        QTest::newRow("error while connecting") << QStringList{"connect", "error " + e} << false << false << "" << e;
        QTest::newRow("error keeps the reading")
            << QStringList{"connect", "reading 1.5", "error " + e} << false << false << "1.500 kg" << e;
        // A new reading both clears the error and marks the controller connected again.
        QTest::newRow("reading after error clears it")
            << QStringList{"connect", "error " + e, "reading 2"} << true << false << "2.000 kg" << "";
        QTest::newRow("disconnect keeps reading and error")
            << QStringList{"connect", "reading 1.5", "error " + e, "disconnect"} << false << false << "1.500 kg" << e;
        QTest::newRow("connect again clears error, keeps reading")
            << QStringList{"connect", "reading 1.5", "error " + e, "connect"} << false << true << "1.500 kg" << "";
        QTest::newRow("refreshing ports clears error")
            << QStringList{"connect", "error " + e, "refresh"} << false << false << "" << "";
        // After disconnect the controller must ignore stream traffic, so neither the reading nor
        // the error shows up.
        QTest::newRow("nothing reaches a disconnected controller")
            << QStringList{"connect", "disconnect", "reading 3", "error " + e} << false << false << "" << "";
    }

    void transitions() {
        QFETCH(QStringList, events);
        QFETCH(bool, connected);
        QFETCH(bool, connecting);
        QFETCH(QString, reading);
        QFETCH(QString, error);

        SettingsRig settingsRig(ScaleSettings{.portName = QStringLiteral("COM3")});
        SettingsController settings(*settingsRig.repository, *settingsRig.initial);
        FakeScaleService service;
        ScaleController controller(service, settings);
        // Set after construction: the final check expects COM1 and COM3 unless a refresh ran, and
        // COM7 only when one did.
        service.ports = QStringList{"COM7"};

        for (const auto& event : events) {
            // Takes the text after the first space, so "reading 1.5" gives "1.5" and "error " plus
            // the message gives the message; commands without a space give an empty string.
            const QString argument = event.section(QLatin1Char(' '), 1);
            if (event == QLatin1String("connect")) test::runTask(controller.connect(), 2s);
            else if (event == QLatin1String("disconnect")) test::runTask(controller.disconnect(), 2s);
            else if (event == QLatin1String("refresh")) test::runTask(controller.refreshPorts(), 2s);
            else if (event.startsWith(QLatin1String("reading"))) service.stream.publish(readingOf(argument.toDouble()));
            else if (event.startsWith(QLatin1String("error"))) service.stream.publishError(argument);
            else QFAIL(qPrintable(event));
        }

        const auto& state = controller.state();
        QCOMPARE(state.connected, connected);
        QCOMPARE(state.connecting, connecting);
        QCOMPARE(state.reading ? state.reading->format(3) : QString(), reading);
        QCOMPARE(state.error.value_or(QString()), error);
        QCOMPARE(state.availablePorts,
                 events.contains("refresh") ? QStringList{"COM7"} : (QStringList{"COM1", "COM3"}));
    }

    // A disabled scale still connects when asked, and a settings change alone does not reconnect;
    // the next connect passes the new settings unchanged.
    void connectUsesTheSettingsOfThatMoment() {
        SettingsRig settingsRig(ScaleSettings{.enabled = false, .portName = QStringLiteral("COM7")});
        SettingsController settings(*settingsRig.repository, *settingsRig.initial);
        FakeScaleService service;
        ScaleController controller(service, settings);

        test::runTask(controller.connect(), 2s);
        QCOMPARE(service.connects.size(), 1);
        QVERIFY2(service.connects.front().portName == "COM7", "a disabled scale can still be tested");

        auto changed = settings.state().scaleSettings;
        changed.portName = QStringLiteral("COM8");
        changed.baudRate = 19200;
        test::runTask(settings.setScaleSettings(changed), 5s);
        // Saving new settings must not start a second connect by itself.
        QCOMPARE(service.connects.size(), 1);

        test::runTask(controller.connect(), 2s);
        QCOMPARE(service.connects.size(), 2);
        QCOMPARE(service.connects.back(), changed);
    }

    // Through the container, with the real service over the scripted port and manual timers.
    void startsByItselfWhenEnabled_data() {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("enabled") << true;
        QTest::newRow("disabled") << false;
    }

    // Creates the controller through the container so that the program's own start-up path runs;
    // the simulator needs no serial port, and one simulator tick is enough to see a reading.
    void startsByItselfWhenEnabled() {
        QFETCH(bool, enabled);
        SettingsRig settingsRig(ScaleSettings{.enabled = enabled,
                                              .connectionType = ScaleConnectionType::simulator,
                                              .unit = ScaleWeightUnit::kg,
                                              .simulatedWeight = 1.0});
        auto serial = std::make_shared<test::ScriptedSerialDriver::Shared>();
        serial->portList = QStringList{"COM1"};
        std::shared_ptr<test::ManualClock> timers = std::make_shared<test::ManualClock>();
        auto service = std::make_shared<SerialScaleService>(std::make_unique<test::ScriptedSerialDriver>(serial),
                                                            timers);
        ServiceContainer container(ServiceContainer::Overrides{}
                                       .set(settingsRepositoryProvider, settingsRig.repository)
                                       .set(initialSettingsProvider, settingsRig.initial)
                                       .set(scaleServiceProvider, std::shared_ptr<ScaleService>(service)));

        auto& controller = container.read(scaleControllerProvider);
        QVERIFY2(!controller.state().connecting, "the connect runs right after creation, not inside it");
        // The port list is fetched whether or not the scale is enabled, here from the scripted
        // driver's single port.
        QVERIFY(test::waitUntil([&] { return controller.state().availablePorts == QStringList{"COM1"}; }, 2s));

        if (!enabled) {
            // The short wait gives a deferred connect the chance to run, so its absence is checked
            // rather than assumed.
            QTest::qWait(20);
            QVERIFY(!controller.state().connecting && !controller.state().connected);
            QCOMPARE(timers->runningTotal(), 0);
            return;
        }
        QVERIFY(test::waitUntil([&] { return controller.state().connecting; }, 2s));
        QVERIFY(test::waitUntil([&] { return service->isSimulating(); }, 2s));
        // One tick of the simulator timer publishes the first simulated weight, 1.091 kg for a set
        // weight of 1.0, and that reading switches the controller to connected.
        timers->fire(SerialScaleService::simulatorPeriod);
        QVERIFY(controller.state().connected);
        QCOMPARE(controller.state().reading->format(3), QStringLiteral("1.091 kg"));

        // Shutting the container down must stop the simulator timer, which is how the test sees
        // the disconnect.
        test::runTask(container.shutdown(), 5s);
        QVERIFY2(test::waitUntil([&] { return timers->runningTotal() == 0; }, 2s), "disposal disconnects the scale");
    }

    // A serial connection with no port name: connect returns while still connecting, and the error
    // arrives later with no call made to the driver.
    void missingPortEndsAsError() {
        SettingsRig settingsRig(ScaleSettings{.connectionType = ScaleConnectionType::serial});
        auto serial = std::make_shared<test::ScriptedSerialDriver::Shared>();
        std::shared_ptr<test::ManualClock> timers = std::make_shared<test::ManualClock>();
        SerialScaleService service(std::make_unique<test::ScriptedSerialDriver>(serial), timers);
        SettingsController settings(*settingsRig.repository, *settingsRig.initial);
        ScaleController controller(service, settings);

        test::runTask(controller.connect(), 2s);
        QVERIFY(controller.state().connecting);
        QVERIFY(test::waitUntil([&] { return !controller.state().connecting; }, 2s));
        // The expected text is the service's message for an empty port name, the same string
        // checked in the serial service opening table.
        QCOMPARE(controller.state().error, std::optional<QString>(QStringLiteral("กรุณาเลือกพอร์ตเครื่องชั่ง")));
        QVERIFY(!controller.state().connected);
        QVERIFY(serial->log().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestScaleController)
#include "tst_scale_controller.moc"
