#pragma once

#include "features/record/capture/capture_source.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>
#include <memory>

namespace corvanta {

// A camera with a microphone for machines without either, on a thread of its own: a picture that
// is bright in even seconds and dark in odd ones, with a bar sweeping across, and a tone that
// sounds in the bright seconds only. Picture and tone change together, so a recording shows
// whether its sound lines up. The preview adds the clock and the camera's name.
class SimulatedCaptureSource final : public CaptureSource {
    Q_OBJECT
public:
    struct Options {
        QString name;
        QSize size{1280, 720};
        int fps = 30;
        int previewFps = 15;
        bool withSound = true;
        std::chrono::milliseconds openDelay{0};
        QString openFailure; // an error code to refuse opening with
    };
    static constexpr auto refusedDescription = "The simulated camera refused to open.";

    explicit SimulatedCaptureSource(Options options, QObject* parent = nullptr);
    ~SimulatedCaptureSource() override;

    QCoro::Task<> open() override;
    QCoro::Task<> close() override;

    // Whether the picture is bright (and the tone sounds) at this time since the source started.
    [[nodiscard]] static bool isMarked(qint64 sinceStartNs) { return (sinceStartNs / 1'000'000'000) % 2 == 0; }

private:
    void run();
    void stopThread();

    Options m_options;
    // A Qt thread, not a bare one: the preview paints text, and the fonts a thread used are let go
    // in order only when Qt ends the thread itself (mingw's thread-exit clean-up crashes on them).
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_running{false};
};

} // namespace corvanta
