#include "features/scale/data/serial_scale_service.h"

#include "features/scale/data/serial_port_driver.h"

#include <QCoroFuture>
#include <QPromise>

namespace corvanta {

namespace {

const QString noPortChosen = QStringLiteral("กรุณาเลือกพอร์ตเครื่องชั่ง");
const QString openFailed = QStringLiteral("เปิดพอร์ตไม่สำเร็จ");

QString textOf(const std::exception& error) {
    if (const auto* appError = dynamic_cast<const AppError*>(&error)) return appError->message();
    return QString::fromUtf8(error.what());
}

} // namespace

SerialScaleService::SerialScaleService(std::unique_ptr<SerialPortDriver> driver, PeriodicTimerFactory timers)
    : m_driver(std::move(driver)), m_timers(std::move(timers)) {}

SerialScaleService::~SerialScaleService() {
    close();
}

ScaleReadingStream& SerialScaleService::connect(ScaleSettings settings) {
    enqueue([this] { close(); });
    enqueue([this, settings = std::move(settings)] { open(settings); });
    return m_readings;
}

QCoro::Task<> SerialScaleService::disconnect() {
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    auto finished = done->future();
    enqueue([this] { close(); }, std::move(done));
    co_await finished;
}

QStringList SerialScaleService::availablePorts() {
    try {
        return m_driver->portNames();
    } catch (const std::exception&) {
        return {};
    }
}

// Steps run from the event loop, never inside connect(): the caller subscribes to the stream it
// got back before anything can be published on it.
void SerialScaleService::enqueue(std::function<void()> work, std::shared_ptr<QPromise<void>> done) {
    m_steps.push_back(Step{std::move(work), std::move(done)});
    if (m_runScheduled) return;
    m_runScheduled = true;
    QMetaObject::invokeMethod(&m_context, [this] { runSteps(); }, Qt::QueuedConnection);
}

void SerialScaleService::runSteps() {
    m_runScheduled = false;
    while (!m_steps.empty()) {
        Step step = std::move(m_steps.front());
        m_steps.pop_front();
        // A failed step never holds up the ones behind it.
        try {
            step.work();
        } catch (const std::exception& error) {
            m_readings.publishError(textOf(error));
        }
        if (step.done) step.done->finish();
    }
}

void SerialScaleService::open(const ScaleSettings& settings) {
    m_settings = settings;
    if (settings.connectionType == ScaleConnectionType::simulator) {
        openSimulator();
    } else {
        openSerial(settings);
    }
}

void SerialScaleService::openSerial(const ScaleSettings& settings) {
    if (settings.portName.isEmpty()) {
        m_readings.publishError(noPortChosen);
        return;
    }
    std::unique_ptr<SerialPort> port;
    try {
        port = m_driver->portByName(settings.portName);
    } catch (const std::exception& error) {
        m_readings.publishError(textOf(error));
        return;
    }
    try {
        port->openForReading();
    } catch (const SerialPortError& error) {
        port.reset();
        m_readings.publishError(error.libraryMessage().isEmpty() ? openFailed : error.libraryMessage());
        return;
    } catch (const std::exception&) {
        port.reset();
        m_readings.publishError(openFailed);
        return;
    }
    try {
        port->configure({.baudRate = settings.baudRate, .dataBits = settings.dataBits, .stopBits = settings.stopBits});
    } catch (const std::exception& error) {
        port->close();
        port.reset();
        m_readings.publishError(textOf(error));
        return;
    }
    m_port = std::move(port);
    m_pollTimer = m_timers(pollPeriod, [this] { pollTick(); });
}

void SerialScaleService::openSimulator() {
    m_simulatorCount = 0;
    m_simulatorTimer = m_timers(simulatorPeriod, [this] { simulatorTick(); });
}

void SerialScaleService::close() {
    m_simulatorTimer.reset();
    m_pollTimer.reset();
    if (auto port = std::move(m_port)) {
        if (port->isOpen()) port->close();
    }
    m_splitter.clear();
}

void SerialScaleService::pollTick() {
    if (!m_port) return;
    try {
        const int waiting = m_port->bytesWaiting();
        if (waiting <= 0) return;
        const QByteArray bytes = m_port->readWaiting(waiting);
        if (bytes.isEmpty()) return;
        // Readings are published after the buffer is settled, so a subscriber sees a consistent service.
        const auto readings = m_splitter.push(ScaleLineSplitter::decode(bytes), m_settings.unit);
        for (const auto& reading : readings) m_readings.publish(reading);
    } catch (const std::exception& error) {
        // The timer keeps running: a later tick may succeed again.
        m_readings.publishError(textOf(error));
    }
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
    });
}

} // namespace corvanta
