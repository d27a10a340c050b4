/*
 * Starts the program signed in on the record page with the simulated camera at low resolution, 15
 * fps and no audio, then reports three figures: resident memory after a short settle, process CPU
 * share over a 30 s idle spell, and the median time from a tracking scan's Enter to the recording
 * status. Station's constructor returns only once the record screen exists and the camera session
 * holds a value. Each of three parcels is scanned twice with the same code; after the second scan
 * the bench waits for the completed status before the next parcel.
 */
#include "bench.h"

#include "app/app_root.h"
#include "app/startup/composition_root.h"
#include "core/logging/app_logger.h"
#include "app/wiring/auth_providers.h"
#include "app/wiring/record_providers.h"
#include "app/wiring/settings_providers.h"
#include "features/auth/domain/auth_controller.h"
#include "app/frame/app_shell.h"
#include "features/record/domain/camera_session_controller.h"
#include "features/record/presentation/record_screen.h"
#include "features/record/domain/recording_controller.h"
#include "features/settings/domain/settings_controller.h"
#include "support/run_task.h"
#include "support/station.h"
#include "support/temp_profile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>

using namespace corvanta;
using namespace std::chrono_literals;

namespace {


// Adds user and system time over all threads of the process, so the result can exceed the wall
// time when several threads are busy.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Resident memory of this process, from the kernel's own count.
double residentMegabytes() {
    // VmRSS is given in kB, so dividing by 1024 gives MiB: "VmRSS:  153600 kB" yields 150.
    QFile status(QStringLiteral("/proc/self/status"));
    // -1 marks an unreadable status file, and also a file without a VmRSS line (the return at the
    // end).
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const auto& line : status.readAll().split('\n')) {
        if (!line.startsWith("VmRSS:")) continue;
        return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// The program started over a throw-away profile with the simulated camera, signed in and showing
// the record page at 1280×800.
struct Station : test::Station {
    // Null until the constructor's wait has seen the app create a RecordScreen.
    RecordScreen* screen = nullptr;

    Station()
        : test::Station({.prepare =
                             [](ServiceContainer& c) {
                                 test::runTask(c.read(settingsControllerProvider)
                                                   .setCameraSettings({.cameraResolution = CameraResolution::low,
                                                                       .cameraFps = 15,
                                                                       .recordAudio = false}));
                             },
                         .signInWith = allAppPermissions}) {
        // The pointer is read only after the wait, since the screen is created asynchronously
        // after sign-in.
        test::waitUntil([&] { return app().screen<RecordScreen>() != nullptr; });
        screen = app().screen<RecordScreen>();
        auto& session = container().read(cameraSessionControllerProvider);
        test::waitUntil([&] { return session.state().hasValue(); });
    }
    RecordingController& recording() { return container().read(recordingControllerProvider); }
};

} // namespace

CORVANTA_BENCH(record_screen) {
    Station station;
    QTest::qWait(500); // start-up work settles
    bench::report(QStringLiteral("record_screen_rss_mb"), residentMegabytes(), QStringLiteral("MB"), 150.0);

    // Idle: the page shown, the camera closed, only the one-second clock moving.
    {
        QEventLoop loop;
        QTimer::singleShot(30s, &loop, &QEventLoop::quit);
        QElapsedTimer wall;
        const double before = cpuSeconds();
        wall.start();
        loop.exec();
        // Process CPU seconds over wall seconds: 0.6 s of CPU across 30 s of wall time reports 2
        // %.
        const double percent = 100.0 * (cpuSeconds() - before) / (static_cast<double>(wall.nsecsElapsed()) / 1e9);
        bench::report(QStringLiteral("record_screen_idle_cpu_pct"), percent, QStringLiteral("%"), 2.0);
    }

    // From the scan's Enter to the published `recording` status, three parcels; the median.
    std::vector<double> startMs;
    auto* tracking = station.screen->trackingField();
    for (int parcel = 0; parcel < 3; ++parcel) {
        tracking->setFocus();
        // The argument fills %1, giving BENCH0001, BENCH1001 and BENCH2001, one distinct code per
        // parcel.
        QTest::keyClicks(tracking, QStringLiteral("BENCH%1001").arg(parcel));
        QElapsedTimer timer;
        // The timer starts after the typing, so only the Enter and what follows it are measured.
        timer.start();
        QTest::keyClick(tracking, Qt::Key_Return);
        if (!test::waitUntil([&] { return station.recording().state().status == RecordingStatus::recording; }, 30s))
            qFatal("bench: recording did not start");
        startMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        // Lets the recording run briefly before the same code is scanned again.
        QTest::qWait(300);
        tracking->setFocus();
        QTest::keyClicks(tracking, QStringLiteral("BENCH%1001").arg(parcel));
        QTest::keyClick(tracking, Qt::Key_Return);
        if (!test::waitUntil([&] { return station.recording().state().status == RecordingStatus::completed; }, 60s))
            qFatal("bench: recording was not saved");
    }
    std::sort(startMs.begin(), startMs.end());
    // With three sorted samples, index 1 is the median.
    bench::report(QStringLiteral("scan_to_recording_idle_ms"), startMs[startMs.size() / 2], QStringLiteral("ms"));
}
