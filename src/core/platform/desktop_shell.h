#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

class QUrl;
class QWidget;

namespace corvanta {

// The desktop's window and file operations the product asks for, one implementation per system.
// Tests substitute a recording shell for the file operations, which start programs outside.
class DesktopShell {
public:
    virtual ~DesktopShell() = default;

    // Shows the system's foreground window maximised. Where the system cannot name it, the
    // program's active window, else the top-level window of `origin`, is maximised.
    void maximizeForegroundWindow(QWidget* origin) const;
    // Opens `url` in the default web browser; false when the system could not.
    [[nodiscard]] virtual bool openUrl(const QUrl& url) const;

    // Shows the file's folder in the system's file manager with the file selected. Windows:
    // Explorer. Linux: the file manager's ShowItems over D-Bus, else the folder opened with the
    // desktop's default application. Returns once the request is handed over; nothing waits for
    // the file manager.
    [[nodiscard]] virtual QCoro::Task<> showInFolder(QString path);
    // Opens the file (or folder) with the user's default application, started detached. Fails,
    // in the operator's words, when the desktop has no application for it.
    [[nodiscard]] virtual QCoro::Task<> openFile(QString path);
    // Hands one file on under `title`: it is put on the clipboard (as a file for file managers and
    // upload fields, and as its path for text) and shown in its folder, ready to drag or paste.
    // Returns why the folder could not be shown (the file is on the clipboard all the same); none
    // when it was shown.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> shareFile(QString path, QString title);
    // Hands a text (a link) on under `title`: it is put on the clipboard, ready to paste.
    [[nodiscard]] virtual QCoro::Task<> shareText(QString text, QString title);

    // Explorer's arguments that show `path` selected in its folder.
    [[nodiscard]] static QStringList explorerSelectArguments(const QString& path);
};

} // namespace corvanta
