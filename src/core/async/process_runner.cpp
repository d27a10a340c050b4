/*
 * Runs a child process as an awaitable task and reports how it ended. A shared promise is finished
 * once, by `finished` or by a failure to start, and the coroutine resumes on that. With a line
 * handler, standard output is split into lines as it arrives and standard error is gathered
 * alongside. Without one, both streams are read whole at the end. Every connection is dropped
 * after the await, so a reused QProcess no longer calls into this run.
 */
#include "core/async/process_runner.h"

#include "core/platform/child_processes.h"

#include <QCoroFuture>
#include <QPromise>

#include <memory>

namespace corvanta {

namespace {

// Splits standard output into lines as it arrives; the last line may lack its line break.
class LineReader {
public:
    explicit LineReader(OutputLineHandler handler) : m_handler(std::move(handler)) {}

    // Example: the pending buffer holds "ab" and "cd\nef" arrives. The handler gets "abcd", and
    // "ef" stays pending until a newline arrives or `finish()` runs.
    void append(const QByteArray& bytes) {
        m_pending += bytes;
        qsizetype start = 0;
        for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n', start)) {
            emitLine(QByteArrayView(m_pending).sliced(start, end - start));
            start = end + 1;
        }
        m_pending.remove(0, start);
    }

    void finish() {
        // Flushes a last line that had no line break; an empty buffer emits nothing.
        if (!m_pending.isEmpty()) emitLine(m_pending);
        m_pending.clear();
    }

private:
    void emitLine(QByteArrayView line) {
        // Drops the carriage return of a CRLF ending, so Windows output gives the same lines.
        if (line.endsWith('\r')) line.chop(1);
        m_handler(line.toByteArray());
    }

    OutputLineHandler m_handler;
    QByteArray m_pending;
};

} // namespace

std::unique_ptr<QProcess> makeWorkerProcess() {
    auto process = std::make_unique<QProcess>();
    bindToProgramLifetime(*process);
    return process;
}

QCoro::Task<ProcessOutcome> runProcess(QProcess& process, QString program, QStringList arguments,
                                       OutputLineHandler onOutputLine) {
    // A one-shot completion signal. `settle` checks `isFinished` because both `finished` and an
    // error could reach it, and the promise must be finished only once.
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    auto finished = done->future();
    auto settle = [done] {
        if (!done->future().isFinished()) done->finish();
    };
    const auto onFinished = QObject::connect(&process, &QProcess::finished, &process, settle);
    const auto onError = QObject::connect(&process, &QProcess::errorOccurred, &process,
                                          [settle](QProcess::ProcessError error) {
                                              // Only FailedToStart settles here, because Qt still
                                              // emits `finished` after other errors such as a
                                              // crash.
                                              if (error == QProcess::FailedToStart) settle();
                                          });

    // Streaming is chosen by whether a handler was passed. The LineReader is made either way but
    // only fed when streaming.
    const bool streaming = static_cast<bool>(onOutputLine);
    auto lines = std::make_shared<LineReader>(std::move(onOutputLine));
    auto collectedError = std::make_shared<QByteArray>();
    QMetaObject::Connection onOutput;
    QMetaObject::Connection onErrorOutput;
    if (streaming) {
        onOutput = QObject::connect(&process, &QProcess::readyReadStandardOutput, &process,
                                    [&process, lines] { lines->append(process.readAllStandardOutput()); });
        onErrorOutput = QObject::connect(&process, &QProcess::readyReadStandardError, &process,
                                         [&process, collectedError] { *collectedError += process.readAllStandardError(); });
    }

    // Started only after every connection is made, so no early signal is missed.
    process.start(program, arguments);
    co_await finished;
    // Disconnecting the default-constructed output connections in the non-streaming case is
    // harmless.
    QObject::disconnect(onFinished);
    QObject::disconnect(onError);
    QObject::disconnect(onOutput);
    QObject::disconnect(onErrorOutput);

    ProcessOutcome outcome;
    // A process that never started leaves the exit code and both outputs at their defaults; only
    // the error string is filled in.
    outcome.started = process.error() != QProcess::FailedToStart;
    outcome.errorString = process.errorString();
    if (outcome.started) {
        // A crash is reported as exit code -1, because `exitCode()` has no meaning after an
        // abnormal exit.
        outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        if (streaming) {
            // Reads what arrived after the last `readyRead`, then flushes a final line that had no
            // line break. Standard error is what was gathered plus any remainder.
            lines->append(process.readAllStandardOutput());
            lines->finish();
            outcome.standardError = *collectedError + process.readAllStandardError();
        } else {
            outcome.standardOutput = process.readAllStandardOutput();
            outcome.standardError = process.readAllStandardError();
        }
    }
    co_return outcome;
}

} // namespace corvanta
