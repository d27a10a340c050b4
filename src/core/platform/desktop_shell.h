#pragma once

class QUrl;
class QWidget;

namespace corvanta {

// The desktop's window operations the product asks for, one implementation per system.
class DesktopShell final {
public:
    // Shows the system's foreground window maximised. Where the system cannot name it, the
    // program's active window, else the top-level window of `origin`, is maximised.
    void maximizeForegroundWindow(QWidget* origin) const;
    // Opens `url` in the default web browser; false when the system could not.
    [[nodiscard]] bool openUrl(const QUrl& url) const;
};

} // namespace corvanta
