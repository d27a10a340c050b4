#include "features/updates/data/http_update_service.h"

#include "core/async/run_on.h"
#include "core/async/serial_executor.h"
#include "core/errors/app_error.h"
#include "core/platform/child_processes.h"
#include "core/platform/durable_files.h"
#include "core/platform/exclusive_files.h"
#include "core/platform/file_digest.h"
#include "core/platform/installer_launch.h"
#include "core/platform/preferences_store.h"
#include "features/updates/data/manifest_signature.h"
#include "features/updates/domain/update_manifest.h"

#include <QCoroNetworkReply>
#include <QDateTime>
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

constexpr qint64 kDownloadBufferBytes = 1 << 20;
// Base64 of a 64-byte signature is 88 characters; a line ending or two may follow.
constexpr qint64 kLargestSignatureFile = 1024;

QString unsafeStagingMessage() {
    return QStringLiteral("โฟลเดอร์เก็บไฟล์อัปเดตไม่ปลอดภัย (เป็นของผู้ใช้อื่นหรือเป็นลิงก์) ไม่อนุญาตให้อัปเดต");
}
QString swappedInstallerMessage() {
    return QStringLiteral("ไฟล์ติดตั้งถูกเปลี่ยนหลังดาวน์โหลด ไม่อนุญาตให้ติดตั้ง กรุณาดาวน์โหลดใหม่");
}
QString wrongSizeMessage() { return QStringLiteral("ขนาดไฟล์ดาวน์โหลดไม่ตรงกับข้อมูลเวอร์ชัน ไม่อนุญาตให้ติดตั้ง"); }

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
    // Follows redirects (a published file may answer with one) but never from HTTPS down to HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // The bytes as published: lengths and digests are those of the file, not of a compressed form.
    request.setRawHeader("Accept-Encoding", "identity");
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

// Waits for the answer's status line.
QCoro::Task<int> awaitStatus(QNetworkReply* reply) {
    while (!reply->isFinished() && !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        co_await nextReplyEvent(reply);
    co_return statusOf(*reply);
}

struct SmallAnswer {
    int status = 0;
    QByteArray body;
};

// A GET whose body may not grow past `limit` bytes: the transfer stops there, whatever the
// server announces or sends.
QCoro::Task<SmallAnswer> fetchSmall(QUrl url, qint64 limit, std::chrono::milliseconds timeout, QString tooLarge) {
    QNetworkAccessManager client;
    ReplyPtr reply(client.get(requestFor(url, timeout)));
    reply->setReadBufferSize(limit + 1);
    SmallAnswer answer;
    answer.status = co_await awaitStatus(reply.get());
    if (answer.status != 200) co_return answer;
    for (;;) {
        if (reply->bytesAvailable() > 0) {
            answer.body += reply->read(limit + 1 - answer.body.size());
            if (answer.body.size() > limit) throw FormatError(tooLarge);
            continue;
        }
        if (reply->isFinished()) break;
        co_await nextReplyEvent(reply.get());
    }
    if (reply->error() != QNetworkReply::NoError) throw HttpError(reply->errorString());
    co_return answer;
}

// The staging folder is the user's own, never a link: nobody else can put or change a file there.
void requirePrivateStaging(const QString& folder) {
    try {
        preparePrivateFolder(folder);
    } catch (const FileSystemError&) {
        const QFileInfo info(folder);
        if (info.isSymLink() || info.exists()) throw FileSystemError(unsafeStagingMessage(), folder);
        throw;
    }
}

// The version rules a download and a start obey: plain, newer than what is installed, and not
// older than any verified manifest named before.
void requireNewerRelease(const UpdateCheckResult& result, const HttpUpdateService::Options& options) {
    if (!isPlainVersion(result.latestVersion))
        throw FormatError(QStringLiteral("หมายเลขเวอร์ชันไม่ถูกต้อง ไม่อนุญาตให้อัปเดต"));
    if (UpdateCheckResult::compareVersions(result.latestVersion, options.currentVersion) <= 0)
        throw FormatError(QStringLiteral("เวอร์ชันนี้ไม่ใหม่กว่าที่ติดตั้งอยู่ ไม่อนุญาตให้ติดตั้ง"));
    const auto highest = options.preferences->getString(QLatin1String(HttpUpdateService::highestVersionKey));
    if (highest && UpdateCheckResult::compareVersions(result.latestVersion, *highest) < 0)
        throw FormatError(QStringLiteral("ข้อมูลเวอร์ชันเก่ากว่าที่เคยตรวจพบ ไม่อนุญาตให้อัปเดต"));
}

// The installer on its way to disk; every call runs on the download's own disk thread.
struct PartialInstaller {
    QString folder;
    QString target;
    QString partial;
    QFile file;
    bool created = false;

    void open() {
        requirePrivateStaging(folder);
        // Whatever an interrupted run left under the name goes; the file is then made anew, never reused.
        if (QFileInfo(partial).isSymLink() || QFileInfo::exists(partial)) {
            if (!QFile::remove(partial)) throw FileSystemError(QStringLiteral("Cannot remove ") + partial, partial);
        }
        createNewFile(file, partial);
        created = true;
    }
    void write(const QByteArray& chunk) {
        if (file.write(chunk) != chunk.size())
            throw FileSystemError(QStringLiteral("Cannot write %1: %2").arg(partial, file.errorString()), partial);
    }
    void close() {
        flushFileToDisk(file);
        file.close();
    }
    [[nodiscard]] QString digest() {
        QFile written;
        if (!openOwnFileForReading(written, partial)) throw FileSystemError(swappedInstallerMessage(), partial);
        return sha256OfOpenFile(written).toUpper();
    }
    void moveIntoPlace() {
        if ((QFileInfo(target).isSymLink() || QFileInfo::exists(target)) && !QFile::remove(target))
            throw FileSystemError(QStringLiteral("Cannot replace ") + target, target);
        if (!QFile::rename(partial, target))
            throw FileSystemError(QStringLiteral("Cannot rename %1 to %2").arg(partial, target), target);
        flushFolderToDisk(folder);
    }
    void discard() noexcept {
        if (file.isOpen()) file.close();
        // Only what this run made, inside a folder found private.
        if (created) QFile::remove(partial);
    }
};

} // namespace

HttpUpdateService::HttpUpdateService(Options options) : m_options(std::move(options)) {
    if (!m_options.preferences) throw StateError(QStringLiteral("The update service needs the preferences store"));
}

QString HttpUpdateService::installerPath(const QString& stagingFolder, const QString& version) {
    if (!isPlainVersion(version)) throw FormatError(QStringLiteral("หมายเลขเวอร์ชันไม่ถูกต้อง ไม่อนุญาตให้อัปเดต"));
    return InstallerLaunch::joinPath(stagingFolder, InstallerLaunch::fileName(version));
}

QUrl HttpUpdateService::signatureUrl(const QUrl& manifestUrl) {
    QUrl url = manifestUrl;
    url.setPath(url.path() + QStringLiteral(".sig"));
    return url;
}

QCoro::Task<UpdateCheckResult> HttpUpdateService::check() {
    const auto options = m_options; // this call may outlive the service
    if (options.manifestUrl.trimmed().isEmpty())
        throw StateError(QStringLiteral("ยังไม่ได้ตั้งค่าที่อยู่ข้อมูลเวอร์ชัน ([update] manifest_url)"));
    const auto keys = parseManifestPublicKeys(options.publicKeys);
    if (keys.isEmpty())
        throw StateError(QStringLiteral("ปิดการอัปเดตอยู่ เพราะยังไม่ได้ตั้งค่ากุญแจตรวจลายเซ็น ([update] public_keys)"));
    const QUrl url(options.manifestUrl.trimmed());
    requireSecure(url, QStringLiteral("ที่อยู่ข้อมูลเวอร์ชันต้องเป็น HTTPS"));

    const SmallAnswer manifest = co_await fetchSmall(url, largestUpdateManifestBytes, options.transferTimeout,
                                                     QStringLiteral("ข้อมูลเวอร์ชันมีขนาดใหญ่เกินไป"));
    if (manifest.status != 200)
        throw HttpError(QStringLiteral("ตรวจสอบเวอร์ชันไม่สำเร็จ (%1)").arg(manifest.status), manifest.status);
    const QString noSignature = QStringLiteral("ไม่พบลายเซ็นของข้อมูลเวอร์ชัน ไม่อนุญาตให้อัปเดต");
    const SmallAnswer signature =
        co_await fetchSmall(signatureUrl(url), kLargestSignatureFile, options.transferTimeout, noSignature);
    if (signature.status != 200) throw FormatError(noSignature);
    if (!verifyManifestSignature(manifest.body, signature.body, keys))
        throw FormatError(QStringLiteral("ลายเซ็นของข้อมูลเวอร์ชันไม่ถูกต้อง ไม่อนุญาตให้อัปเดต"));

    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(manifest.body);
    if (decoder.hasError()) throw FormatError(QStringLiteral("The update manifest is not valid UTF-8."));
    auto result = readSignedManifest(parseUpdateManifest(text), options.currentVersion, QDateTime::currentDateTimeUtc());

    // An older manifest, even one signed, would take the desks back to a release already replaced.
    const auto key = QLatin1String(highestVersionKey);
    const auto highest = options.preferences->getString(key);
    if (highest && UpdateCheckResult::compareVersions(result.latestVersion, *highest) < 0)
        throw FormatError(QStringLiteral("ข้อมูลเวอร์ชันเก่ากว่าที่เคยตรวจพบ ไม่อนุญาตให้อัปเดต"));
    if (!highest || UpdateCheckResult::compareVersions(result.latestVersion, *highest) > 0)
        co_await options.preferences->setString(key, result.latestVersion);
    co_return result;
}

QCoro::Task<QString> HttpUpdateService::downloadInstaller(UpdateCheckResult result, Progress onProgress) {
    const auto options = m_options;
    if (result.downloadUrl.isEmpty()) throw FormatError(QStringLiteral("ไม่พบ URL สำหรับดาวน์โหลด"));
    if (result.sha256.isEmpty())
        throw FormatError(QStringLiteral("ไม่พบ SHA-256 ในข้อมูลเวอร์ชัน จึงไม่อนุญาตให้ดาวน์โหลด"));
    if (result.length < 1) throw FormatError(wrongSizeMessage());
    requireNewerRelease(result, options);
    const QUrl url(result.downloadUrl);
    requireSecure(url, QStringLiteral("ที่อยู่ดาวน์โหลดต้องเป็น HTTPS"));
    const auto report = [&onProgress](qint64 received, qint64 total) {
        if (onProgress) onProgress(received, total);
    };

    auto disk = std::make_shared<SerialExecutor>("update-download");
    auto installer = std::make_shared<PartialInstaller>();
    installer->folder = options.stagingFolder;
    installer->target = installerPath(options.stagingFolder, result.latestVersion);
    installer->partial = installer->target + QStringLiteral(".partial");

    QNetworkAccessManager client;
    ReplyPtr reply;
    std::exception_ptr failure;
    try {
        // The folder is found private before anything is asked of the network.
        auto opening = disk->run([installer] { installer->open(); });
        co_await std::move(opening);
        reply.reset(client.get(requestFor(url, options.transferTimeout)));
        // Held at about one buffer: the network waits for the disk instead of piling up in memory.
        reply->setReadBufferSize(kDownloadBufferBytes);
        const int status = co_await awaitStatus(reply.get());
        if (status != 200) throw HttpError(QStringLiteral("ดาวน์โหลดไม่สำเร็จ (%1)").arg(status), status);
        const auto announced = reply->header(QNetworkRequest::ContentLengthHeader);
        const qint64 total = announced.isValid() ? announced.toLongLong() : 0;
        if (announced.isValid() && total != result.length) throw FormatError(wrongSizeMessage());
        qint64 received = 0;
        report(0, total);
        for (;;) {
            if (reply->bytesAvailable() > 0) {
                const QByteArray chunk = reply->read(kDownloadBufferBytes);
                received += chunk.size();
                // Never more than was signed for, whatever the server sends.
                if (received > result.length) throw FormatError(wrongSizeMessage());
                auto writing = disk->run([installer, chunk] { installer->write(chunk); });
                co_await std::move(writing);
                report(received, total);
                continue;
            }
            if (reply->isFinished()) break;
            co_await nextReplyEvent(reply.get());
        }
        if (reply->error() != QNetworkReply::NoError) throw HttpError(reply->errorString());
        auto closing = disk->run([installer] { installer->close(); });
        co_await std::move(closing);
        if (received != result.length) throw FileSystemError(QStringLiteral("ไฟล์ดาวน์โหลดไม่ครบ"), installer->partial);
        auto hashing = disk->run([installer] { return installer->digest(); });
        const QString digest = co_await std::move(hashing);
        if (digest != result.sha256.toUpper())
            throw FormatError(QStringLiteral("SHA-256 ไม่ตรงกับข้อมูลเวอร์ชันล่าสุด ไม่อนุญาตให้ติดตั้ง"));
        auto moving = disk->run([installer] { installer->moveIntoPlace(); });
        co_await std::move(moving);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        reply.reset(); // the transfer stops before the file goes
        auto discarding = disk->run([installer] { installer->discard(); });
        co_await std::move(discarding);
        std::rethrow_exception(failure);
    }
    co_return installer->target;
}

QCoro::Task<> HttpUpdateService::startInstaller(UpdateCheckResult result, QString path) {
    const auto options = m_options;
    requireNewerRelease(result, options);
    // Only the file this service downloads for that version.
    if (QDir::cleanPath(QDir::fromNativeSeparators(path)) !=
        QDir::cleanPath(QDir::fromNativeSeparators(installerPath(options.stagingFolder, result.latestVersion))))
        throw FileSystemError(swappedInstallerMessage(), path);
    auto launch = options.launch;
    if (!launch) launch = [](const QString& program, const QStringList& arguments) { startDetached(program, arguments); };
    auto starting = runInBackground([folder = options.stagingFolder, path, result, launch] {
        requirePrivateStaging(folder);
        QFile installer;
        bool present = false;
        try {
            present = openOwnFileForReading(installer, path);
        } catch (const FileSystemError&) {
            throw FileSystemError(swappedInstallerMessage(), path); // a link or someone else's file
        }
        if (!present) throw FileSystemError(QStringLiteral("ไม่พบไฟล์ติดตั้ง กรุณาดาวน์โหลดใหม่"), path);
        if (installer.size() != result.length || sha256OfOpenFile(installer).toUpper() != result.sha256.toUpper())
            throw FormatError(swappedInstallerMessage());
        // Started while the checked file is still open: on Windows nobody can change it meanwhile.
        const auto command = InstallerLaunch::forInstaller(path);
        launch(command.program, command.arguments);
    });
    co_await std::move(starting);
}

} // namespace corvanta
