#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace corvanta::bench {

// One figure, printed as one JSON line:
// {"bench": NAME, "value": N, "unit": U, "baseline": N or null, "ratio": N or null}
void report(const QString& name, double value, const QString& unit, std::optional<double> baseline = std::nullopt);

struct Benchmark {
    const char* name;
    std::function<void()> run;
};

std::vector<Benchmark>& registry();

// The child process of the kill figure (corvanta_bench --record-until-killed FOLDER).
int recordUntilKilled(const QString& temporary);

struct Registration {
    Registration(const char* name, std::function<void()> run) { registry().push_back({name, std::move(run)}); }
};

} // namespace corvanta::bench

// Defines a benchmark group; its body calls `report` for each figure it measures.
#define CORVANTA_BENCH(id)                                                                                   \
    static void bench_##id();                                                                                \
    static const corvanta::bench::Registration bench_registration_##id(#id, bench_##id);                     \
    static void bench_##id()
