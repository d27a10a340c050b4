// The library screen over 100,000 recordings: opening it, one search keystroke, its memory.
#include "app/wiring/screen_services.h"
#include "bench.h"

#include "core/database/app_database.h"
#include "app/wiring/auth_providers.h"
#include "features/auth/domain/auth_controller.h"
#include "features/library/domain/recent_recordings.h"
#include "features/library/domain/recording_filter.h"
#include "features/library/presentation/recordings_screen.h"
#include "app/wiring/library_providers.h"
#include "support/account_fixture.h"
#include "support/library_rows.h"
#include "support/run_task.h"
#include "support/test_container.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

using namespace corvanta;

namespace {

constexpr int kRows = 100000;
const QString kPassword = QStringLiteral("bench-library-pw");

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// CPU time of the calling (UI) thread in ms: the machine is shared by several builds, so the
// wall-clock figures carry the waits for a core; this is the work itself.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double residentMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const auto& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// A signed-in container over the profile's database, as the program has it before the library
// is first opened (nothing has read the recent list yet).
struct Desk {
    std::unique_ptr<test::TestContainer> station;

    Desk(const test::TempProfile& profile, test::AccountFixture& accounts) {
        ServiceContainer::Overrides overrides;
        overrides.set(userRepositoryProvider, std::shared_ptr<UserRepository>(accounts.repository));
        station = std::make_unique<test::TestContainer>(
            profile, test::TestContainer::Setup{.settings = defaultAppSettings(), .overrides = std::move(overrides)});
        auto& auth = station->container->read(authControllerProvider);
        test::waitUntil([&] { return auth.state().initialized; });
        if (!test::runTask(auth.signIn(QStringLiteral("packer"), kPassword))) qFatal("sign-in refused");
    }
    [[nodiscard]] ServiceContainer& services() const { return *station->container; }
};

} // namespace

CORVANTA_BENCH(library_screen) {
    test::AccountFixture accounts;
    accounts.store({test::AccountFixture::account(QStringLiteral("packer"), kPassword)});
    test::TempProfile profile;
    {
        Desk seeding(profile, accounts);
        test::seedLibrary(*seeding.station->database, kRows, QDateTime::currentDateTime(), profile.file(QStringLiteral("library")));
    }

    // Opening: from making the screen to its first page painted, each time in a fresh program
    // (the list not yet read); beside it, when the whole list had arrived.
    std::vector<double> openMs, fullMs, openCpuMs;
    for (int round = 0; round < 5; ++round) {
        Desk desk(profile, accounts);
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = threadCpuMs();
        auto& recent = desk.services().read(recentRecordingsProvider);
        double headMs = 0;
        QObject::connect(&recent, &ControllerBase::changed, [&] {
            if (headMs == 0 && recent.state().hasValue()) headMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        });
        auto screen = std::make_unique<RecordingsScreen>(recordingsScreenServices(desk.services()));
        screen->resize(1280, 800);
        screen->show();
        const double shownMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        test::waitUntil([&] { return !screen->cards().empty(); }, std::chrono::seconds(30));
        screen->repaint();
        openMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        openCpuMs.push_back(threadCpuMs() - cpuStart);
        test::waitUntil([&] { return !recent.state().isLoading(); }, std::chrono::seconds(30));
        fullMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        if (screen->filteredCount() != kRows) qFatal("listed %d rows", screen->filteredCount());
        std::fprintf(stderr, "open round %d: screen made %.1f ms, first rows %.1f ms, first page %.1f ms (UI thread cpu %.1f ms), "
                     "whole list %.1f ms\n", round, shownMs, headMs, openMs.back(), openCpuMs.back(), fullMs.back());
    }
    bench::report(QStringLiteral("library_open_100k_ms"), median(openMs), QStringLiteral("ms"), median(fullMs));
    bench::report(QStringLiteral("library_open_100k_cpu_ms"), median(openCpuMs), QStringLiteral("ms"));

    // One keystroke: filter the loaded list, page it and re-render and paint the page. Typed
    // queries that keep changing the first page (order numbers, tracking numbers, digits).
    Desk desk(profile, accounts);
    const double before = residentMiB();
    auto screen = std::make_unique<RecordingsScreen>(recordingsScreenServices(desk.services()));
    screen->resize(1280, 800);
    screen->show();
    auto& recent = desk.services().read(recentRecordingsProvider);
    test::waitUntil([&] { return !recent.state().isLoading() && !screen->cards().empty(); }, std::chrono::seconds(30));
    screen->repaint();
    QApplication::processEvents();
    const double withScreen = residentMiB();
    bench::report(QStringLiteral("library_rss_100k_mb"), withScreen, QStringLiteral("MiB"), before);
    std::fprintf(stderr, "rss: %.1f MiB before the screen, %.1f MiB with it over %d rows (%zu cards)\n", before,
                 withScreen, kRows, screen->cards().size());

    std::vector<double> keyMs, keyCpuMs, filterOnlyMs;
    const auto& list = *recent.state().value();
    for (const auto* query : {"so-5009", "th10004", "77", "SO-51234", "1"}) {
        for (const QChar c : QString::fromLatin1(query)) {
            QElapsedTimer timer;
            timer.start();
            const double cpuStart = threadCpuMs();
            QTest::keyClick(screen->searchField(), c.toLatin1());
            screen->repaint();
            keyMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
            keyCpuMs.push_back(threadCpuMs() - cpuStart);
            // The filter alone over the same list and text.
            timer.restart();
            const auto passing = screen->filter().apply(list);
            filterOnlyMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
            if (static_cast<int>(passing.size()) != screen->filteredCount()) qFatal("filter mismatch");
            QApplication::processEvents();
        }
        screen->searchField()->clear();
        QApplication::processEvents();
    }
    bench::report(QStringLiteral("library_filter_100k_ms"), median(keyMs), QStringLiteral("ms"), median(filterOnlyMs));
    bench::report(QStringLiteral("library_filter_100k_cpu_ms"), median(keyCpuMs), QStringLiteral("ms"));
    bench::report(QStringLiteral("library_filter_100k_max_ms"), *std::max_element(keyMs.begin(), keyMs.end()),
                  QStringLiteral("ms"), *std::max_element(filterOnlyMs.begin(), filterOnlyMs.end()));
}
