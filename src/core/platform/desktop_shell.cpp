#include "core/platform/desktop_shell.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QWidget>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace corvanta {

void DesktopShell::maximizeForegroundWindow(QWidget* origin) const {
#ifdef Q_OS_WIN
    if (HWND foreground = GetForegroundWindow()) {
        DWORD process = 0;
        GetWindowThreadProcessId(foreground, &process);
        // Only a window of this program; another program may have taken the foreground meanwhile.
        if (process == GetCurrentProcessId()) {
            ShowWindow(foreground, SW_MAXIMIZE);
            return;
        }
    }
#endif
    QWidget* target = QApplication::activeWindow();
    if (!target && origin) target = origin->window();
    if (target) target->showMaximized();
}

bool DesktopShell::openUrl(const QUrl& url) const {
    return QDesktopServices::openUrl(url);
}

} // namespace corvanta
