#include "core/platform/desktop_shell.h"

#include "core/async/run_on.h"
#include "core/errors/app_error.h"
#include "core/platform/child_processes.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

#ifdef Q_OS_WIN
#include <windows.h>

#include <shobjidl_core.h>
#include <winrt/Windows.ApplicationModel.DataTransfer.h>
#include <winrt/Windows.Foundation.Collections.h>
#include <winrt/Windows.Foundation.h>
#include <winrt/Windows.Storage.h>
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

#ifdef Q_OS_WIN

// Shares the file at `path`, or `text` when no path is given.
QCoro::Task<> shareOnWindows(QString path, QString text, QString title) {
    namespace dt = winrt::Windows::ApplicationModel::DataTransfer;
    QWidget* window = QApplication::activeWindow();
    HWND hwnd = window ? reinterpret_cast<HWND>(window->winId()) : GetForegroundWindow();
    try {
        auto interop = winrt::get_activation_factory<dt::DataTransferManager, IDataTransferManagerInterop>();
        dt::DataTransferManager manager{nullptr};
        winrt::check_hresult(interop->GetForWindow(hwnd, winrt::guid_of<dt::DataTransferManager>(),
                                                   winrt::put_abi(manager)));
        // One handler per window: the previous share's handler is replaced.
        static winrt::event_token token{};
        if (token.value != 0) manager.DataRequested(token);
        const std::wstring nativePath = QDir::toNativeSeparators(path).toStdWString();
        const std::wstring nativeTitle = title.toStdWString();
        const std::wstring nativeText = text.toStdWString();
        token = manager.DataRequested(
            [nativePath, nativeText, nativeTitle](dt::DataTransferManager const&,
                                                  dt::DataRequestedEventArgs const& args) -> winrt::fire_and_forget {
                auto request = args.Request();
                request.Data().Properties().Title(nativeTitle);
                if (nativePath.empty()) {
                    request.Data().SetText(nativeText);
                    co_return;
                }
                auto deferral = request.GetDeferral();
                try {
                    auto file = co_await winrt::Windows::Storage::StorageFile::GetFileFromPathAsync(nativePath);
                    auto items = winrt::single_threaded_vector<winrt::Windows::Storage::IStorageItem>();
                    items.Append(file);
                    request.Data().SetStorageItems(items);
                } catch (...) {
                    request.FailWithDisplayText(L"Video file does not exist.");
                }
                deferral.Complete();
            });
        winrt::check_hresult(interop->ShowShareUIForWindow(hwnd));
    } catch (const winrt::hresult_error& error) {
        throw AppError(QString::fromStdWString(std::wstring(error.message())));
    }
    co_return;
}

#else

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

bool DesktopShell::openUrl(const QUrl& url) const {
    return QDesktopServices::openUrl(url);
}

QCoro::Task<> DesktopShell::showInFolder(QString path) {
#ifdef Q_OS_WIN
    QStringList arguments{QStringLiteral("/select,"), QDir::toNativeSeparators(path)};
    co_await launchDetached(QStringLiteral("explorer.exe"), arguments);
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

QCoro::Task<> DesktopShell::shareFile(QString path, QString title) {
#ifdef Q_OS_WIN
    co_await shareOnWindows(path, QString(), title);
#else
    Q_UNUSED(title);
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(path)});
    data->setText(QDir::toNativeSeparators(path));
    QGuiApplication::clipboard()->setMimeData(data);
    co_await showInFolder(path);
#endif
}

QCoro::Task<> DesktopShell::shareText(QString text, QString title) {
#ifdef Q_OS_WIN
    co_await shareOnWindows(QString(), text, title);
#else
    Q_UNUSED(title);
    QGuiApplication::clipboard()->setText(text);
    co_return;
#endif
}

} // namespace corvanta
