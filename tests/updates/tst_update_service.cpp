#include "core/errors/app_error.h"
#include "features/updates/data/http_update_service.h"
#include "features/updates/domain/update_manifest.h"
#include "support/local_http_server.h"
#include "support/run_task.h"
#include "support/temp_profile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

using namespace corvanta;

using Manifest = QMap<QString, QString>;

namespace {

QByteArray installerBytes(int size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + 7) % 251);
    return bytes;
}

QString digestOf(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }

struct Station {
    test::TempProfile profile;
    test::LocalHttpServer server;
    HttpUpdateService service{{.manifestUrl = server.url(QStringLiteral("/export")).toString(),
                               .currentVersion = QStringLiteral("1.2.0"),
                               .temporaryFolder = profile.folders().temporary}};

    [[nodiscard]] QString updatesFolder() const { return profile.folders().temporary + QStringLiteral("/CorvantaUpdates"); }
    [[nodiscard]] UpdateCheckResult resultFor(const QString& digest) {
        return {.currentVersion = QStringLiteral("1.2.0"),
                .latestVersion = QStringLiteral("1.3.0"),
                .sha256 = digest,
                .downloadUrl = server.url(QStringLiteral("/setup")).toString()};
    }
};

template <class Error>
QString failureOf(auto task) {
    try {
        test::runTask(std::move(task));
    } catch (const Error& error) {
        return error.message();
    }
    return QStringLiteral("<no failure>");
}

} // namespace

class TestUpdateService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void manifestIsRead_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Manifest>("expected");
        const Manifest full{{"latest_version", "1.4.2"}, {"download_url", "https://x/setup.exe"}};
        QTest::newRow("plain LF") << QStringLiteral("latest_version,download_url\n1.4.2,https://x/setup.exe\n") << full;
        QTest::newRow("BOM, CRLF, spaces around cells")
            << QStringLiteral("\uFEFFlatest_version , download_url\r\n 1.4.2 ,https://x/setup.exe\r\n") << full;
        QTest::newRow("blank rows before, between and after; CR endings")
            << QStringLiteral(" , \r\rlatest_version,download_url\r,,\r1.4.2,https://x/setup.exe\r\r") << full;
        QTest::newRow("quoted commas, doubled quotes, line break inside quotes")
            << QStringLiteral("release_notes,\"latest_version\"\n\"a, \"\"b\"\"\nc\",1.4.2\n")
            << Manifest{{"release_notes", "a, \"b\"\nc"}, {"latest_version", "1.4.2"}};
        QTest::newRow("short value row gives empty values")
            << QStringLiteral("latest_version,sha256,download_url\n1.4.2\n")
            << Manifest{{"latest_version", "1.4.2"}, {"sha256", ""}, {"download_url", ""}};
        QTest::newRow("later duplicate key wins, third row ignored, keys case-sensitive")
            << QStringLiteral("latest_version,Latest_Version,latest_version\n1.0,2.0,3.0\n9,9,9\n")
            << Manifest{{"latest_version", "3.0"}, {"Latest_Version", "2.0"}};
        QTest::newRow("no trailing line break") << QStringLiteral("latest_version\n1.4.2")
                                                << Manifest{{"latest_version", "1.4.2"}};
    }
    void manifestIsRead() {
        QFETCH(QString, text);
        QFETCH(Manifest, expected);
        QCOMPARE(parseUpdateManifest(text), expected);
    }

    void manifestWithoutValueRowIsRefused_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("header then blank rows only") << QStringLiteral("\uFEFFlatest_version,sha256\r\n,\r\n  ,\t\r\n\r\n");
    }
    void manifestWithoutValueRowIsRefused() {
        QFETCH(QString, text);
        try {
            (void)parseUpdateManifest(text);
            QFAIL("a manifest without a value row was accepted");
        } catch (const FormatError& error) {
            QCOMPARE(error.message(), QStringLiteral("ไม่พบข้อมูลเวอร์ชัน"));
        }
    }

    void versionsCompare_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("1.2 = 1.2.0.0") << "1.2" << "1.2.0.0" << 0;
        QTest::newRow("1.2.0.1 > 1.2") << "1.2.0.1" << "1.2" << 1;
        QTest::newRow("1.10 > 1.9 (numbers, not text)") << "1.10" << "1.9" << 1;
        QTest::newRow("1.9 < 1.10") << "1.9" << "1.10" << -1;
        QTest::newRow("fifth part never compared") << "1.2.3.4.9" << "1.2.3.4.1" << 0;
        QTest::newRow("letters count as 0") << "1.2b.5" << "1.0.5" << 0;
        QTest::newRow("2.0-beta part counts as 0") << "2.0-beta" << "2.0" << 0;
        QTest::newRow("empty equals 0.0.0.0") << "" << "0" << 0;
        QTest::newRow("empty older than 0.0.1") << "" << "0.0.1" << -1;
        QTest::newRow("first difference decides") << "2.0" << "1.99.99" << 1;
    }
    void versionsCompare() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        const int result = UpdateCheckResult::compareVersions(a, b);
        QCOMPARE((result > 0) - (result < 0), sign);
        const int reverse = UpdateCheckResult::compareVersions(b, a);
        QCOMPARE((reverse > 0) - (reverse < 0), -sign);
    }

    void checkReadsThePublishedManifest() {
        Station s;
        s.server.route(QStringLiteral("/export"),
                       {.body = QByteArray("\xEF\xBB\xBFlatest_version,sha256,download_url,release_notes\r\n"
                                           "1.3.0,abcdef0123,https://example.com/s.exe,\"แก้ไข, เพิ่ม\"\r\n")});
        const auto result = test::runTask(s.service.check());
        QCOMPARE(result.currentVersion, QStringLiteral("1.2.0"));
        QCOMPARE(result.latestVersion, QStringLiteral("1.3.0"));
        QCOMPARE(result.sha256, QStringLiteral("ABCDEF0123"));
        QCOMPARE(result.downloadUrl, QStringLiteral("https://example.com/s.exe"));
        QCOMPARE(result.releaseNotes, QStringLiteral("แก้ไข, เพิ่ม"));
        QVERIFY(result.hasUpdate());
    }

    void checkFailures_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("not 200") << 404 << QByteArray("latest_version\n1.0\n") << QStringLiteral("ตรวจสอบเวอร์ชันไม่สำเร็จ (404)");
        QTest::newRow("not UTF-8") << 200 << QByteArray("latest_version\n1.\xC0\xAF\n")
                                   << QStringLiteral("The update manifest is not valid UTF-8.");
        QTest::newRow("header only") << 200 << QByteArray("latest_version\n\n") << QStringLiteral("ไม่พบข้อมูลเวอร์ชัน");
    }
    void checkFailures() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        Station s;
        s.server.route(QStringLiteral("/export"), {.status = status, .body = body});
        QCOMPARE(failureOf<AppError>(s.service.check()), message);
    }

    void plainHttpAwayFromThisMachineIsRefused() {
        test::TempProfile profile;
        HttpUpdateService service({.manifestUrl = QStringLiteral("http://updates.example.com/export?format=csv&gid=0"),
                                   .currentVersion = QStringLiteral("1.0.0"),
                                   .temporaryFolder = profile.folders().temporary});
        QCOMPARE(failureOf<FormatError>(service.check()), QStringLiteral("ที่อยู่ข้อมูลเวอร์ชันต้องเป็น HTTPS"));
        const UpdateCheckResult result{.latestVersion = QStringLiteral("2.0"),
                                       .sha256 = QStringLiteral("AB"),
                                       .downloadUrl = QStringLiteral("http://updates.example.com/setup.exe")};
        QCOMPARE(failureOf<FormatError>(service.downloadInstaller(result, {})),
                 QStringLiteral("ที่อยู่ดาวน์โหลดต้องเป็น HTTPS"));
    }

    // With and without a length, and a digest published in lower case (the check upper-cases it).
    void downloadStreamsVerifiesAndRenames_data() {
        QTest::addColumn<bool>("announceLength");
        QTest::newRow("with length") << true;
        QTest::newRow("without length") << false;
    }
    void downloadStreamsVerifiesAndRenames() {
        QFETCH(bool, announceLength);
        Station s;
        const auto installer = installerBytes(3 * 1024 * 1024 + 17);
        s.server.route(QStringLiteral("/setup"), {.body = installer, .announceLength = announceLength});
        s.server.route(QStringLiteral("/export"),
                       {.body = ("latest_version,sha256,download_url\n1.3.0," + digestOf(installer).toLower() + "," +
                                 s.server.url(QStringLiteral("/setup")).toString() + "\n")
                                    .toUtf8()});
        const auto result = test::runTask(s.service.check());
        QVector<QPair<qint64, qint64>> calls;
        const auto path = test::runTask(
            s.service.downloadInstaller(result, [&calls](qint64 r, qint64 t) { calls.append({r, t}); }));

        QCOMPARE(path, HttpUpdateService::installerPath(s.profile.folders().temporary, QStringLiteral("1.3.0")));
#ifdef Q_OS_WIN
        QVERIFY2(QDir::fromNativeSeparators(path).endsWith(QStringLiteral("/Corvanta-1.3.0-Setup.exe")), qPrintable(path));
#else
        QVERIFY2(path.endsWith(QStringLiteral("/Corvanta-1.3.0.deb")), qPrintable(path));
#endif
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), installer);
        QCOMPARE(filesIn(s.updatesFolder()), QStringList{QFileInfo(path).fileName()});

        const qint64 total = announceLength ? installer.size() : 0;
        QVERIFY(calls.size() > 2); // streamed in chunks, not in one piece
        QCOMPARE(calls.first(), qMakePair(qint64{0}, total));
        QCOMPARE(calls.last(), qMakePair(qint64{installer.size()}, total));
        for (int i = 1; i < calls.size(); ++i) {
            QVERIFY(calls[i].first > calls[i - 1].first);
            QCOMPARE(calls[i].second, total);
        }
    }

    void missingAddressOrDigestIsRefusedBeforeAnyRequest_data() {
        QTest::addColumn<bool>("withUrl");
        QTest::addColumn<QString>("message");
        QTest::newRow("no url") << false << QStringLiteral("ไม่พบ URL สำหรับดาวน์โหลด");
        QTest::newRow("no digest") << true << QStringLiteral("ไม่พบ SHA-256 ในข้อมูลเวอร์ชัน จึงไม่อนุญาตให้ดาวน์โหลด");
    }
    void missingAddressOrDigestIsRefusedBeforeAnyRequest() {
        QFETCH(bool, withUrl);
        QFETCH(QString, message);
        Station s;
        s.server.route(QStringLiteral("/setup"), {.body = installerBytes(100)});
        auto result = s.resultFor({});
        if (!withUrl) {
            result.downloadUrl.clear();
            result.sha256 = QStringLiteral("AB");
        }
        QCOMPARE(failureOf<FormatError>(s.service.downloadInstaller(result, {})), message);
        QCOMPARE(s.server.hits(QStringLiteral("/setup")), 0);
        QVERIFY(!QFileInfo::exists(s.updatesFolder()));
    }

    // Every failure leaves no partial file, and an earlier installer of the same version stays.
    void failedDownloadLeavesNothingPartial_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("breakAfter");
        QTest::addColumn<bool>("rightDigest");
        QTest::addColumn<QString>("message"); // empty: the network's own text
        QTest::newRow("wrong digest") << 200 << qint64{-1} << false
                                      << QStringLiteral("SHA-256 ไม่ตรงกับข้อมูลเวอร์ชันล่าสุด ไม่อนุญาตให้ติดตั้ง");
        QTest::newRow("broken off midway") << 200 << qint64{1024 * 1024 + 5} << true << QString();
        QTest::newRow("not 200") << 503 << qint64{-1} << true << QStringLiteral("ดาวน์โหลดไม่สำเร็จ (503)");
    }
    void failedDownloadLeavesNothingPartial() {
        QFETCH(int, status);
        QFETCH(qint64, breakAfter);
        QFETCH(bool, rightDigest);
        QFETCH(QString, message);
        Station s;
        const auto installer = installerBytes(2 * 1024 * 1024);
        s.server.route(QStringLiteral("/setup"), {.status = status, .body = installer, .breakAfter = breakAfter});
        const auto earlier = QByteArray("installer of an earlier download");
        const auto target = HttpUpdateService::installerPath(s.profile.folders().temporary, QStringLiteral("1.3.0"));
        QVERIFY(QDir().mkpath(s.updatesFolder()));
        {
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(earlier);
            QFile stale(target + QStringLiteral(".partial")); // left by a crash
            QVERIFY(stale.open(QIODevice::WriteOnly));
            stale.write("stale");
        }
        const auto result = s.resultFor(rightDigest ? digestOf(installer).toUpper() : digestOf("other"));
        QString failure;
        try {
            test::runTask(s.service.downloadInstaller(result, {}));
        } catch (const AppError& error) {
            failure = error.message();
        }
        QVERIFY2(!failure.isEmpty(), "the download did not fail");
        if (!message.isEmpty()) QCOMPARE(failure, message);
        QCOMPARE(filesIn(s.updatesFolder()), QStringList{QFileInfo(target).fileName()});
        QFile kept(target);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), earlier);
    }
};

QTEST_GUILESS_MAIN(TestUpdateService)
#include "tst_update_service.moc"
