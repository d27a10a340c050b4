/*
 * Entry point for the benchmark binary. Groups registered in registry() run in registration order,
 * each one printing results through report() as one JSON object per line on stdout. A single
 * argument is a substring filter on group names. The --record-until-killed form runs a separate
 * mode instead of the groups.
 */
#include "bench.h"

#include <QApplication>
#include <nlohmann/json.hpp>
#include <QStandardPaths>

#include <cstdio>

namespace corvanta::bench {

// A function-local static is built on first use, so it exists whenever it is first called, even
// during static initialization.
std::vector<Benchmark>& registry() {
    static std::vector<Benchmark> benchmarks;
    return benchmarks;
}

// Keys keep insertion order. The baseline is null when absent, and the ratio is null when there is
// no baseline or it is zero; a value of 12 with a baseline of 4 gives a ratio of 3. Flushing makes
// each line visible at once even when stdout is a pipe.
void report(const QString& name, double value, const QString& unit, std::optional<double> baseline) {
    nlohmann::ordered_json line;
    line["bench"] = name.toStdString();
    line["value"] = value;
    line["unit"] = unit.toStdString();
    line["baseline"] = baseline ? nlohmann::ordered_json(*baseline) : nlohmann::ordered_json();
    line["ratio"] = baseline && *baseline != 0 ? nlohmann::ordered_json(value / *baseline) : nlohmann::ordered_json();
    std::printf("%s\n", line.dump().c_str());
    std::fflush(stdout);
}

} // namespace corvanta::bench

// Usage: corvanta_bench [filter] — runs the groups whose name contains the filter.
int main(int argc, char* argv[]) {
    // The platform is chosen when QApplication is constructed, so the offscreen default has to be
    // set before it and only when the caller set none.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    if (argc == 3 && QByteArray(argv[1]) == "--record-until-killed")
        return corvanta::bench::recordUntilKilled(QString::fromLocal8Bit(argv[2]));
    const QString filter = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    for (const auto& benchmark : corvanta::bench::registry()) {
        // An empty filter runs every group.
        if (!filter.isEmpty() && !QString::fromLatin1(benchmark.name).contains(filter)) continue;
        benchmark.run();
    }
    return 0;
}
