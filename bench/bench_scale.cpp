/*
 * Measures two things for the scale feature. First, how many lines per second the shared protocol
 * parser handles, against a baseline that compiles the pattern anew for every line. Second, what
 * an idle connected serial scale costs: CPU share and poll count over a fixed window, compared
 * with the same window of an empty event loop. Each run uses a fixed set of scale lines. The
 * serial side uses a scripted driver whose shared state counts the queries the service sends.
 */
#include "bench.h"

#include "features/scale/data/serial_scale_service.h"
#include "features/scale/domain/scale_protocol_parser.h"
#include "support/scale/scripted_serial_driver.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTimer>

#include <sys/resource.h>

using namespace corvanta;

namespace {

// Lines as scales send them: status words, signs, spaces, units in either case, status-only lines.
const QStringList kLines{
    QStringLiteral("ST,GS,+  1.250kg"), QStringLiteral("US,GS,+  1.262kg"), QStringLiteral("ST,NT,  0.850 LB"),
    QStringLiteral("W1 12.5 kg"),       QStringLiteral("12,75 g"),          QStringLiteral("-0.40kg"),
    QStringLiteral("OL"),               QStringLiteral("ST,GS,-  0.002 kg"), QStringLiteral("   1523 g  "),
    QStringLiteral("US,NT,+ 12.40 lbs"),
};

// Adds user and system CPU time for the whole process, converting each timeval from seconds plus
// microseconds.
double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Turns the event loop for `window` and returns the share of one core the process used.
double cpuPercentOver(std::chrono::milliseconds window) {
    // The loop runs until the single-shot timer quits it, so the window passes with events still
    // being processed. CPU seconds divided by wall seconds, times 100, gives the share of one
    // core; 0.5 s of CPU over 10 s is 5%.
    QEventLoop loop;
    QTimer::singleShot(window, &loop, &QEventLoop::quit);
    QElapsedTimer wall;
    const double cpuBefore = processCpuSeconds();
    wall.start();
    loop.exec();
    const double cpu = processCpuSeconds() - cpuBefore;
    return 100.0 * cpu / (static_cast<double>(wall.nsecsElapsed()) / 1e9);
}

template <class Parse>
double linesPerSecond(Parse parse) {
    // Parses whole passes over the list until at least one second has passed, so parsed counts in
    // steps of the list size. The rate is lines divided by measured seconds.
    qint64 parsed = 0;
    int found = 0;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 1000) {
        for (const auto& line : kLines) found += parse(line) ? 1 : 0;
        parsed += kLines.size();
    }
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    // If nothing matched, the rate would be measuring a parser that rejects every line, so the run
    // stops.
    if (found == 0) qFatal("no line parsed");
    return static_cast<double>(parsed) / seconds;
}

} // namespace

CORVANTA_BENCH(scale) {
    const auto& parser = ScaleProtocolParser::shared();
    // Baseline: only building the expression anew per line and finding its last match.
    const double rebuilt = linesPerSecond([](const QString& line) {
        const QRegularExpression expression(
            QStringLiteral("([-+]?\\s*\\d+(?:[.,]\\d+)?)\\s*(kg|kgs|g|lb|lbs)?"),
            QRegularExpression::CaseInsensitiveOption);
        QRegularExpressionMatch last;
        auto matches = expression.globalMatch(line.trimmed());
        while (matches.hasNext()) last = matches.next();
        return last.hasMatch();
    });
    // Uses the shared parser instance with kg passed as the unit, and counts a line as found when
    // a reading comes back.
    const double parsed = linesPerSecond([&](const QString& line) { return parser.parse(line, ScaleWeightUnit::kg).has_value(); });
    bench::report(QStringLiteral("scale_parse_lines_per_s"), parsed, QStringLiteral("lines/s"), rebuilt);

    // A connected serial scale that sends nothing, on the real 50 ms event-loop timer.
    const auto window = std::chrono::seconds(10);
    // Measured before the service exists, so this is the event loop's cost with no scale attached.
    const double idleLoop = cpuPercentOver(window);
    auto serial = std::make_shared<test::ScriptedSerialDriver::Shared>();
    SerialScaleService service(std::make_unique<test::ScriptedSerialDriver>(serial));
    service.connect(ScaleSettings{.connectionType = ScaleConnectionType::serial, .portName = QStringLiteral("COM3")});
    // The port opens on the service's worker; the result comes back through the event loop.
    QEventLoop settle;
    QTimer opened;
    // Checks every 1 ms whether the service reports polling, with a 5 s cap so the loop cannot
    // wait forever.
    QObject::connect(&opened, &QTimer::timeout, &settle, [&] {
        if (service.isPolling()) settle.quit();
    });
    opened.start(1);
    QTimer::singleShot(std::chrono::seconds(5), &settle, &QEventLoop::quit);
    settle.exec();
    opened.stop();
    if (!service.isPolling()) qFatal("the scale service did not start polling");
    // The query count is read just before the window, so the difference counts only the ticks
    // inside it; 10 s at 50 ms per tick gives the 200 passed as the baseline.
    const long long queriesBefore = serial->waitingQueries;
    const double polling = cpuPercentOver(window);
    bench::report(QStringLiteral("scale_idle_poll_cpu_pct"), polling, QStringLiteral("% of one core"), idleLoop);
    bench::report(QStringLiteral("scale_idle_poll_ticks_10s"),
                  static_cast<double>(serial->waitingQueries - queriesBefore), QStringLiteral("ticks"), 200.0);
}
