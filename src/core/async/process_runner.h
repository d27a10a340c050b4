#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace corvanta {

struct ProcessOutcome {
    bool started = false;
    int exitCode = -1; // -1 when it did not start or crashed
    QString errorString;
    QByteArray standardOutput;
    QByteArray standardError;

    [[nodiscard]] bool succeeded() const { return started && exitCode == 0; }
};

// Starts `program` (no shell) on `process` and resumes when it has exited or failed to start.
// QCoro's own start() waits out its whole time-out when the program cannot be started at all.
[[nodiscard]] QCoro::Task<ProcessOutcome> runProcess(QProcess& process, QString program, QStringList arguments);

} // namespace corvanta
