#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace corvanta {

struct ProcessOutcome {
    bool started = false;
    int exitCode = -1; // -1 when it did not start or crashed
    QString errorString;
    QByteArray standardOutput; // empty when the output was handed out line by line
    QByteArray standardError;

    [[nodiscard]] bool succeeded() const { return started && exitCode == 0; }
};

// The one way the program makes a worker process (ffmpeg and the like): the process it returns
// dies with the program, whether the program exits, crashes or is killed. Children that must
// outlive the program are started with startDetached (core/platform) instead.
[[nodiscard]] std::unique_ptr<QProcess> makeWorkerProcess();

// Receives each line of standard output (without its line break) as soon as it is complete.
using OutputLineHandler = std::function<void(const QByteArray& line)>;

// Starts `program` (no shell) on `process` and resumes when it has exited or failed to start.
// `process` comes from makeWorkerProcess().
// QCoro's own start() waits out its whole time-out when the program cannot be started at all.
// With `onOutputLine`, standard output is handed out line by line while the program runs and
// standard error is collected as it arrives, so a long run keeps neither pipe waiting.
[[nodiscard]] QCoro::Task<ProcessOutcome> runProcess(QProcess& process, QString program, QStringList arguments,
                                                     OutputLineHandler onOutputLine = {});

} // namespace corvanta
