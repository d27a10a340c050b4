/*
 * Tests the serial scale service over a scripted driver and a manual clock, with one test over the
 * real library driver. The service runs library calls on a worker and publishes readings and
 * errors through its stream. The Rig records both and waits for the service to settle, while poll
 * ticks are fired by hand so that each read finishes before the next. The tests cover splitting
 * bytes into lines, the order of driver calls when opening and closing, error texts, the
 * simulator's settling weights, reconnects, disconnect, and behaviour while a library call blocks
 * or the service is destroyed.
 */
#include "features/scale/data/libserialport_driver.h"
#include "features/scale/data/serial_scale_service.h"
#include "support/manual_clock.h"
#include "support/scale/scripted_serial_driver.h"
#include "support/run_task.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

using namespace corvanta;
using namespace std::chrono_literals;

namespace {

// Aliases of the service's two timer periods; the manual clock fires timers by period, so poll
// ticks and simulator ticks can be driven separately.
constexpr auto poll = SerialScaleService::pollPeriod;
constexpr auto simulatorTick = SerialScaleService::simulatorPeriod;

ScaleSettings serialSettings(const QString& port) {
    return ScaleSettings{.connectionType = ScaleConnectionType::serial, .portName = port};
}

ScaleSettings simulatorSettings(double weight, ScaleWeightUnit unit = ScaleWeightUnit::kg) {
    return ScaleSettings{.connectionType = ScaleConnectionType::simulator, .unit = unit, .simulatedWeight = weight};
}

// A service over the scripted driver and manual timers, with everything it publishes recorded.
struct Rig {
    // Shared with the scripted driver, this holds each port's script as well as the call log and
    // counters that the tests read back.
    std::shared_ptr<test::ScriptedSerialDriver::Shared> serial = std::make_shared<test::ScriptedSerialDriver::Shared>();
    std::shared_ptr<test::ManualClock> timers = std::make_shared<test::ManualClock>();
    SerialScaleService service{std::make_unique<test::ScriptedSerialDriver>(serial), timers};
    QList<ScaleReading> readings;
    QStringList errors;

    Rig() {
        // Subscribed in the constructor, before any connect, so no reading or error from the
        // service can be missed.
        QObject::connect(&service.readings(), &ScaleReadingStream::readingArrived,
                         [this](const ScaleReading& r) { readings << r; });
        QObject::connect(&service.readings(), &ScaleReadingStream::errorArrived,
                         [this](const QString& e) { errors << e; });
    }

    // Lets the queued steps and any read in flight finish on the worker and come back.
    [[nodiscard]] bool settle() { return test::waitUntil([this] { return service.isSettled(); }, 5s); }

    // Poll ticks, each one read to the end before the next.
    [[nodiscard]] bool tick(int count = 1) {
        // Settling after each tick keeps the reads one at a time; the loop stops at the first tick
        // that fails to settle.
        for (int i = 0; i < count; ++i) {
            timers->fire(poll);
            if (!settle()) return false;
        }
        return true;
    }

    [[nodiscard]] QStringList formatted() const {
        QStringList texts;
        for (const auto& r : readings) texts << r.format(3);
        return texts;
    }
};

// Builds a line of exactly length bytes that ends with last: whole copies of unit are added while
// they leave room for last, then spaces pad on the left. With the 17-byte unit and 16-byte last
// used below, length 100 takes four copies, 68 plus 16 bytes, and 16 leading spaces.
QByteArray repeatedTo(const QByteArray& unit, qsizetype length, const QByteArray& last) {
    QByteArray text;
    while (text.size() + unit.size() <= length - last.size()) text += unit;
    text += last;
    return text.rightJustified(length, ' ');
}

} // namespace

class TestSerialScaleService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lineSplitting_data() {
        QTest::addColumn<QByteArrayList>("chunks");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("bufferAfter");

        // Each built line ends in the stable 2.750 kg reading, so whenever one is parsed as a
        // line, its last number gives 2.750 kg.
        const QByteArray line200 = repeatedTo("US,GS,+  0.500kg ", 200, "ST,GS,+  2.750kg");
        const QByteArray line100 = repeatedTo("US,GS,+  0.500kg ", 100, "ST,GS,+  2.750kg");
        const QByteArray line128 = repeatedTo("US,GS,+  0.500kg ", 128, "ST,GS,+  2.750kg");
        const QByteArray line129 = repeatedTo("US,GS,+  0.500kg ", 129, "ST,GS,+  2.750kg");

        QTest::newRow("weight split across chunks")
            << QByteArrayList{"ST,GS,+  1.2", "50kg\r\nST,GS,+  1.250kg\r\n"} << QStringList{"1.250 kg", "1.250 kg"}
            << QString();
        QTest::newRow("only line ends") << QByteArrayList{"\r\n\r\n"} << QStringList{} << QString();
        QTest::newRow("lone CR ends the line")
            << QByteArrayList{"1.234kg\r", "\n2.000kg\n"} << QStringList{"1.234 kg", "2.000 kg"} << QString();
        // Without a line end, up to 128 characters wait in the buffer; at 129 or more the buffer
        // is parsed as a line and emptied.
        QTest::newRow("200 characters without line end") << QByteArrayList{line200} << QStringList{"2.750 kg"}
                                                          << QString();
        QTest::newRow("100 characters wait") << QByteArrayList{line100} << QStringList{}
                                              << QString::fromLatin1(line100);
        QTest::newRow("128 characters wait") << QByteArrayList{line128} << QStringList{}
                                              << QString::fromLatin1(line128);
        QTest::newRow("129 characters are parsed") << QByteArrayList{line129} << QStringList{"2.750 kg"} << QString();
        // Two 100-byte chunks build a 200-character buffer, past the limit, which is then parsed
        // as one line.
        QTest::newRow("long tail grows over chunks")
            << QByteArrayList{line100, line100} << QStringList{"2.750 kg"} << QString();
        // Byte 0xB0 becomes U+FFFD, and the one after the last line end stays in the buffer as
        // that character.
        QTest::newRow("byte above 127 in a line")
            << QByteArrayList{"ST\xB0GS 1.5 g\r\n\xB0"} << QStringList{"1.500 g"} << QStringLiteral("\uFFFD");
        // Lines with no reading, such as OL, and empty lines publish nothing, while the unfinished
        // US,GS stays buffered.
        QTest::newRow("status lines dropped, tail kept")
            << QByteArrayList{"\nOL\r\n3g\n\n4 lb\r\nUS,GS"} << QStringList{"3.000 g", "4.000 lb"}
            << QStringLiteral("US,GS");
    }

    void lineSplitting() {
        QFETCH(QByteArrayList, chunks);
        QFETCH(QStringList, expected);
        QFETCH(QString, bufferAfter);

        Rig rig;
        auto& script = rig.serial->ports[QStringLiteral("COM3")];
        // Each chunk is a separate scripted input, and one tick is fired per chunk.
        for (const auto& chunk : chunks) script.input.emplace_back(chunk);
        rig.service.connect(serialSettings(QStringLiteral("COM3")));
        QVERIFY(rig.settle());
        QVERIFY(rig.service.isPolling());
        QVERIFY(rig.tick(static_cast<int>(chunks.size())));

        QCOMPARE(rig.formatted(), expected);
        QCOMPARE(rig.service.lineBuffer(), bufferAfter);
        QVERIFY(rig.errors.isEmpty());
    }

    void decodingReplacesBytesAbove127() {
        // Bytes up to 0x7F map to the same code points, and each byte from 0x80 up becomes its own
        // U+FFFD.
        QCOMPARE(ScaleLineSplitter::decode(QByteArray("A\x7F\x80\xB0\xFF", 5)), QStringLiteral("A\x7F\uFFFD\uFFFD\uFFFD"));
    }

    void idleTickReadsNothing() {
        Rig rig;
        rig.service.connect(serialSettings(QStringLiteral("COM3")));
        QVERIFY(rig.settle());
        QVERIFY(rig.tick(5));
        // Each tick queries the driver once for waiting input, five queries here; with nothing
        // waiting, nothing is read or published.
        QCOMPARE(rig.serial->waitingQueries.load(), 5);
        QVERIFY(rig.readings.isEmpty() && rig.errors.isEmpty());
    }

    void opening_data() {
        QTest::addColumn<QString>("portName");
        QTest::addColumn<QString>("failAt");
        QTest::addColumn<QString>("libraryMessage");
        QTest::addColumn<QStringList>("expectedErrors");
        QTest::addColumn<QStringList>("expectedCalls");

        // failAt picks which driver call returns the error, and expectedCalls is the driver log in
        // order: a port that was opened but not configured is released without close, and a
        // configured one is closed and then released.
        QTest::newRow("no port chosen") << QString() << QString() << QString()
                                        << QStringList{QStringLiteral("กรุณาเลือกพอร์ตเครื่องชั่ง")} << QStringList{};
        QTest::newRow("device unplugged") << "COM9" << "lookup" << "No such file or directory"
                                          << QStringList{"No such file or directory (error code 2)"}
                                          << QStringList{"lookup COM9"};
        // Lookup and configure errors carry the library code, open errors show the message alone,
        // and an empty open message gives the service's own text.
        QTest::newRow("open refused with message")
            << "COM3" << "open" << "Access is denied." << QStringList{"Access is denied."}
            << QStringList{"lookup COM3", "open COM3", "release COM3"};
        QTest::newRow("open refused without message")
            << "COM3" << "open" << QString() << QStringList{QStringLiteral("เปิดพอร์ตไม่สำเร็จ")}
            << QStringList{"lookup COM3", "open COM3", "release COM3"};
        QTest::newRow("settings refused")
            << "COM3" << "configure" << "Invalid argument" << QStringList{"Invalid argument (error code 2)"}
            << QStringList{"lookup COM3", "open COM3", "configure COM3 4800/7/2", "close COM3", "release COM3"};
        QTest::newRow("opened") << "COM3" << QString() << QString() << QStringList{}
                                << QStringList{"lookup COM3", "open COM3", "configure COM3 4800/7/2"};
    }

    void opening() {
        QFETCH(QString, portName);
        QFETCH(QString, failAt);
        QFETCH(QString, libraryMessage);
        QFETCH(QStringList, expectedErrors);
        QFETCH(QStringList, expectedCalls);

        Rig rig;
        auto& script = rig.serial->ports[portName];
        // One error value with code 2 serves every stage, so the rows differ only in where it is
        // raised.
        const SerialPortError error(libraryMessage, 2);
        if (failAt == QLatin1String("lookup")) script.lookupError = error;
        if (failAt == QLatin1String("open")) script.openError = error;
        if (failAt == QLatin1String("configure")) script.configureError = error;

        auto settings = serialSettings(portName);
        // Non-default serial settings, so the configure entry in the log shows them passed through
        // as 4800/7/2.
        settings.baudRate = 4800;
        settings.dataBits = 7;
        settings.stopBits = 2;
        rig.service.connect(settings);
        QVERIFY2(rig.errors.isEmpty(), "nothing is published before the caller could subscribe");
        QVERIFY(rig.settle());

        QCOMPARE(rig.errors, expectedErrors);
        QCOMPARE(rig.serial->log(), expectedCalls);
        const bool opened = expectedErrors.isEmpty();
        QCOMPARE(rig.service.isPolling(), opened);
        // An opened port keeps one timer running; a failed open leaves no timer and no port.
        QCOMPARE(rig.timers->runningTotal(), opened ? 1 : 0);
        QCOMPARE(rig.serial->livePorts.load(), opened ? 1 : 0);
        QCOMPARE(rig.serial->openPorts.load(), opened ? 1 : 0);
        QVERIFY(rig.readings.isEmpty());
    }

    void readFailureKeepsPolling() {
        Rig rig;
        auto& script = rig.serial->ports[QStringLiteral("COM3")];
        // The first poll gets a read error and the second a complete line; the error must not stop
        // polling.
        script.input.emplace_back(SerialPortError(QStringLiteral("Device not configured"), 6));
        script.input.emplace_back(QByteArray("ST,GS,+  2.5kg\r\n"));
        rig.service.connect(serialSettings(QStringLiteral("COM3")));
        QVERIFY(rig.settle());

        QVERIFY(rig.tick());
        QCOMPARE(rig.errors, QStringList{"Device not configured (error code 6)"});
        QVERIFY(rig.service.isPolling());
        QVERIFY(rig.tick());
        QCOMPARE(rig.formatted(), QStringList{"2.500 kg"});
        QVERIFY(rig.readings.front().stable);
        QVERIFY2(!rig.readings.front().simulated, "a weighed reading is not marked");
    }

    void simulatorSettles() {
        Rig rig;
        rig.service.connect(simulatorSettings(1.0, ScaleWeightUnit::g));
        QVERIFY(rig.settle());
        // A simulator connection runs only the simulator timer, never the poll timer.
        QCOMPARE(rig.timers->running(simulatorTick), 1);
        QCOMPARE(rig.timers->running(poll), 0);
        for (int i = 0; i < 10; ++i) rig.timers->fire(simulatorTick);

        // The weight starts 0.091 above the set value and falls by 0.013 per tick, reaching it on
        // the eighth tick (1.091 - 7 × 0.013 = 1.0); from there it stays put and the readings are
        // stable.
        const QList<double> expected{1.091, 1.078, 1.065, 1.052, 1.039, 1.026, 1.013, 1.0, 1.0, 1.0};
        QCOMPARE(rig.readings.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const auto& reading = rig.readings[i];
            // Compared within 1e-9 because the steps are not exact in binary; the message prints
            // the weight to 17 digits.
            QVERIFY2(std::abs(reading.weight - expected[i]) < 1e-9, qPrintable(QString::number(reading.weight, 'g', 17)));
            QCOMPARE(reading.stable, i >= 7);
            QCOMPARE(reading.unit, ScaleWeightUnit::g);
            QVERIFY2(reading.simulated, "a made-up weight says so");
        }
        QCOMPARE(rig.readings.back().weight, 1.0);
        // Simulating makes no driver call at all.
        QVERIFY(rig.serial->log().isEmpty());
    }

    void connectAgainClosesTheFirstAndRestartsTheSimulator() {
        Rig rig;
        rig.service.connect(simulatorSettings(1.0));
        QVERIFY(rig.settle());
        // Nine ticks bring the first simulation to its settled weight; the new connect must start
        // over from the top of the curve.
        for (int i = 0; i < 9; ++i) rig.timers->fire(simulatorTick);
        rig.service.connect(simulatorSettings(2.0));
        QVERIFY(rig.settle());
        QCOMPARE(rig.timers->runningTotal(), 1);
        rig.readings.clear();
        rig.timers->fire(simulatorTick);
        // 2.091 kg is the new set weight plus the starting offset, so the curve restarted rather
        // than continued.
        QCOMPARE(rig.formatted(), QStringList{"2.091 kg"});
        QVERIFY(!rig.readings.front().stable);
    }

    void connectTwiceInARowOpensOnlyTheSecondPort() {
        Rig rig;
        rig.serial->ports[QStringLiteral("COM3")].input.emplace_back(QByteArray("ST,GS,+  1.2"));
        rig.service.connect(serialSettings(QStringLiteral("COM3")));
        QVERIFY(rig.settle());
        QVERIFY(rig.tick());
        QCOMPARE(rig.service.lineBuffer(), QStringLiteral("ST,GS,+  1.2"));

        // Both connects are queued before settling and carried out in order, so COM4 is opened and
        // configured before being closed, and only COM5 stays open with one timer.
        rig.service.connect(serialSettings(QStringLiteral("COM4")));
        rig.service.connect(serialSettings(QStringLiteral("COM5")));
        QVERIFY(rig.settle());
        // 9600/8/1 are the ScaleSettings values used when the test sets none.
        QCOMPARE(rig.serial->log(),
                 (QStringList{"lookup COM3", "open COM3", "configure COM3 9600/8/1", "close COM3", "release COM3",
                              "lookup COM4", "open COM4", "configure COM4 9600/8/1", "close COM4", "release COM4",
                              "lookup COM5", "open COM5", "configure COM5 9600/8/1"}));
        QCOMPARE(rig.serial->livePorts.load(), 1);
        QCOMPARE(rig.timers->runningTotal(), 1);
        QVERIFY2(rig.service.lineBuffer().isEmpty(), "an old port's partial line must not reach the new one");
    }

    void disconnect() {
        Rig rig;
        // A disconnect with nothing connected makes no driver call and publishes nothing.
        test::runTask(rig.service.disconnect(), 2s);
        QVERIFY(rig.serial->log().isEmpty());
        QVERIFY(rig.readings.isEmpty() && rig.errors.isEmpty());

        rig.serial->ports[QStringLiteral("COM3")].input.emplace_back(QByteArray("1.5kg\r\n"));
        rig.service.connect(serialSettings(QStringLiteral("COM3")));
        // A disconnect right after connect waits for the queued open, whose steps are the log's
        // first three entries; the port is then closed and released, and the scripted line is
        // never read because no tick fired.
        test::runTask(rig.service.disconnect(), 2s);
        QCOMPARE(rig.serial->log().mid(3), (QStringList{"close COM3", "release COM3"}));
        QCOMPARE(rig.timers->runningTotal(), 0);
        QCOMPARE(rig.serial->livePorts.load(), 0);
        QVERIFY(rig.readings.isEmpty() && rig.errors.isEmpty());
    }

    void availablePorts() {
        Rig rig;
        rig.serial->portList = QStringList{"COM3", "COM1"};
        QCOMPARE(test::runTask(rig.service.availablePorts(), 2s), (QStringList{"COM3", "COM1"}));
        // With no list from the driver the service returns an empty list; otherwise it keeps the
        // driver's order.
        rig.serial->portList.reset();
        QCOMPARE(test::runTask(rig.service.availablePorts(), 2s), QStringList{});
    }

    // An open that hangs in the library holds up the worker only: the event loop keeps turning,
    // and the port is opened and polled once the library returns.
    void uiStaysResponsiveWhileOpenBlocks() {
        Rig rig;
        auto gate = std::make_shared<test::Gate>();
        auto& script = rig.serial->ports[QStringLiteral("COM3")];
        script.openGate = gate;
        script.input.emplace_back(QByteArray("ST,GS,+  1.5kg\r\n"));
        rig.service.connect(serialSettings(QStringLiteral("COM3")));
        // Waits until the worker is inside the open, which the gate holds until released.
        QVERIFY(test::waitUntil([&] { return gate->entered(); }, 2s));

        int turns = 0;
        QTimer heartbeat;
        QObject::connect(&heartbeat, &QTimer::timeout, [&] { ++turns; });
        // A 5 ms timer that keeps firing shows that the event loop is not blocked by the open on
        // the worker.
        heartbeat.start(5ms);
        QVERIFY(test::waitUntil([&] { return turns >= 5; }, 2s));
        // While the open is held, the service reports no open port, no polling and not settled.
        QVERIFY(!rig.service.isPortOpen() && !rig.service.isPolling() && !rig.service.isSettled());

        gate->release();
        QVERIFY(rig.settle());
        // The gate was released by the test, not by running out of its own time limit.
        QVERIFY(!gate->timedOut());
        QCOMPARE(rig.serial->log(), (QStringList{"lookup COM3", "open COM3", "configure COM3 9600/8/1"}));
        QVERIFY(rig.tick());
        QCOMPARE(rig.formatted(), QStringList{"1.500 kg"});
    }

    // Destroyed while the library hangs in an open: the destructor does not wait for it, and the
    // port that open returns is closed and released on the worker afterwards.
    void destroyedDuringBlockedOpen() {
        auto serial = std::make_shared<test::ScriptedSerialDriver::Shared>();
        auto gate = std::make_shared<test::Gate>();
        serial->ports[QStringLiteral("COM3")].openGate = gate;
        std::shared_ptr<test::ManualClock> timers = std::make_shared<test::ManualClock>();
        auto service = std::make_unique<SerialScaleService>(std::make_unique<test::ScriptedSerialDriver>(serial),
                                                            timers);
        int published = 0;
        QObject::connect(&service->readings(), &ScaleReadingStream::errorArrived, [&] { ++published; });
        service->connect(serialSettings(QStringLiteral("COM3")));
        QVERIFY(test::waitUntil([&] { return gate->entered(); }, 2s));

        QElapsedTimer clock;
        clock.start();
        // Destroys the service while the worker is still held in open; the check below allows
        // under 500 ms.
        service.reset();
        QVERIFY2(clock.elapsed() < 500, "the destructor must not wait for the hung open");

        gate->release();
        // Once the open returns on the worker, the port it gave is configured, closed and released
        // with no service left; livePorts falling to zero marks the end.
        QVERIFY(test::waitUntil([&] { return serial->livePorts == 0; }, 2s));
        QCOMPARE(serial->openPorts.load(), 0);
        QCOMPARE(serial->log(), (QStringList{"lookup COM3", "open COM3", "configure COM3 9600/8/1", "close COM3",
                                             "release COM3"}));
        // Lets any posted cleanup run before checking that no timer is left running and no error
        // was published.
        QCoreApplication::processEvents();
        QCOMPARE(timers->runningTotal(), 0);
        QCOMPARE(published, 0);
    }

    // A read stuck in the library lets later ticks pass without queueing more reads behind it.
    void stalledReadSkipsTicks() {
        Rig rig;
        auto gate = std::make_shared<test::Gate>();
        rig.serial->ports[QStringLiteral("COM3")].readGate = gate;
        rig.service.connect(serialSettings(QStringLiteral("COM3")));
        QVERIFY(rig.settle());

        // The first tick starts a read that the gate holds in the library.
        rig.timers->fire(poll);
        QVERIFY(test::waitUntil([&] { return gate->entered(); }, 2s));
        // Ticks during the stalled read queue nothing: after release only the one query has been
        // made, and the next tick makes the second.
        for (int i = 0; i < 5; ++i) rig.timers->fire(poll);
        gate->release();
        QVERIFY(rig.settle());
        QCOMPARE(rig.serial->waitingQueries.load(), 1);
        QVERIFY(rig.tick());
        QCOMPARE(rig.serial->waitingQueries.load(), 2);
    }

    // The real library: a device name that is not there ends with an error and nothing open.
    void realLibraryMissingDevice() {
        std::shared_ptr<test::ManualClock> timers = std::make_shared<test::ManualClock>();
        SerialScaleService service(std::make_unique<LibSerialPortDriver>(), timers);
        QStringList errors;
        QObject::connect(&service.readings(), &ScaleReadingStream::errorArrived, [&](const QString& e) { errors << e; });
        // A device path that does not exist, handled by the real library.
        service.connect(serialSettings(QStringLiteral("/dev/corvanta-missing-scale")));
        QVERIFY(test::waitUntil([&] { return service.isSettled(); }, 5s));
        // Exactly one error, carrying the library's text, and no port or timer is left.
        QCOMPARE(errors.size(), 1);
        QVERIFY2(!errors.front().isEmpty(), "the library's description is shown");
        QVERIFY(!service.isPortOpen());
        QCOMPARE(timers->runningTotal(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSerialScaleService)
#include "tst_serial_scale_service.moc"
