#include "core/platform/desktop_shell.h"

#include "core/async/process_runner.h"

#include "core/async/run_on.h"
#include "core/errors/app_error.h"
#include "core/platform/child_processes.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QCoroDBusPendingCall>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#endif

namespace corvanta {

namespace {

// Starts a program that outlives the request (a file manager, a player); it is not waited for.
QCoro::Task<> launchDetached(QString program, QStringList arguments) {
    auto start = runInBackground([program, arguments] { startDetached(program, arguments); });
    co_await std::move(start);
}

#ifndef Q_OS_WIN

// Whether the desktop names a default application for `mime`; true when it cannot be asked.
QCoro::Task<bool> hasDesktopApplicationFor(QString mime) {
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (query.isEmpty()) co_return true;
    auto process = makeWorkerProcess();
    const QStringList arguments{QStringLiteral("query"), QStringLiteral("default"), mime};
    auto running = runProcess(*process, query, arguments);
    const auto outcome = co_await std::move(running);
    if (outcome.exitCode != 0) co_return true;
    co_return !outcome.standardOutput.trimmed().isEmpty();
}

// The desktop's opener for files and folders, looked up off the UI thread.
QCoro::Task<> openWithDesktop(QString path) {
    auto find = runInBackground([] {
        if (auto opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open")); !opener.isEmpty())
            return QStringList{opener};
        if (auto gio = QStandardPaths::findExecutable(QStringLiteral("gio")); !gio.isEmpty())
            return QStringList{gio, QStringLiteral("open")};
        return QStringList{};
    });
    QStringList command = co_await std::move(find);
    if (command.isEmpty())
        throw ProcessError(QStringLiteral("xdg-open"), {path}, QStringLiteral("No program to open files is installed."));
    const QString program = command.takeFirst();
    // xdg-open hands over and exits; with no application for the file it fails where nobody sees
    // it. The desktop is asked first, so the operator hears why nothing opens.
    if (QFileInfo(program).fileName() == QLatin1String("xdg-open")) {
        const QString mime = QFileInfo(path).isDir() ? QStringLiteral("inode/directory")
                                                     : QMimeDatabase().mimeTypeForFile(path).name();
        if (!(co_await hasDesktopApplicationFor(mime)))
            throw ProcessError(program, {path}, QStringLiteral("เครื่องนี้ยังไม่ได้ตั้งโปรแกรมสำหรับเปิดไฟล์ชนิด %1 ตั้งโปรแกรมเริ่มต้นในระบบก่อน").arg(mime));
    }
    co_await launchDetached(program, command << path);
}

// Asks the desktop's file manager to show the file selected; false when no file manager answers.
QCoro::Task<bool> showItemsOverDBus(QString path) {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) co_return false;
    auto call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                               QStringLiteral("/org/freedesktop/FileManager1"),
                                               QStringLiteral("org.freedesktop.FileManager1"),
                                               QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // Long enough for a file manager that D-Bus starts on demand.
    QDBusPendingCall pending = bus.asyncCall(call, 10000);
    co_await pending;
    co_return !pending.isError();
}

#endif

} // namespace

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

QStringList DesktopShell::explorerSelectArguments(const QString& path) {
    // Explorer reads "/select," and the path as one switch; QProcess quotes a path with blanks.
    return {QStringLiteral("/select,"), QDir::toNativeSeparators(QDir::cleanPath(path))};
}

bool DesktopShell::openUrl(const QUrl& url) const {
    return QDesktopServices::openUrl(url);
}

QCoro::Task<> DesktopShell::showInFolder(QString path) {
#ifdef Q_OS_WIN
    co_await launchDetached(QStringLiteral("explorer.exe"), explorerSelectArguments(path));
#else
    auto shown = showItemsOverDBus(path);
    if (co_await std::move(shown)) co_return;
    co_await openWithDesktop(QFileInfo(path).absolutePath());
#endif
}

QCoro::Task<> DesktopShell::openFile(QString path) {
#ifdef Q_OS_WIN
    QStringList arguments{QDir::toNativeSeparators(path)};
    co_await launchDetached(QStringLiteral("explorer.exe"), arguments);
#else
    co_await openWithDesktop(path);
#endif
}

// Sharing hands the file to whatever the operator uses next: it goes on the clipboard (paste it
// into a chat or a marketplace form) and is shown selected in the file manager.
QCoro::Task<> DesktopShell::shareFile(QString path, QString title) {
    Q_UNUSED(title);
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(path)});
    data->setText(QDir::toNativeSeparators(path));
    QGuiApplication::clipboard()->setMimeData(data);
    co_await showInFolder(path);
}

QCoro::Task<> DesktopShell::shareText(QString text, QString title) {
    Q_UNUSED(title);
    QGuiApplication::clipboard()->setText(text);
    co_return;
}

} // namespace corvanta
