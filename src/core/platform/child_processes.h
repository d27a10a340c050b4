#pragma once

#include <QString>
#include <QStringList>

class QProcess;

namespace corvanta {

// Ties a child process, before it is started, to this program's life: when the program ends in
// any way (crash, kill, the session ending) the system ends the child as well. Linux: the child
// asks the kernel for SIGKILL when its parent dies. Windows: the child joins a job object that
// kills its members when the program's last handle to it closes.
// Start the process from the thread that lives as long as the program (the UI thread): Linux
// sends the signal when the starting thread ends, not only the process.
void bindToProgramLifetime(QProcess& process);

// Starts a program that must outlive this one (the downloaded installer) on purpose, with no tie
// to this program's life. Returns its process id; throws ProcessError when it cannot start.
qint64 startDetached(const QString& program, const QStringList& arguments, const QString& workingDirectory = {});

} // namespace corvanta
