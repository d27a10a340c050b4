#include "core/async/process_runner.h"

#include "core/platform/child_processes.h"

#include <QCoroFuture>
#include <QPromise>

#include <memory>

namespace corvanta {

std::unique_ptr<QProcess> makeWorkerProcess() {
    auto process = std::make_unique<QProcess>();
    bindToProgramLifetime(*process);
    return process;
}

QCoro::Task<ProcessOutcome> runProcess(QProcess& process, QString program, QStringList arguments) {
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    auto finished = done->future();
    auto settle = [done] {
        if (!done->future().isFinished()) done->finish();
    };
    const auto onFinished = QObject::connect(&process, &QProcess::finished, &process, settle);
    const auto onError = QObject::connect(&process, &QProcess::errorOccurred, &process,
                                          [settle](QProcess::ProcessError error) {
                                              if (error == QProcess::FailedToStart) settle();
                                          });
    process.start(program, arguments);
    co_await finished;
    QObject::disconnect(onFinished);
    QObject::disconnect(onError);

    ProcessOutcome outcome;
    outcome.started = process.error() != QProcess::FailedToStart;
    outcome.errorString = process.errorString();
    if (outcome.started) {
        outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        outcome.standardOutput = process.readAllStandardOutput();
        outcome.standardError = process.readAllStandardError();
    }
    co_return outcome;
}

} // namespace corvanta
