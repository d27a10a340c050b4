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

// What the operator reads when nothing on this desktop opens `path` (of type `mime`): what could
// not be done, why, and what to set up.
QString noApplicationMessage(const QString& mime, const QString& path) {
    if (mime == QLatin1String("inode/directory"))
        return QStringLiteral("เปิดโฟลเดอร์ไม่ได้ เพราะเครื่องนี้ยังไม่มีโปรแกรมจัดการไฟล์ที่ตั้งเป็นค่าเริ่มต้น "
                              "ติดตั้งหรือตั้งโปรแกรมจัดการไฟล์ในระบบก่อน โฟลเดอร์อยู่ที่ %1")
            .arg(QDir::toNativeSeparators(path));
    if (mime.startsWith(QLatin1String("video/")))
        return QStringLiteral("เล่นวิดีโอไม่ได้ เพราะเครื่องนี้ยังไม่มีโปรแกรมเล่นวิดีโอที่ตั้งเป็นค่าเริ่มต้นสำหรับไฟล์ชนิด %1 "
                              "ติดตั้งหรือตั้งโปรแกรมเล่นวิดีโอในระบบก่อน")
            .arg(mime);
    return QStringLiteral("เปิดไฟล์ไม่ได้ เพราะเครื่องนี้ยังไม่มีโปรแกรมที่ตั้งเป็นค่าเริ่มต้นสำหรับไฟล์ชนิด %1 "
                          "ตั้งโปรแกรมเริ่มต้นในระบบก่อน")
        .arg(mime);
}

// Whether the application a desktop entry id names is installed ("vendor-app.desktop" may also
// live at "vendor/app.desktop").
bool desktopEntryInstalled(const QString& id) {
    if (!QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id).isEmpty()) return true;
    QString nested = id;
    for (qsizetype dash = nested.indexOf(u'-'); dash > 0; dash = nested.indexOf(u'-', dash + 1)) {
        nested[dash] = u'/';
        if (!QStandardPaths::locate(QStandardPaths::ApplicationsLocation, nested).isEmpty()) return true;
    }
    return false;
}

// Whether the desktop names an installed default application for `mime`; true when it cannot be
// asked. A default whose program was removed since opens nothing either.
QCoro::Task<bool> hasDesktopApplicationFor(QString mime) {
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (query.isEmpty()) co_return true;
    auto process = makeWorkerProcess();
    const QStringList arguments{QStringLiteral("query"), QStringLiteral("default"), mime};
    auto running = runProcess(*process, query, arguments);
    const auto outcome = co_await std::move(running);
    if (outcome.exitCode != 0) co_return true;
    const QString id =
        QString::fromUtf8(outcome.standardOutput).trimmed().section(u'\n', 0, 0).section(u';', 0, 0).trimmed();
    if (id.isEmpty()) co_return false;
    if (!id.endsWith(QLatin1String(".desktop"))) co_return true;
    auto lookup = runInBackground([id] { return desktopEntryInstalled(id); });
    co_return co_await std::move(lookup);
}

// The desktop's opener for files and folders, looked up off the UI thread. Fails with the
// operator's words when nothing would open `path`: xdg-open hands over and exits, and with no
// application for the file it fails where nobody sees it.
QCoro::Task<> openWithDesktop(QString path) {
    // The file's type and the opener, worked out off the UI thread (both look at the disk).
    auto find = runInBackground([path] {
        QStringList found{QFileInfo(path).isDir() ? QStringLiteral("inode/directory")
                                                  : QMimeDatabase().mimeTypeForFile(path).name()};
        if (auto opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open")); !opener.isEmpty())
            return found << opener;
        if (auto gio = QStandardPaths::findExecutable(QStringLiteral("gio")); !gio.isEmpty())
            return found << gio << QStringLiteral("open");
        return found;
    });
    QStringList command = co_await std::move(find);
    const QString mime = command.takeFirst();
    if (command.isEmpty()) throw ProcessError(QStringLiteral("xdg-open"), {path}, noApplicationMessage(mime, path));
    const QString program = command.takeFirst();
    if (!(co_await hasDesktopApplicationFor(mime))) throw ProcessError(program, {path}, noApplicationMessage(mime, path));
    try {
        co_await launchDetached(program, command << path);
    } catch (const ProcessError&) {
        throw ProcessError(program, {path}, noApplicationMessage(mime, path));
    }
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
QCoro::Task<std::optional<QString>> DesktopShell::shareFile(QString path, QString title) {
    Q_UNUSED(title);
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(path)});
    data->setText(QDir::toNativeSeparators(path));
    QGuiApplication::clipboard()->setMimeData(data);
    // The file is handed on already; a folder that cannot be shown only costs the operator a look.
    std::optional<QString> notShown;
    try {
        co_await showInFolder(path);
    } catch (const AppError& error) {
        notShown = error.message();
    }
    co_return notShown;
}

QCoro::Task<> DesktopShell::shareText(QString text, QString title) {
    Q_UNUSED(title);
    QGuiApplication::clipboard()->setText(text);
    co_return;
}

} // namespace corvanta
