#include "bench.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <cstdio>

namespace corvanta::bench {

std::vector<Benchmark>& registry() {
    static std::vector<Benchmark> benchmarks;
    return benchmarks;
}

void report(const QString& name, double value, const QString& unit, std::optional<double> baseline) {
    QJsonObject line{{QStringLiteral("bench"), name},
                     {QStringLiteral("value"), value},
                     {QStringLiteral("unit"), unit},
                     {QStringLiteral("baseline"), baseline ? QJsonValue(*baseline) : QJsonValue()},
                     {QStringLiteral("ratio"),
                      baseline && *baseline != 0 ? QJsonValue(value / *baseline) : QJsonValue()}};
    std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

} // namespace corvanta::bench

// Usage: corvanta_bench [filter] — runs the groups whose name contains the filter.
int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const QString filter = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    for (const auto& benchmark : corvanta::bench::registry()) {
        if (!filter.isEmpty() && !QString::fromLatin1(benchmark.name).contains(filter)) continue;
        benchmark.run();
    }
    return 0;
}
