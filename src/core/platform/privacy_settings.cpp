/*
 * Starts the desktop's own camera or microphone privacy page as a detached process and returns
 * without waiting for it to finish.
 */
#include "core/platform/privacy_settings.h"

#include "core/errors/app_error.h"
#include "core/platform/child_processes.h"

#include <QStandardPaths>

namespace corvanta {

QCoro::Task<> openPrivacySettings(MediaPermissionTarget target) {
    const bool camera = target == MediaPermissionTarget::camera;
#ifdef Q_OS_WIN
    const QString program = QStringLiteral("explorer.exe");
    const QStringList arguments{camera ? QStringLiteral("ms-settings:privacy-webcam")
                                       : QStringLiteral("ms-settings:privacy-microphone")};
#else
    // findExecutable searches PATH and returns an empty string when the program is absent; that
    // case becomes a ProcessError carrying a message for the user.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("gnome-control-center"));
    const QStringList arguments{camera ? QStringLiteral("camera") : QStringLiteral("microphone")};
    if (program.isEmpty()) {
        throw ProcessError(QStringLiteral("gnome-control-center"), arguments,
                           QStringLiteral("ไม่พบโปรแกรมตั้งค่าความเป็นส่วนตัวของระบบ"));
    }
#endif
    // Detached: it is the desktop's own settings window, not a worker; nothing is read back.
    (void)startDetached(program, arguments);
    // The co_return makes this a coroutine, so an error thrown above reaches the caller when it
    // awaits the task.
    co_return;
}

} // namespace corvanta
