#pragma once

#include "core/async/clock.h"
#include "features/scale/data/scale_line_splitter.h"
#include "features/scale/domain/scale_reading_stream.h"
#include "features/scale/domain/scale_service.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

template <class T>
class QPromise;

namespace corvanta {

class SerialExecutor;
class SerialPortDriver;

// Reads the scale on a serial port, or simulates one. Connects and disconnects run one after
// another on an operation chain; at most one port and one timer are active at any time.
// Every call into the serial library runs on one worker thread of the service, since opening a
// port can hang for seconds (Bluetooth virtual ports, adapters that re-enumerate). Timers,
// the line buffer and everything published stay on the thread that owns the service.
class SerialScaleService final : public ScaleService {
public:
    static constexpr std::chrono::milliseconds pollPeriod{50};
    static constexpr std::chrono::milliseconds simulatorPeriod{350};
    // The simulated weight settles on this tick and stays stable from then on.
    static constexpr int simulatorSettledTick = 8;
    static constexpr double simulatorStep = 0.013;

    explicit SerialScaleService(std::unique_ptr<SerialPortDriver> driver,
                                std::shared_ptr<Clock> clock = std::make_shared<SystemClock>());
    ~SerialScaleService() override;
    SerialScaleService(const SerialScaleService&) = delete;
    SerialScaleService& operator=(const SerialScaleService&) = delete;

    ScaleReadingStream& connect(ScaleSettings settings) override;
    [[nodiscard]] QCoro::Task<> disconnect() override;
    [[nodiscard]] QCoro::Task<QStringList> availablePorts() override;

    [[nodiscard]] ScaleReadingStream& readings() { return m_readings; }
    [[nodiscard]] bool isPortOpen() const { return m_portOpen; }
    [[nodiscard]] bool isPolling() const { return m_pollTimer != nullptr; }
    [[nodiscard]] bool isSimulating() const { return m_simulatorTimer != nullptr; }
    [[nodiscard]] const QString& lineBuffer() const { return m_splitter.buffer(); }
    // No step queued or running and no read in flight.
    [[nodiscard]] bool isSettled() const { return m_steps.empty() && !m_chainRunning && !m_readInFlight; }

private:
    struct Worker;
    struct Step {
        std::function<QCoro::Task<>()> work;
        std::shared_ptr<QPromise<void>> done;
    };

    void enqueue(std::function<QCoro::Task<>()> work, std::shared_ptr<QPromise<void>> done = {});
    [[nodiscard]] QCoro::Task<> runSteps();
    SerialExecutor& executor();

    [[nodiscard]] QCoro::Task<> open(ScaleSettings settings);
    [[nodiscard]] QCoro::Task<> close();
    void pollTick();
    [[nodiscard]] QCoro::Task<> readWaiting();
    void simulatorTick();

    std::shared_ptr<Clock> m_clock;
    ScaleReadingStream m_readings;
    // Guards resumptions and queued chain runs: they stop once the service is gone.
    QObject m_context;
    std::deque<Step> m_steps;
    bool m_chainRunning = false;

    // The driver and the open port; touched only by jobs on the worker. Created on first use,
    // so a simulator-only service never starts a thread.
    std::shared_ptr<Worker> m_worker;
    std::unique_ptr<SerialExecutor> m_executor;

    ScaleSettings m_settings;
    bool m_portOpen = false;
    // Bumped whenever the port is opened or closed; a read that comes back for an older port is dropped.
    std::uint64_t m_portGeneration = 0;
    bool m_readInFlight = false;
    std::unique_ptr<Clock::Timer> m_pollTimer;
    std::unique_ptr<Clock::Timer> m_simulatorTimer;
    int m_simulatorCount = 0;
    ScaleLineSplitter m_splitter;
};

} // namespace corvanta
