#pragma once

#include "core/errors/app_error.h"
#include "core/platform/desktop_shell.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace corvanta::test {

// A desktop shell that starts nothing: it records each request and, when told to, fails it.
class RecordingDesktopShell final : public DesktopShell {
public:
    struct Request {
        QString operation; // "showInFolder", "openFile", "shareFile", "openUrl" or "shareText"
        QString path;
        QString title;
        bool operator==(const Request&) const = default;
    };

    std::vector<Request> requests;
    std::optional<QString> failWith;
    // What a share answers: why the folder could not be shown beside the copied file.
    std::optional<QString> folderNotShown;

    QCoro::Task<> showInFolder(QString path) override { return record({QStringLiteral("showInFolder"), path, {}}); }
    QCoro::Task<> openFile(QString path) override { return record({QStringLiteral("openFile"), path, {}}); }
    QCoro::Task<std::optional<QString>> shareFile(QString path, QString title) override {
        // The task is made first: g++ 12 destroys a temporary inside a co_await expression twice.
        auto recording = record({QStringLiteral("shareFile"), path, title});
        co_await std::move(recording);
        // A copy: QCoro moves what co_return names, and the next share answers the same.
        std::optional<QString> answer = folderNotShown;
        co_return answer;
    }
    // `path` holds the address or the shared text.
    bool openUrl(const QUrl& url) const override {
        openedUrls.push_back(url.toString());
        return true;
    }
    QCoro::Task<> shareText(QString text, QString title) override {
        return record({QStringLiteral("shareText"), text, title});
    }

    mutable std::vector<QString> openedUrls;

private:
    QCoro::Task<> record(Request request) {
        requests.push_back(std::move(request));
        if (failWith) throw AppError(*failWith);
        co_return;
    }
};

} // namespace corvanta::test
