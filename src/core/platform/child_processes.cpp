#include "core/platform/child_processes.h"

#include "core/errors/app_error.h"

#include <QProcess>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>
#endif

namespace corvanta {

#ifdef Q_OS_WIN

namespace {

// One job for the program's whole life; the handle is deliberately never closed, so the system
// closes it (and kills every member) when the program ends, however it ends.
HANDLE programJob() {
    static const HANDLE job = [] {
        HANDLE created = CreateJobObjectW(nullptr, nullptr);
        if (!created) return HANDLE(nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!SetInformationJobObject(created, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
            CloseHandle(created);
            return HANDLE(nullptr);
        }
        return created;
    }();
    return job;
}

} // namespace

void bindToProgramLifetime(QProcess& process) {
    // QProcess emits started() from inside start(), before the child has run any time slice of
    // the event loop; the tools started here (ffmpeg) start no children of their own meanwhile.
    QObject::connect(&process, &QProcess::started, &process, [target = &process] {
        const HANDLE job = programJob();
        if (!job) {
            target->kill(); // never leave a child the program cannot take down with it
            return;
        }
        HANDLE child = OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, DWORD(target->processId()));
        const bool joined = child && AssignProcessToJobObject(job, child);
        if (child) CloseHandle(child);
        if (!joined) target->kill();
    });
}

#else

void bindToProgramLifetime(QProcess& process) {
    // Recorded before fork: in the child, getpid() would be the child's own id.
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        // Between fork and exec: async-signal-safe calls only.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) ::_exit(127);
        // The program may have died before the request was made; then nobody would send it.
        if (::getppid() != parent) ::_exit(127);
    });
}

#endif

qint64 startDetached(const QString& program, const QStringList& arguments, const QString& workingDirectory) {
    qint64 pid = 0;
    if (!QProcess::startDetached(program, arguments, workingDirectory, &pid))
        throw ProcessError(program, arguments, QStringLiteral("Cannot start ") + program);
    return pid;
}

} // namespace corvanta
