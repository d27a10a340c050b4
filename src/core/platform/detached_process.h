#pragma once

#include <QString>
#include <QStringList>

namespace corvanta {

// Starts `program` with `arguments` (no shell) as a process of its own that outlives this one.
// Returns once it has started; throws ProcessError when it cannot be started.
void startDetached(const QString& program, const QStringList& arguments = {});

} // namespace corvanta
