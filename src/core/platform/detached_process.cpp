#include "core/platform/detached_process.h"

#include "core/errors/app_error.h"

#include <QProcess>

namespace corvanta {

void startDetached(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // No standard streams shared with the station: it may end right after this.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!process.startDetached())
        throw ProcessError(program, arguments, QStringLiteral("Cannot start %1: %2").arg(program, process.errorString()));
}

} // namespace corvanta
