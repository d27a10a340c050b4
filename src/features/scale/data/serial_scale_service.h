#pragma once

#include "features/scale/data/periodic_timer.h"
#include "features/scale/data/scale_line_splitter.h"
#include "features/scale/domain/scale_reading_stream.h"
#include "features/scale/domain/scale_service.h"

#include <QObject>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>

template <class T>
class QPromise;

namespace corvanta {

class SerialPort;
class SerialPortDriver;

// Reads the scale on a serial port, or simulates one. Connects and disconnects run one after
// another on an operation chain; at most one port and one timer are active at any time.
class SerialScaleService final : public ScaleService {
public:
    static constexpr std::chrono::milliseconds pollPeriod{50};
    static constexpr std::chrono::milliseconds simulatorPeriod{350};
    // The simulated weight settles on this tick and stays stable from then on.
    static constexpr int simulatorSettledTick = 8;
    static constexpr double simulatorStep = 0.013;

    explicit SerialScaleService(std::unique_ptr<SerialPortDriver> driver,
                                PeriodicTimerFactory timers = eventLoopTimers());
    ~SerialScaleService() override;
    SerialScaleService(const SerialScaleService&) = delete;
    SerialScaleService& operator=(const SerialScaleService&) = delete;

    ScaleReadingStream& connect(ScaleSettings settings) override;
    [[nodiscard]] QCoro::Task<> disconnect() override;
    [[nodiscard]] QStringList availablePorts() override;

    [[nodiscard]] ScaleReadingStream& readings() { return m_readings; }
    [[nodiscard]] bool isPortOpen() const { return m_port != nullptr; }
    [[nodiscard]] bool isPolling() const { return m_pollTimer != nullptr; }
    [[nodiscard]] bool isSimulating() const { return m_simulatorTimer != nullptr; }
    [[nodiscard]] const QString& lineBuffer() const { return m_splitter.buffer(); }

private:
    struct Step {
        std::function<void()> work;
        std::shared_ptr<QPromise<void>> done;
    };

    void enqueue(std::function<void()> work, std::shared_ptr<QPromise<void>> done = {});
    void runSteps();

    void open(const ScaleSettings& settings);
    void openSerial(const ScaleSettings& settings);
    void openSimulator();
    void close();
    void pollTick();
    void simulatorTick();

    std::unique_ptr<SerialPortDriver> m_driver;
    PeriodicTimerFactory m_timers;
    ScaleReadingStream m_readings;
    // Context of the queued chain runs; dropped runs die with it.
    QObject m_context;
    std::deque<Step> m_steps;
    bool m_runScheduled = false;

    ScaleSettings m_settings;
    std::unique_ptr<SerialPort> m_port;
    std::unique_ptr<PeriodicTimer> m_pollTimer;
    std::unique_ptr<PeriodicTimer> m_simulatorTimer;
    int m_simulatorCount = 0;
    ScaleLineSplitter m_splitter;
};

} // namespace corvanta
