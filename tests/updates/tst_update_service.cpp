#include "core/errors/app_error.h"
#include "core/platform/preferences_store.h"
#include "features/updates/data/http_update_service.h"
#include "features/updates/domain/update_manifest.h"
#include "support/local_http_server.h"
#include "support/run_task.h"
#include "support/temp_profile.h"
#include "support/test_files.h"
#include "support/update_release.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QStandardPaths>
#include <QTest>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace corvanta;

using Manifest = QMap<QString, QString>;

namespace {

const QString kInstalled = QStringLiteral("1.2.0");

QByteArray installerBytes(int size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + 7) % 251);
    return bytes;
}

QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System); }

// A desk with its installed version, its trusted key and a local server publishing releases.
struct Station {
    test::TempProfile profile;
    test::LocalHttpServer server;
    test::UpdateSigningKey key = test::UpdateSigningKey::generate();
    std::shared_ptr<PreferencesStore> preferences = openPreferences();
    QStringList launched; // program and arguments of every installer start
    QMutex launchGuard;
    HttpUpdateService service{options()};

    [[nodiscard]] std::shared_ptr<PreferencesStore> openPreferences() const {
        return test::runTask(PreferencesStore::open(profile.file(QStringLiteral("prefs.ini"))));
    }
    // The desk's own key unless `keys` says otherwise.
    [[nodiscard]] HttpUpdateService::Options options(std::optional<QString> keys = std::nullopt) {
        return {.manifestUrl = server.url(QStringLiteral("/export")).toString(),
                .publicKeys = keys.value_or(key.publicKey),
                .currentVersion = kInstalled,
                .stagingFolder = stagingFolder(),
                .preferences = preferences,
                .launch = [this](const QString& program, const QStringList& arguments) {
                    QMutexLocker lock(&launchGuard);
                    launched = QStringList{program} + arguments;
                }};
    }
    [[nodiscard]] QString stagingFolder() const { return profile.file(QStringLiteral("data/updates")); }
    [[nodiscard]] test::PublishedRelease release(const QString& version, const QByteArray& installer = installerBytes(1000)) {
        return {.version = version, .downloadUrl = server.url(QStringLiteral("/setup")).toString(), .installer = installer};
    }
    // Publishes `release` (manifest signed by the desk's key, installer at /setup) and checks it.
    UpdateCheckResult publishAndCheck(const test::PublishedRelease& published) {
        server.route(QStringLiteral("/setup"), {.body = published.installer});
        test::publishSignedManifest(server, QStringLiteral("/export"), test::updateManifestText(published), key);
        return test::runTask(service.check());
    }
    [[nodiscard]] QString highestSeen() const {
        return preferences->getString(QLatin1String(HttpUpdateService::highestVersionKey)).value_or(QString());
    }
};

template <class Error = AppError>
QString failureOf(auto task) {
    try {
        test::runTask(std::move(task));
    } catch (const Error& error) {
        return error.message();
    }
    return QStringLiteral("<no failure>");
}

const QString kBadSignature = QStringLiteral("ลายเซ็นของข้อมูลเวอร์ชันไม่ถูกต้อง ไม่อนุญาตให้อัปเดต");
const QString kNoSignature = QStringLiteral("ไม่พบลายเซ็นของข้อมูลเวอร์ชัน ไม่อนุญาตให้อัปเดต");
const QString kIncomplete = QStringLiteral("ข้อมูลเวอร์ชันไม่ครบหรือไม่ถูกต้อง ไม่อนุญาตให้อัปเดต");
const QString kBadVersion = QStringLiteral("หมายเลขเวอร์ชันไม่ถูกต้อง ไม่อนุญาตให้อัปเดต");
const QString kOlderThanSeen = QStringLiteral("ข้อมูลเวอร์ชันเก่ากว่าที่เคยตรวจพบ ไม่อนุญาตให้อัปเดต");
const QString kNotNewer = QStringLiteral("เวอร์ชันนี้ไม่ใหม่กว่าที่ติดตั้งอยู่ ไม่อนุญาตให้ติดตั้ง");
const QString kUnsafeFolder = QStringLiteral("โฟลเดอร์เก็บไฟล์อัปเดตไม่ปลอดภัย (เป็นของผู้ใช้อื่นหรือเป็นลิงก์) ไม่อนุญาตให้อัปเดต");
const QString kSwapped = QStringLiteral("ไฟล์ติดตั้งถูกเปลี่ยนหลังดาวน์โหลด ไม่อนุญาตให้ติดตั้ง กรุณาดาวน์โหลดใหม่");
const QString kWrongSize = QStringLiteral("ขนาดไฟล์ดาวน์โหลดไม่ตรงกับข้อมูลเวอร์ชัน ไม่อนุญาตให้ติดตั้ง");

// How a check's manifest is signed.
enum class Signing { right, otherKey, none, notBase64, thenAltered };

} // namespace

Q_DECLARE_METATYPE(Signing)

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


    void plainVersions_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("plain");
        for (const auto* version : {"1", "1.2", "1.2.3", "1.2.3.4", "10.200.3000.123456789"})
            QTest::newRow(version) << QString::fromLatin1(version) << true;
        for (const auto* version : {"", "1.2.3.4.5", "1..2", ".1", "1.", "1.2-beta", " 1.2", "1.2\n", "1234567890",
                                    "..\\..\\Windows\\evil", "1.2/../../x", "1.2\\..\\x", "C:1", "+1.2"})
            QTest::newRow(version) << QString::fromLatin1(version) << false;
        QTest::newRow("Thai digits") << QStringLiteral("๑.๒") << false;
    }
    void plainVersions() {
        QFETCH(QString, version);
        QFETCH(bool, plain);
        QCOMPARE(isPlainVersion(version), plain);
        // Nothing but a plain version reaches an installer's file name.
        QString path;
        try {
            path = HttpUpdateService::installerPath(QStringLiteral("/stage"), version);
        } catch (const FormatError& error) {
            QCOMPARE(error.message(), kBadVersion);
        }
        QCOMPARE(!path.isEmpty(), plain);
    }

    void checkReadsTheSignedManifest() {
        Station s;
        auto published = s.release(QStringLiteral("1.3.0"));
        published.releaseNotes = QStringLiteral("แก้ไข, เพิ่ม <b>\"ตัวหนา\"</b>");
        published.expires = QDateTime(QDate(2099, 1, 31), QTime(0, 0), Qt::UTC);
        const auto result = s.publishAndCheck(published);
        QCOMPARE(result.currentVersion, kInstalled);
        QCOMPARE(result.latestVersion, QStringLiteral("1.3.0"));
        QCOMPARE(result.sha256, QString::fromLatin1(QCryptographicHash::hash(published.installer, QCryptographicHash::Sha256).toHex().toUpper()));
        QCOMPARE(result.length, qint64{1000});
        QCOMPARE(result.expires, published.expires);
        QCOMPARE(result.downloadUrl, s.server.url(QStringLiteral("/setup")).toString());
        QCOMPARE(result.releaseNotes, published.releaseNotes);
        QVERIFY(result.hasUpdate());
        QCOMPARE(s.server.hits(QStringLiteral("/export.sig")), 1);
        QCOMPARE(s.highestSeen(), QStringLiteral("1.3.0"));
    }

    // Every refusal keeps the highest version seen as it was.
    void checkRefusals_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<Signing>("signing");
        QTest::addColumn<QString>("message");
        test::PublishedRelease release{.version = QStringLiteral("1.3.0"),
                                       .downloadUrl = QStringLiteral("https://example.com/s.deb"),
                                       .installer = installerBytes(100)};
        const auto good = test::updateManifestText(release);
        QTest::newRow("no signature published") << 200 << good << Signing::none << kNoSignature;
        QTest::newRow("signed by a key the desk does not trust") << 200 << good << Signing::otherKey << kBadSignature;
        QTest::newRow("signature file not base64") << 200 << good << Signing::notBase64 << kBadSignature;
        QTest::newRow("manifest changed after signing") << 200 << good << Signing::thenAltered << kBadSignature;
        auto expired = release;
        expired.expires = QDateTime::currentDateTimeUtc().addSecs(-60);
        QTest::newRow("expired") << 200 << test::updateManifestText(expired) << Signing::right
                                 << QStringLiteral("ข้อมูลเวอร์ชันหมดอายุแล้ว ไม่อนุญาตให้อัปเดต");
        for (const auto* version : {"..\\..\\x", "1.3.0/../../evil", "1.3.0-beta"}) {
            auto withPath = release;
            withPath.version = QString::fromLatin1(version);
            QTest::newRow(version) << 200 << test::updateManifestText(withPath) << Signing::right << kBadVersion;
        }
        QTest::newRow("no expiry") << 200 << QByteArray("latest_version,sha256,length\n1.3.0," + QByteArray(64, 'a') + ",100\n")
                                   << Signing::right << kIncomplete;
        QTest::newRow("length not a number")
            << 200 << QByteArray("latest_version,sha256,length,expires\n1.3.0," + QByteArray(64, 'a') + ",1e3,2099-01-01T00:00:00Z\n")
            << Signing::right << kIncomplete;
        QTest::newRow("digest too short")
            << 200 << QByteArray("latest_version,sha256,length,expires\n1.3.0,abcdef,10,2099-01-01T00:00:00Z\n")
            << Signing::right << kIncomplete;
        QTest::newRow("larger than 64 KB") << 200 << good + QByteArray(64 * 1024, '\n') << Signing::right
                                           << QStringLiteral("ข้อมูลเวอร์ชันมีขนาดใหญ่เกินไป");
        QTest::newRow("not 200") << 404 << good << Signing::right << QStringLiteral("ตรวจสอบเวอร์ชันไม่สำเร็จ (404)");
        QTest::newRow("not UTF-8") << 200 << QByteArray("latest_version\n1.\xC0\xAF\n") << Signing::right
                                   << QStringLiteral("The update manifest is not valid UTF-8.");
        QTest::newRow("header only") << 200 << QByteArray("latest_version\n\n") << Signing::right
                                     << QStringLiteral("ไม่พบข้อมูลเวอร์ชัน");
    }
    void checkRefusals() {
        QFETCH(int, status);
        QFETCH(QByteArray, manifest);
        QFETCH(Signing, signing);
        QFETCH(QString, message);
        Station s;
        test::runTask(s.preferences->setString(QLatin1String(HttpUpdateService::highestVersionKey), QStringLiteral("1.2.5")));
        const auto signer = signing == Signing::otherKey ? test::UpdateSigningKey::generate() : s.key;
        test::publishSignedManifest(s.server, QStringLiteral("/export"), manifest, signer);
        s.server.route(QStringLiteral("/export"), {.status = status, .body = manifest});
        if (signing == Signing::none) s.server.route(QStringLiteral("/export.sig"), {.status = 404});
        if (signing == Signing::notBase64) s.server.route(QStringLiteral("/export.sig"), {.body = "not*base64"});
        if (signing == Signing::thenAltered) s.server.route(QStringLiteral("/export"), {.body = QByteArray(manifest).replace("1.3.0", "1.9.0")});
        QCOMPARE(failureOf(s.service.check()), message);
        QCOMPARE(s.highestSeen(), QStringLiteral("1.2.5"));
    }

    // Without a trusted key the station asks nothing of the network.
    void withoutAUsableKeyNoRequestIsMade_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("message");
        QTest::newRow("none configured") << QString() << QStringLiteral("ปิดการอัปเดตอยู่ เพราะยังไม่ได้ตั้งค่ากุญแจตรวจลายเซ็น ([update] public_keys)");
        QTest::newRow("not base64") << QStringLiteral("not a key!") << QStringLiteral("กุญแจตรวจลายเซ็นใน [update] public_keys ไม่ถูกต้อง");
        QTest::newRow("31 bytes") << QString::fromLatin1(QByteArray(31, 'k').toBase64())
                                  << QStringLiteral("กุญแจตรวจลายเซ็นใน [update] public_keys ไม่ถูกต้อง");
    }
    void withoutAUsableKeyNoRequestIsMade() {
        QFETCH(QString, keys);
        QFETCH(QString, message);
        Station s;
        HttpUpdateService service(s.options(keys));
        QCOMPARE(failureOf(service.check()), message);
        QCOMPARE(s.server.hits(QStringLiteral("/export")), 0);
        QCOMPARE(s.server.hits(QStringLiteral("/export.sig")), 0);
    }

    // Several keys while one replaces another: a manifest signed by either is taken.
    void anyConfiguredKeyMaySign() {
        Station s;
        const auto retired = test::UpdateSigningKey::generate();
        HttpUpdateService service(s.options(retired.publicKey + QStringLiteral(", ") + s.key.publicKey));
        s.publishAndCheck(s.release(QStringLiteral("1.3.0")));
        QCOMPARE(test::runTask(service.check()).latestVersion, QStringLiteral("1.3.0"));
    }

    // A validly signed but older manifest (replayed, or from an old mirror) is refused once a newer
    // one was seen, also after a restart; the same release read again is not.
    void olderThanTheHighestSeenIsRefused() {
        Station s;
        const auto older = test::updateManifestText(s.release(QStringLiteral("1.3.0")));
        s.publishAndCheck(s.release(QStringLiteral("1.4.0")));
        QCOMPARE(s.highestSeen(), QStringLiteral("1.4.0"));
        QCOMPARE(test::runTask(s.service.check()).latestVersion, QStringLiteral("1.4.0"));

        test::publishSignedManifest(s.server, QStringLiteral("/export"), older, s.key);
        QCOMPARE(failureOf(s.service.check()), kOlderThanSeen);

        auto reopened = s.openPreferences();
        QCOMPARE(reopened->getString(QLatin1String(HttpUpdateService::highestVersionKey)), QStringLiteral("1.4.0"));
        auto options = s.options();
        options.preferences = reopened;
        HttpUpdateService restarted(options);
        QCOMPARE(failureOf(restarted.check()), kOlderThanSeen);
    }

    // A download obeys the same rules as a check, before any request.
    void downloadRefusesWhatIsNotANewerRelease_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("highestSeen");
        QTest::addColumn<QString>("message");
        QTest::newRow("the installed version") << kInstalled << QString() << kNotNewer;
        QTest::newRow("older than installed") << QStringLiteral("1.1.9") << QString() << kNotNewer;
        QTest::newRow("newer than installed, older than seen") << QStringLiteral("1.3.0") << QStringLiteral("1.4.0") << kOlderThanSeen;
        QTest::newRow("path characters") << QStringLiteral("9.0\\..\\..\\evil") << QString() << kBadVersion;
    }
    void downloadRefusesWhatIsNotANewerRelease() {
        QFETCH(QString, version);
        QFETCH(QString, highestSeen);
        QFETCH(QString, message);
        Station s;
        if (!highestSeen.isEmpty())
            test::runTask(s.preferences->setString(QLatin1String(HttpUpdateService::highestVersionKey), highestSeen));
        s.server.route(QStringLiteral("/setup"), {.body = installerBytes(100)});
        const UpdateCheckResult result{.currentVersion = kInstalled, .latestVersion = version,
                                       .sha256 = QString(64, QLatin1Char('A')),
                                       .downloadUrl = s.server.url(QStringLiteral("/setup")).toString(), .length = 100};
        QCOMPARE(failureOf(s.service.downloadInstaller(result, {})), message);
        QCOMPARE(s.server.hits(QStringLiteral("/setup")), 0);
        QVERIFY(!QFileInfo::exists(s.stagingFolder()));
    }

    void plainHttpAwayFromThisMachineIsRefused() {
        Station s;
        auto options = s.options();
        options.manifestUrl = QStringLiteral("http://updates.example.com/manifest.csv");
        HttpUpdateService service(options);
        QCOMPARE(failureOf<FormatError>(service.check()), QStringLiteral("ที่อยู่ข้อมูลเวอร์ชันต้องเป็น HTTPS"));
        const UpdateCheckResult result{.latestVersion = QStringLiteral("2.0"), .sha256 = QStringLiteral("AB"),
                                       .downloadUrl = QStringLiteral("http://updates.example.com/setup.exe"), .length = 10};
        QCOMPARE(failureOf<FormatError>(service.downloadInstaller(result, {})), QStringLiteral("ที่อยู่ดาวน์โหลดต้องเป็น HTTPS"));
    }

    // With and without a length; the staging folder and the file are the user's alone.
    void downloadStreamsVerifiesAndRenames_data() {
        QTest::addColumn<bool>("announceLength");
        QTest::newRow("with length") << true;
        QTest::newRow("without length") << false;
    }
    void downloadStreamsVerifiesAndRenames() {
        QFETCH(bool, announceLength);
        Station s;
        const auto installer = installerBytes(3 * 1024 * 1024 + 17);
        const auto result = s.publishAndCheck(s.release(QStringLiteral("1.3.0"), installer));
        s.server.route(QStringLiteral("/setup"), {.body = installer, .announceLength = announceLength});
        QVector<QPair<qint64, qint64>> calls;
        const auto path = test::runTask(
            s.service.downloadInstaller(result, [&calls](qint64 r, qint64 t) { calls.append({r, t}); }));

        QCOMPARE(path, HttpUpdateService::installerPath(s.stagingFolder(), QStringLiteral("1.3.0")));
#ifdef Q_OS_WIN
        QVERIFY2(QDir::fromNativeSeparators(path).endsWith(QStringLiteral("/Corvanta-1.3.0-Setup.exe")), qPrintable(path));
#else
        QVERIFY2(path.endsWith(QStringLiteral("/Corvanta-1.3.0.deb")), qPrintable(path));
        struct stat folder {};
        struct stat file {};
        QCOMPARE(::lstat(QFile::encodeName(s.stagingFolder()).constData(), &folder), 0);
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &file), 0);
        QCOMPARE(folder.st_mode & 0777, 0700u);
        QCOMPARE(file.st_mode & 0777, 0600u);
#endif
        QCOMPARE(test::readTestFile(path), installer);
        QCOMPARE(filesIn(s.stagingFolder()), QStringList{QFileInfo(path).fileName()});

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
        UpdateCheckResult result{.currentVersion = kInstalled, .latestVersion = QStringLiteral("1.3.0"),
                                 .downloadUrl = s.server.url(QStringLiteral("/setup")).toString(), .length = 100};
        if (!withUrl) {
            result.downloadUrl.clear();
            result.sha256 = QStringLiteral("AB");
        }
        QCOMPARE(failureOf<FormatError>(s.service.downloadInstaller(result, {})), message);
        QCOMPARE(s.server.hits(QStringLiteral("/setup")), 0);
        QVERIFY(!QFileInfo::exists(s.stagingFolder()));
    }

    // Every failure leaves no partial file (not even one a crash left), and an earlier installer
    // of the same version stays. The download never grows past the signed length.
    void failedDownloadLeavesNothingPartial_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("served");
        QTest::addColumn<bool>("announceLength");
        QTest::addColumn<qint64>("breakAfter");
        QTest::addColumn<QString>("message"); // empty: the network's own text
        const auto signedBytes = installerBytes(2 * 1024 * 1024);
        QTest::newRow("wrong digest") << 200 << QByteArray(signedBytes).replace(5, 1, "!") << true << qint64{-1}
                                      << QStringLiteral("SHA-256 ไม่ตรงกับข้อมูลเวอร์ชันล่าสุด ไม่อนุญาตให้ติดตั้ง");
        QTest::newRow("broken off midway") << 200 << signedBytes << true << qint64{1024 * 1024 + 5} << QString();
        QTest::newRow("not 200") << 503 << signedBytes << true << qint64{-1} << QStringLiteral("ดาวน์โหลดไม่สำเร็จ (503)");
        QTest::newRow("announces another length") << 200 << signedBytes + "x" << true << qint64{-1} << kWrongSize;
        QTest::newRow("sends more than signed, unannounced")
            << 200 << signedBytes + QByteArray(3 * 1024 * 1024, 'x') << false << qint64{-1} << kWrongSize;
        QTest::newRow("sends less than signed, unannounced") << 200 << signedBytes.left(1000) << false << qint64{-1}
                                                             << QStringLiteral("ไฟล์ดาวน์โหลดไม่ครบ");
    }
    void failedDownloadLeavesNothingPartial() {
        QFETCH(int, status);
        QFETCH(QByteArray, served);
        QFETCH(bool, announceLength);
        QFETCH(qint64, breakAfter);
        QFETCH(QString, message);
        Station s;
        const auto result = s.publishAndCheck(s.release(QStringLiteral("1.3.0"), installerBytes(2 * 1024 * 1024)));
        s.server.route(QStringLiteral("/setup"),
                       {.status = status, .body = served, .announceLength = announceLength, .breakAfter = breakAfter});
        const auto earlier = QByteArray("installer of an earlier download");
        const auto target = HttpUpdateService::installerPath(s.stagingFolder(), QStringLiteral("1.3.0"));
        QVERIFY(QDir().mkpath(s.stagingFolder()));
        test::writeTestFile(target, earlier);
        test::writeTestFile(target + QStringLiteral(".partial"), "stale"); // left by a crash
        const QString failure = failureOf(s.service.downloadInstaller(result, {}));
        QVERIFY2(failure != QStringLiteral("<no failure>"), "the download did not fail");
        if (!message.isEmpty()) QCOMPARE(failure, message);
        QCOMPARE(filesIn(s.stagingFolder()), QStringList{QFileInfo(target).fileName()});
        QCOMPARE(test::readTestFile(target), earlier);
    }

    // Another account's folder, or a link to a folder elsewhere, is never written into.
    void stagingFolderNotTheUsersOwnIsRefused_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("owned by another account") << QStringLiteral("foreign");
        QTest::newRow("a link to another folder") << QStringLiteral("link");
    }
    void stagingFolderNotTheUsersOwnIsRefused() {
#ifdef Q_OS_WIN
        QSKIP("Ownership and links of folders are checked on Linux");
#else
        QFETCH(QString, kind);
        Station s;
        const auto result = s.publishAndCheck(s.release(QStringLiteral("1.3.0")));
        const QString elsewhere = s.profile.file(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(QDir().mkpath(QFileInfo(s.stagingFolder()).absolutePath()));
        if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(elsewhere, s.stagingFolder()));
        } else {
            QVERIFY(QDir().mkpath(s.stagingFolder()));
            QVERIFY(::chmod(QFile::encodeName(s.stagingFolder()).constData(), 0777) == 0);
            QVERIFY(::chown(QFile::encodeName(s.stagingFolder()).constData(), 65534, 65534) == 0);
        }
        QCOMPARE(failureOf(s.service.downloadInstaller(result, {})), kUnsafeFolder);
        QCOMPARE(s.server.hits(QStringLiteral("/setup")), 0);
        QVERIFY(filesIn(elsewhere).isEmpty());
        QVERIFY(filesIn(s.stagingFolder()).isEmpty());
#endif
    }

    // A link planted under the partial file's name is replaced, never written through.
    void aLinkAtThePartialNameIsNotFollowed() {
#ifdef Q_OS_WIN
        QSKIP("Links are made here with Linux calls");
#else
        Station s;
        const auto result = s.publishAndCheck(s.release(QStringLiteral("1.3.0")));
        const QString victim = s.profile.file(QStringLiteral("victim.txt"));
        test::writeTestFile(victim, "keep me");
        QVERIFY(QDir().mkpath(s.stagingFolder()));
        const auto target = HttpUpdateService::installerPath(s.stagingFolder(), QStringLiteral("1.3.0"));
        QVERIFY(QFile::link(victim, target + QStringLiteral(".partial")));
        const auto path = test::runTask(s.service.downloadInstaller(result, {}));
        QCOMPARE(test::readTestFile(victim), QByteArray("keep me"));
        QVERIFY(!QFileInfo(path).isSymLink());
        QCOMPARE(test::readTestFile(path).size(), 1000);
#endif
    }

    // Right before the start the file is checked once more: anything but the downloaded file is refused.
    void startChecksTheInstallerAgain_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message"); // empty: started
        QTest::newRow("unchanged") << QStringLiteral("none") << QString();
        QTest::newRow("other bytes, same length") << QStringLiteral("bytes") << kSwapped;
        QTest::newRow("longer") << QStringLiteral("longer") << kSwapped;
        QTest::newRow("removed") << QStringLiteral("removed") << QStringLiteral("ไม่พบไฟล์ติดตั้ง กรุณาดาวน์โหลดใหม่");
        QTest::newRow("another path") << QStringLiteral("path") << kSwapped;
#ifndef Q_OS_WIN
        QTest::newRow("a link to an identical copy") << QStringLiteral("link") << kSwapped;
        QTest::newRow("another account's file") << QStringLiteral("owner") << kSwapped;
        QTest::newRow("folder now another account's") << QStringLiteral("folder") << kUnsafeFolder;
#endif
    }
    void startChecksTheInstallerAgain() {
        QFETCH(QString, change);
        QFETCH(QString, message);
        Station s;
        const auto result = s.publishAndCheck(s.release(QStringLiteral("1.3.0")));
        QString path = test::runTask(s.service.downloadInstaller(result, {}));
        const QByteArray downloaded = test::readTestFile(path);
        if (change == QLatin1String("bytes")) test::writeTestFile(path, QByteArray(downloaded).replace(0, 1, "#"));
        if (change == QLatin1String("longer")) test::writeTestFile(path, downloaded + "!");
        if (change == QLatin1String("removed")) QVERIFY(QFile::remove(path));
        if (change == QLatin1String("path")) {
            const QString copy = s.stagingFolder() + QStringLiteral("/other.deb");
            test::writeTestFile(copy, downloaded);
            path = copy;
        }
#ifndef Q_OS_WIN
        if (change == QLatin1String("link")) {
            const QString copy = s.profile.file(QStringLiteral("copy.deb"));
            test::writeTestFile(copy, downloaded);
            QVERIFY(QFile::remove(path));
            QVERIFY(QFile::link(copy, path));
        }
        if (change == QLatin1String("owner")) QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        if (change == QLatin1String("folder"))
            QCOMPARE(::chown(QFile::encodeName(s.stagingFolder()).constData(), 65534, 65534), 0);
#endif
        const QString failure = failureOf(s.service.startInstaller(result, path));
        if (message.isEmpty()) {
            QCOMPARE(failure, QStringLiteral("<no failure>"));
#ifdef Q_OS_WIN
            QCOMPARE(s.launched, (QStringList{QDir::toNativeSeparators(path), QStringLiteral("/S")}));
#else
            QCOMPARE(s.launched, (QStringList{QStringLiteral("xdg-open"), path}));
#endif
        } else {
            QCOMPARE(failure, message);
            QVERIFY2(s.launched.isEmpty(), qPrintable(s.launched.join(u' ')));
        }
    }
};

QTEST_GUILESS_MAIN(TestUpdateService)
#include "tst_update_service.moc"
