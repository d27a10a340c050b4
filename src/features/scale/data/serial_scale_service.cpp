#include "features/scale/data/serial_scale_service.h"

#include "core/async/fire_and_forget.h"
#include "core/async/serial_executor.h"
#include "features/scale/data/serial_port_driver.h"

#include <QCoroFuture>
#include <QPointer>
#include <QPromise>

#include <optional>

namespace corvanta {

namespace {

const QString noPortChosen = QStringLiteral("กรุณาเลือกพอร์ตเครื่องชั่ง");
const QString openFailed = QStringLiteral("เปิดพอร์ตไม่สำเร็จ");

QString textOf(const std::exception& error) {
    if (const auto* appError = dynamic_cast<const AppError*>(&error)) return appError->message();
    return QString::fromUtf8(error.what());
}

} // namespace

// What lives on the worker thread: the library and the one port it has open.
struct SerialScaleService::Worker {
    std::unique_ptr<SerialPortDriver> driver;
    std::unique_ptr<SerialPort> port;

    // The text to show when the port cannot be used, nothing once it is open and configured.
    std::optional<QString> open(const ScaleSettings& settings) {
        close();
        std::unique_ptr<SerialPort> opened;
        try {
            opened = driver->portByName(settings.portName);
        } catch (const std::exception& error) {
            return textOf(error);
        }
        try {
            opened->openForReading();
        } catch (const SerialPortError& error) {
            return error.libraryMessage().isEmpty() ? openFailed : error.libraryMessage();
        } catch (const std::exception&) {
            return openFailed;
        }
        try {
            opened->configure(
                {.baudRate = settings.baudRate, .dataBits = settings.dataBits, .stopBits = settings.stopBits});
        } catch (const std::exception& error) {
            opened->close();
            return textOf(error);
        }
        port = std::move(opened);
        return std::nullopt;
    }

    void close() noexcept {
        if (auto closing = std::move(port)) {
            if (closing->isOpen()) closing->close();
        }
    }

    QByteArray readWaiting() {
        if (!port) return {};
        const int waiting = port->bytesWaiting();
        return waiting > 0 ? port->readWaiting(waiting) : QByteArray();
    }

    QStringList portNames() {
        try {
            return driver->portNames();
        } catch (const std::exception&) {
            return {};
        }
    }
};

SerialScaleService::SerialScaleService(std::unique_ptr<SerialPortDriver> driver, std::shared_ptr<Clock> clock)
    : m_clock(std::move(clock)), m_worker(std::make_shared<Worker>(Worker{std::move(driver), nullptr})) {}

// Never waits for the worker. Jobs already posted still run there, an open stuck in the library
// among them; once it returns, the job posted here closes whatever it opened and releases the
// driver on the worker thread, and the thread then ends by itself. Nothing reaches this object
// afterwards: results that come back find m_context gone and are dropped.
SerialScaleService::~SerialScaleService() {
    m_simulatorTimer.reset();
    m_pollTimer.reset();
    if (!m_executor) return; // the library was never called
    m_executor->post([worker = std::move(m_worker)]() mutable {
        worker->close();
        worker.reset();
    });
    m_executor.reset();
}

ScaleReadingStream& SerialScaleService::connect(ScaleSettings settings) {
    enqueue([this] { return close(); });
    enqueue([this, settings = std::move(settings)] { return open(settings); });
    return m_readings;
}

QCoro::Task<> SerialScaleService::disconnect() {
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    auto finished = done->future();
    enqueue([this] { return close(); }, std::move(done));
    co_await finished;
}

QCoro::Task<QStringList> SerialScaleService::availablePorts() {
    auto listing = executor().run([worker = m_worker] { return worker->portNames(); });
    co_return co_await std::move(listing);
}

SerialExecutor& SerialScaleService::executor() {
    if (!m_executor) m_executor = std::make_unique<SerialExecutor>("scale");
    return *m_executor;
}

// Steps run from the event loop, never inside connect(): the caller subscribes to the stream it
// got back before anything can be published on it.
void SerialScaleService::enqueue(std::function<QCoro::Task<>()> work, std::shared_ptr<QPromise<void>> done) {
    m_steps.push_back(Step{std::move(work), std::move(done)});
    if (m_chainRunning) return;
    m_chainRunning = true;
    QMetaObject::invokeMethod(&m_context, [this] { fireAndForget(runSteps()); }, Qt::QueuedConnection);
}

QCoro::Task<> SerialScaleService::runSteps() {
    const QPointer<QObject> alive(&m_context);
    while (!m_steps.empty()) {
        Step step = std::move(m_steps.front());
        m_steps.pop_front();
        // A failed step never holds up the ones behind it.
        std::optional<QString> failure;
        try {
            auto running = step.work();
            co_await std::move(running);
        } catch (const std::exception& error) {
            failure = textOf(error);
        }
        if (!alive) co_return;
        if (failure) m_readings.publishError(*failure);
        if (step.done) step.done->finish();
    }
    m_chainRunning = false;
}

QCoro::Task<> SerialScaleService::open(ScaleSettings settings) {
    m_settings = settings;
    if (settings.connectionType == ScaleConnectionType::simulator) {
        m_simulatorCount = 0;
        m_simulatorTimer = m_clock->startPeriodicTimer(simulatorPeriod, [this] { simulatorTick(); });
        co_return;
    }
    if (settings.portName.isEmpty()) {
        m_readings.publishError(noPortChosen);
        co_return;
    }
    const QPointer<QObject> alive(&m_context);
    auto opening = executor().run([worker = m_worker, settings] { return worker->open(settings); });
    const std::optional<QString> failure = co_await std::move(opening);
    if (!alive) co_return;
    if (failure) {
        m_readings.publishError(*failure);
        co_return;
    }
    m_portOpen = true;
    ++m_portGeneration;
    m_pollTimer = m_clock->startPeriodicTimer(pollPeriod, [this] { pollTick(); });
}

QCoro::Task<> SerialScaleService::close() {
    m_simulatorTimer.reset();
    m_pollTimer.reset();
    m_splitter.clear();
    if (!m_portOpen) co_return;
    m_portOpen = false;
    ++m_portGeneration;
    auto closing = executor().run([worker = m_worker] { worker->close(); });
    co_await std::move(closing);
}

void SerialScaleService::pollTick() {
    // While a read is stuck in the library, ticks are skipped rather than queued behind it.
    if (!m_portOpen || m_readInFlight) return;
    m_readInFlight = true;
    fireAndForget(readWaiting());
}

QCoro::Task<> SerialScaleService::readWaiting() {
    const QPointer<QObject> alive(&m_context);
    const std::uint64_t generation = m_portGeneration;
    auto reading = executor().run([worker = m_worker] { return worker->readWaiting(); });
    QByteArray bytes;
    std::optional<QString> failure;
    try {
        bytes = co_await std::move(reading);
    } catch (const std::exception& error) {
        failure = textOf(error);
    }
    if (!alive) co_return;
    m_readInFlight = false;
    // Bytes of a port closed meanwhile must not reach the buffer of the next one.
    if (generation != m_portGeneration) co_return;
    if (failure) {
        // The timer keeps running: a later tick may succeed again.
        m_readings.publishError(*failure);
        co_return;
    }
    if (bytes.isEmpty()) co_return;
    // Readings are published after the buffer is settled, so a subscriber sees a consistent service.
    const auto readings = m_splitter.push(ScaleLineSplitter::decode(bytes), m_settings.unit);
    for (const auto& reading : readings) m_readings.publish(reading);
}

void SerialScaleService::simulatorTick() {
    const int n = ++m_simulatorCount;
    const bool settled = n >= simulatorSettledTick;
    const double weight = settled ? m_settings.simulatedWeight
                                  : m_settings.simulatedWeight + (simulatorSettledTick - n) * simulatorStep;
    m_readings.publish(ScaleReading{
        .weight = weight,
        .unit = m_settings.unit,
        .measuredAt = QDateTime::currentDateTime(),
        .stable = settled,
        .simulated = true,
    });
}

} // namespace corvanta
