// A scripted shift at the desk: 50 parcels scanned at scanner speed through the whole program, with
// both cores busy and, where the fixtures built it, the fake GStreamer camera offering raw YUY2 at
// 1080p first. Each parcel: its order number and label scanned (the next parcel's right after the
// last stop, while that clip is still saved), a short packing, the stop scan; every fifth stop is
// scanned on the library page. Figures: the median time from a start scan's Enter to the capture
// confirmed (`recording` for that parcel), and how many parcels did not end as exactly one clip
// with their own tracking and order number.
#include "bench.h"

#include "app/app_root.h"
#include "app/frame/app_shell.h"
#include "app/wiring/library_providers.h"
#include "app/wiring/record_providers.h"
#include "app/wiring/settings_providers.h"
#include "features/library/domain/recording.h"
#include "features/library/domain/recording_repository.h"
#include "features/record/domain/recording_controller.h"
#include "features/record/presentation/record_screen.h"
#include "features/settings/domain/settings_controller.h"
#include "record/media_probe.h"
#include "support/run_task.h"
#include "support/station.h"

#include <QApplication>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <map>

using namespace corvanta;
using namespace std::chrono_literals;

namespace {

// Scans come at scanner speed, with the event loop turning between labels.
void scan(test::Station& station, const QString& code) {
    QTest::qWait(15);
    station.typeScan(code);
}

} // namespace

CORVANTA_BENCH(desk_shift) {
    QString backend = QStringLiteral("simulated");
    CameraResolution resolution = CameraResolution::low;
#ifdef CORVANTA_FAKE_CAMERA_DIR
    qputenv("GST_PLUGIN_PATH", CORVANTA_FAKE_CAMERA_DIR);
    qputenv("GST_REGISTRY", CORVANTA_FAKE_CAMERA_DIR "/registry.bin");
    qputenv("CORVANTA_FAKE_CAMERA_CAPS", "video/x-raw,format=YUY2,width=1920,height=1080,framerate=30/1;"
                                         "video/x-raw,format=I420,width=1280,height=720,framerate=30/1");
    backend = QStringLiteral("platform");
    resolution = CameraResolution::veryHigh;
#endif
    const int parcels = qEnvironmentVariableIsSet("CORVANTA_BENCH_SHIFT_PARCELS")
                            ? qEnvironmentVariableIntValue("CORVANTA_BENCH_SHIFT_PARCELS")
                            : 50;
    test::Station station({.cameraBackend = backend,
                           .prepare =
                               [resolution](ServiceContainer& c) {
                                   test::runTask(c.read(settingsControllerProvider)
                                                     .setCameraSettings({.cameraResolution = resolution,
                                                                         .cameraFps = 30,
                                                                         .recordAudio = false}));
                               },
                           .signInWith = allAppPermissions});
    test::waitUntil([&] { return station.app().screen<RecordScreen>() != nullptr; });
    auto& recording = station.container().read(recordingControllerProvider);
    test::BusyLoops load;

    std::vector<double> startMs;
    std::map<QString, QString> expected; // tracking → order
    for (int parcel = 1; parcel <= parcels; ++parcel) {
        const QString tracking = QStringLiteral("TH%1").arg(8000000000LL + parcel);
        const QString order = QStringLiteral("SO-%1").arg(parcel);
        expected[tracking] = order;
        // The order number goes into the order field once the page has put the focus there.
        test::waitUntil([&] {
            auto* screen = station.app().screen<RecordScreen>();
            return screen && QApplication::focusWidget() == static_cast<QWidget*>(screen->orderField());
        }, 10s);
        scan(station, order);
        QElapsedTimer timer;
        timer.start();
        scan(station, tracking);
        if (!test::waitUntil([&] {
                return recording.state().status == RecordingStatus::recording &&
                       recording.state().trackingNumber == std::optional<QString>(tracking);
            }, 60s)) {
            std::fprintf(stderr, "parcel %d never started recording\n", parcel);
            continue;
        }
        startMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        QTest::qWait(400 + (parcel * 137) % 600); // packing
        if (parcel % 5 == 0) test::runTask(station.app().shell()->goTo(QStringLiteral("/recordings")));
        scan(station, tracking);
    }
    test::waitUntil([&] { return !recording.isBusy(); }, 120s);

    const auto rows = test::runTask(station.container().read(recordingRepositoryProvider).getRecent(parcels * 2));
    std::map<QString, int> clips;
    int mislabelled = 0;
    for (const auto& row : rows) {
        ++clips[row.trackingNumber];
        const auto wanted = expected.find(row.trackingNumber);
        if (wanted == expected.end() || row.orderNumber.value_or(QString()) != wanted->second) ++mislabelled;
    }
    int lost = 0;
    for (const auto& [tracking, order] : expected) {
        if (clips[tracking] != 1) ++lost;
    }
    std::sort(startMs.begin(), startMs.end());
    bench::report(QStringLiteral("scan_to_recording_ms"), startMs.empty() ? -1 : startMs[startMs.size() / 2],
                  QStringLiteral("ms (median of %1 parcels, both cores busy, %2 camera)").arg(startMs.size()).arg(backend));
    bench::report(QStringLiteral("scans_lost"), lost + mislabelled,
                  QStringLiteral("parcels of %1 without exactly one clip of their own, or with another's label").arg(parcels),
                  0);
}
