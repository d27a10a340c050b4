/*
 * Measures the upload of a 1 GiB clip through GoogleDriveService to a fake Google service running
 * as a separate process. It reports the time taken and how much resident memory grew. Sign-in runs
 * through the real flow, with the browser replaced by a callback that answers the redirect itself.
 * Memory is sampled by a 20 ms timer and on every 256th progress call, and the peak above the
 * starting figure is reported.
 */
#include "bench.h"

#include "core/platform/data_protection.h"
#include "core/platform/preferences_store.h"
#include "features/library/domain/recording.h"
#include "features/sync/data/google_drive_service.h"
#include "features/sync/data/windows_dpapi_token_store.h"
#include "support/fake_google_service.h"
#include "support/run_task.h"
#include "support/temp_profile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>

using namespace corvanta;

namespace {

// 1 GiB, which is 1,073,741,824 bytes.
constexpr qint64 gib = 1024LL * 1024 * 1024;

double residentMegabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const auto& line : status.readAll().split('\n')) {
        // Converts the VmRSS line, given in kB, to MB: "VmRSS:  123456 kB" gives 123456 / 1024 ≈
        // 120.6. Returns -1 when the file or the line is missing.
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// The bench measures the upload, not the protection of the token: no Secret Service here.
class PassThroughProtection final : public DataProtection {
public:
    // Returns the bytes unchanged, whichever direction the flag asks for.
    QCoro::Task<QByteArray> transform(QByteArray bytes, bool) override { co_return bytes; }
};

} // namespace

CORVANTA_BENCH(google_upload) {
    // The fake in its own process: its buffered request body does not count against ours.
    QProcess fake;
    fake.start(QStringLiteral(CORVANTA_FAKE_GOOGLE), QStringList());
    if (!fake.waitForStarted() || !fake.waitForReadyRead(10000)) qFatal("the fake Google service did not start");
    // The fake's first printed line is taken as the base address of all its endpoints.
    const QString base = QString::fromUtf8(fake.readLine()).trimmed();

    test::TempProfile profile;
    const QString path = profile.file(QStringLiteral("one-gib.mp4"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write the clip");
        QByteArray block(1024 * 1024, 'v');
        // 1024 writes of a 1 MiB block of 'v'.
        for (qint64 written = 0; written < gib; written += block.size()) file.write(block);
    }

    auto preferences = test::runTask(PreferencesStore::open(profile.file(QStringLiteral("prefs.ini"))));
    QNetworkAccessManager browser;
    GoogleDriveService::Options options = test::FakeGoogleService::endpointsAt(base);
    // Takes the browser's place: reads redirect_uri and state from the authorisation address, then
    // sends a GET to the redirect carrying a fixed code and the same state.
    options.openBrowser = [&browser](const QUrl& address) {
        const QUrlQuery asked(address);
        QUrl redirect(asked.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
        QUrlQuery answer;
        answer.addQueryItem(QStringLiteral("code"), QStringLiteral("code-4/0AY"));
        answer.addQueryItem(QStringLiteral("state"), asked.queryItemValue(QStringLiteral("state")));
        redirect.setQuery(answer);
        // Queued with zero delay, so openBrowser returns true before the request goes out. The
        // reply deletes itself once finished.
        QTimer::singleShot(0, &browser, [&browser, redirect] {
            QNetworkReply* reply = browser.get(QNetworkRequest(redirect));
            QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
        });
        return true;
    };
    GoogleDriveService google(std::make_shared<WindowsDpapiTokenStore>(preferences, std::make_shared<PassThroughProtection>()),
                              options);
    test::runTask(google.signIn());

    Recording clip;
    clip.uuid = QStringLiteral("bench");
    clip.trackingNumber = QStringLiteral("BENCH1");
    clip.fileName = QStringLiteral("one-gib.mp4");
    clip.localPath = path;
    clip.finishedAt = QDateTime::currentDateTime();

    const double before = residentMegabytes();
    double peak = before;
    QTimer sampler;
    // The timer fires only while the event loop turns during the upload.
    QObject::connect(&sampler, &QTimer::timeout, [&] { peak = std::max(peak, residentMegabytes()); });
    sampler.start(20);
    int calls = 0;
    QElapsedTimer clock;
    clock.start();
    test::runTask(google.uploadRecording(clip, QStringLiteral("shop"), QStringLiteral("desk"),
                                         [&](double) {
                                             ++calls;
                                             // Every 256th progress call also takes a sample, so
                                             // the peak is still caught when timer ticks are
                                             // sparse.
                                             if (calls % 256 == 0) peak = std::max(peak, residentMegabytes());
                                         }),
                  std::chrono::minutes(10));
    const double seconds = clock.elapsed() / 1000.0;
    sampler.stop();
    // One last sample after the upload, so growth right at its end is counted too.
    peak = std::max(peak, residentMegabytes());

    // Reports the growth over the figure taken just before the upload, with 64.0 passed as the
    // baseline.
    bench::report(QStringLiteral("upload_1gib_rss_mb"), peak - before, QStringLiteral("MB"), 64.0);
    bench::report(QStringLiteral("upload_1gib_s"), seconds, QStringLiteral("s"));
    test::runTask(google.close());
    // The fake is stopped only after the service has been closed.
    fake.terminate();
    fake.waitForFinished(5000);
    QFile::remove(path);
}
