/*
 * Measures two core costs: how long the composition root takes to reach its ready result on a
 * fresh empty profile, and how long one settings record takes to be saved and read back through a
 * newly opened preferences file.
 */
#include "bench.h"

#include "app/startup/composition_root.h"
#include "core/logging/app_logger.h"
#include "core/platform/preferences_store.h"
#include "core/container/service_container.h"
#include "features/settings/data/settings_repository.h"
#include "support/run_task.h"
#include "support/temp_profile.h"

#include <QElapsedTimer>

#include <algorithm>

using namespace corvanta;

// From CompositionRoot::initialize to the ready result on an empty profile (median of several runs).
CORVANTA_BENCH(startup) {
    qputenv("CORVANTA_CONFIG", "");
    std::vector<double> samples;
    // Each of the seven runs gets its own TempProfile, so no run reuses files that an earlier run
    // wrote.
    for (int i = 0; i < 7; ++i) {
        test::TempProfile profile;
        CompositionRoot::Options options;
        options.folders = profile.folders();
        options.createLogger = [] { return std::make_shared<AppLogger>(AppLogger::Options{false}); };
        QElapsedTimer timer;
        timer.start();
        auto result = test::runTask(CompositionRoot(options).initialize());
        samples.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(samples.begin(), samples.end());
    // This is index 3 of the seven sorted samples, which is the true median.
    bench::report("startup_to_ready_ms", samples[samples.size() / 2], "ms");
}

// Save a changed record and load it back through the real preferences file.
CORVANTA_BENCH(settings) {
    test::TempProfile profile;
    auto logger = std::make_shared<AppLogger>(AppLogger::Options{false});
    auto store = test::runTask(PreferencesStore::open(profile.file("prefs.ini")));
    SharedPreferencesSettingsRepository repository(store, logger);
    const int rounds = 200;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i) {
        auto settings = defaultAppSettings().copyWith({.cameraFps = i});
        test::runTask(repository.save(settings));
        // A new store and a new repository are opened over the same file, so the value is read
        // from the file and not from the repository that saved it.
        auto reopened = test::runTask(PreferencesStore::open(profile.file("prefs.ini")));
        SharedPreferencesSettingsRepository again(reopened, logger);
        if (test::runTask(again.load()).cameraFps != i) qFatal("settings did not round-trip");
    }
    // The total in ns is divided by 1e3 and by 200 rounds: 40,000,000 ns gives 200 us per round.
    bench::report("settings_roundtrip_us", timer.nsecsElapsed() / 1e3 / rounds, "us");
}
