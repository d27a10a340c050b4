#include "features/updates/data/http_update_service.h"

#include "core/async/serial_executor.h"
#include "core/errors/app_error.h"
#include "core/platform/durable_files.h"
#include "core/platform/file_digest.h"
#include "core/platform/installer_launch.h"
#include "features/updates/domain/update_manifest.h"

#include <QCoroNetworkReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPromise>
#include <QStringDecoder>
#include <QUrl>

#include <memory>

namespace corvanta {

namespace {

constexpr qint64 kReadBufferBytes = 1 << 20;

// The manifest names the installer and its digest, so both travel over HTTPS only; plain HTTP is
// accepted for this machine's own loopback address (a local mirror, the tests).
void requireSecure(const QUrl& url, const QString& refusal) {
    if (!url.isValid() || url.host().isEmpty()) throw FormatError(refusal);
    if (url.scheme() == QLatin1String("https")) return;
    const QHostAddress host(url.host());
    const bool loopback = url.host() == QLatin1String("localhost") || (!host.isNull() && host.isLoopback());
    if (url.scheme() == QLatin1String("http") && loopback) return;
    throw FormatError(refusal);
}

QNetworkRequest requestFor(const QUrl& url, std::chrono::milliseconds timeout) {
    QNetworkRequest request(url);
    request.setTransferTimeout(static_cast<int>(timeout.count()));
    // Follows redirects (a published sheet answers with one) but never from HTTPS down to HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    return request;
}

// The answer's status, or the network's own failure when no answer came.
int statusOf(QNetworkReply& reply) {
    const auto status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) throw HttpError(reply.errorString());
    return status.toInt();
}

// Resumes when the reply has news: headers, body bytes or its end.
QCoro::Task<> nextReplyEvent(QNetworkReply* reply) {
    if (reply->isFinished() || reply->bytesAvailable() > 0) co_return;
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    auto future = done->future();
    auto settle = [done] {
        if (!done->future().isFinished()) done->finish();
    };
    QObject context;
    QObject::connect(reply, &QNetworkReply::readyRead, &context, settle);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &context, settle);
    QObject::connect(reply, &QNetworkReply::finished, &context, settle);
    co_await future;
}

struct ReplyCloser {
    void operator()(QNetworkReply* reply) const {
        if (!reply) return;
        if (!reply->isFinished()) reply->abort();
        delete reply;
    }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyCloser>;

// The installer on its way to disk; every call runs on the download's own disk thread.
struct PartialInstaller {
    QString folder;
    QString target;
    QString partial;
    QFile file;

    void open() {
        if (!QDir().mkpath(folder)) throw FileSystemError(QStringLiteral("Cannot create ") + folder, folder);
        if (QFile::exists(partial) && !QFile::remove(partial))
            throw FileSystemError(QStringLiteral("Cannot remove ") + partial, partial);
        file.setFileName(partial);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw FileSystemError(QStringLiteral("Cannot create %1: %2").arg(partial, file.errorString()), partial);
    }
    void write(const QByteArray& chunk) {
        if (file.write(chunk) != chunk.size())
            throw FileSystemError(QStringLiteral("Cannot write %1: %2").arg(partial, file.errorString()), partial);
    }
    void close() {
        flushFileToDisk(file);
        file.close();
    }
    void moveIntoPlace() {
        if (QFile::exists(target) && !QFile::remove(target))
            throw FileSystemError(QStringLiteral("Cannot replace ") + target, target);
        if (!QFile::rename(partial, target))
            throw FileSystemError(QStringLiteral("Cannot rename %1 to %2").arg(partial, target), target);
        flushFolderToDisk(folder);
    }
    void discard() noexcept {
        if (file.isOpen()) file.close();
        if (QFile::exists(partial)) QFile::remove(partial);
    }
};

} // namespace

HttpUpdateService::HttpUpdateService(Options options) : m_options(std::move(options)) {}

QString HttpUpdateService::installerPath(const QString& temporaryFolder, const QString& version) {
    return InstallerLaunch::joinPath(temporaryFolder + QStringLiteral("/CorvantaUpdates"),
                                     InstallerLaunch::fileName(version));
}

QCoro::Task<UpdateCheckResult> HttpUpdateService::check() {
    const auto options = m_options; // this call may outlive the service
    if (options.manifestUrl.trimmed().isEmpty())
        throw StateError(QStringLiteral("ยังไม่ได้ตั้งค่าที่อยู่ข้อมูลเวอร์ชัน ([update] manifest_url)"));
    const QUrl url(options.manifestUrl.trimmed());
    requireSecure(url, QStringLiteral("ที่อยู่ข้อมูลเวอร์ชันต้องเป็น HTTPS"));

    QNetworkAccessManager client;
    ReplyPtr reply(client.get(requestFor(url, options.transferTimeout)));
    co_await reply.get();
    const int status = statusOf(*reply);
    if (status != 200)
        throw HttpError(QStringLiteral("ตรวจสอบเวอร์ชันไม่สำเร็จ (%1)").arg(status), status);

    const QByteArray body = reply->readAll();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(body);
    if (decoder.hasError()) throw FormatError(QStringLiteral("The update manifest is not valid UTF-8."));
    const auto values = parseUpdateManifest(text);
    co_return UpdateCheckResult{
        .currentVersion = options.currentVersion,
        .latestVersion = values.value(QStringLiteral("latest_version")),
        .sha256 = values.value(QStringLiteral("sha256")).toUpper(),
        .downloadUrl = values.value(QStringLiteral("download_url")),
        .releaseNotes = values.value(QStringLiteral("release_notes")),
    };
}

QCoro::Task<QString> HttpUpdateService::downloadInstaller(UpdateCheckResult result, Progress onProgress) {
    const auto options = m_options;
    if (result.downloadUrl.isEmpty()) throw FormatError(QStringLiteral("ไม่พบ URL สำหรับดาวน์โหลด"));
    if (result.sha256.isEmpty())
        throw FormatError(QStringLiteral("ไม่พบ SHA-256 ในข้อมูลเวอร์ชัน จึงไม่อนุญาตให้ดาวน์โหลด"));
    const QUrl url(result.downloadUrl);
    requireSecure(url, QStringLiteral("ที่อยู่ดาวน์โหลดต้องเป็น HTTPS"));
    const auto report = [&onProgress](qint64 received, qint64 total) {
        if (onProgress) onProgress(received, total);
    };

    QNetworkAccessManager client;
    auto request = requestFor(url, options.transferTimeout);
    // The bytes as published: the length and the digest are those of the file, not of a compressed form.
    request.setRawHeader("Accept-Encoding", "identity");
    ReplyPtr reply(client.get(request));
    // Held at about one buffer: the network waits for the disk instead of piling up in memory.
    reply->setReadBufferSize(kReadBufferBytes);
    auto disk = std::make_shared<SerialExecutor>("update-download");
    auto installer = std::make_shared<PartialInstaller>();
    installer->folder = options.temporaryFolder + QStringLiteral("/CorvantaUpdates");
    installer->target = installerPath(options.temporaryFolder, result.latestVersion);
    installer->partial = installer->target + QStringLiteral(".partial");

    std::exception_ptr failure;
    try {
        while (!reply->isFinished() && !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            co_await nextReplyEvent(reply.get());
        const int status = statusOf(*reply);
        if (status != 200) throw HttpError(QStringLiteral("ดาวน์โหลดไม่สำเร็จ (%1)").arg(status), status);
        auto opening = disk->run([installer] { installer->open(); });
        co_await std::move(opening);
        const auto length = reply->header(QNetworkRequest::ContentLengthHeader);
        const qint64 total = length.isValid() ? length.toLongLong() : 0;
        qint64 received = 0;
        report(0, total);
        for (;;) {
            if (reply->bytesAvailable() > 0) {
                const QByteArray chunk = reply->readAll();
                auto writing = disk->run([installer, chunk] { installer->write(chunk); });
                co_await std::move(writing);
                received += chunk.size();
                report(received, total);
                continue;
            }
            if (reply->isFinished()) break;
            co_await nextReplyEvent(reply.get());
        }
        if (reply->error() != QNetworkReply::NoError) throw HttpError(reply->errorString());
        auto closing = disk->run([installer] { installer->close(); });
        co_await std::move(closing);
        if (total > 0 && received != total) throw FileSystemError(QStringLiteral("ไฟล์ดาวน์โหลดไม่ครบ"), installer->partial);
        auto hashing = disk->run([installer] { return sha256OfFile(installer->partial).toUpper(); });
        const QString digest = co_await std::move(hashing);
        if (digest != result.sha256.toUpper())
            throw FormatError(QStringLiteral("SHA-256 ไม่ตรงกับข้อมูลเวอร์ชันล่าสุด ไม่อนุญาตให้ติดตั้ง"));
        auto moving = disk->run([installer] { installer->moveIntoPlace(); });
        co_await std::move(moving);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Also a partial file an earlier, interrupted run left behind.
        auto discarding = disk->run([installer] { installer->discard(); });
        co_await std::move(discarding);
        std::rethrow_exception(failure);
    }
    co_return installer->target;
}

} // namespace corvanta
