/*
 * Drives the general settings tab and its update card through real widgets, finding them by object
 * name. Its update service talks to a local HTTP server that serves signed manifests and
 * installers. A Page sets up the profile and server, a fresh signing key, preferences, repository,
 * a settings controller seeded with a shop name, and an HttpUpdateService. That service's launch
 * step only records the program and arguments. open() builds the card and tab, shows them, and
 * waits for the first check to end before a test clicks buttons or reads labels. Further tests
 * start the program through CompositionRoot from a station config and check the card's static
 * formatting helpers.
 */
#include "ui/widgets/message_bar.h"
#include "app/startup/composition_root.h"
#include "app/wiring/updates_providers.h"
#include "core/container/service_container.h"
#include "core/logging/app_logger.h"
#include "core/platform/preferences_store.h"
#include "features/settings/presentation/general_settings_tab.h"
#include "features/updates/presentation/update_card.h"
#include "features/settings/domain/settings_controller.h"
#include "features/settings/data/settings_repository.h"
#include "features/updates/data/http_update_service.h"
#include "support/local_http_server.h"
#include "support/run_task.h"
#include "support/station.h"
#include "support/temp_profile.h"
#include "support/update_release.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>

using namespace corvanta;

namespace {

// The version the update service is told is installed; every latest-version status below is judged
// against it.
const QString kInstalled = QStringLiteral("1.2.0");

// A port on this machine where nothing listens.
QString deadAddress() {
    // Listening on port 0 makes the system pick a free port; closing it again leaves a local port
    // where a connection is refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const auto port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/export").arg(port);
}

// Members are initialized in declaration order, and each initializer uses earlier members: the
// repository needs preferences, and the controller needs the repository.
struct Page {
    test::TempProfile profile;
    test::LocalHttpServer server;
    // A new key pair per Page; publish signs with it, and its public key is trusted unless
    // publicKeys overrides it.
    test::UpdateSigningKey key = test::UpdateSigningKey::generate();
    std::shared_ptr<PreferencesStore> preferences = test::runTask(PreferencesStore::open(profile.file("prefs.ini")));
    SharedPreferencesSettingsRepository repository{preferences, std::make_shared<AppLogger>(AppLogger::Options{false})};
    std::shared_ptr<SettingsController> settings = std::make_shared<SettingsController>(
        repository, defaultAppSettings().copyWith({.shopName = QStringLiteral("ร้านเดิม")}));
    std::shared_ptr<UpdateService> updates;
    std::unique_ptr<GeneralSettingsTab> tab;
    UpdateCard* card = nullptr; // the page's version card
    // launched is written by the service's launch callback and read by the tests, so both sides
    // take this mutex.
    QMutex launchGuard;
    QStringList launched; // the installer's start: program and arguments

    // A null manifestUrl means the local server's /export; a given publicKeys replaces the page
    // key, which is how withoutAKeyUpdatesAreOff leaves no trusted key.
    explicit Page(const QString& manifestUrl = {}, std::optional<QString> publicKeys = std::nullopt) {
        updates = std::make_shared<HttpUpdateService>(HttpUpdateService::Options{
            .manifestUrl = manifestUrl.isNull() ? server.url(QStringLiteral("/export")).toString() : manifestUrl,
            .publicKeys = publicKeys.value_or(key.publicKey),
            .currentVersion = kInstalled,
            .stagingFolder = profile.file(QStringLiteral("data/updates")),
            .preferences = preferences,
            .launch = [this](const QString& program, const QStringList& arguments) {
                // The callback captures this, so the Page must outlive any launch the service
                // performs.
                QMutexLocker lock(&launchGuard);
                launched = QStringList{program} + arguments;
            }});
    }

    // Publishes a signed manifest for `installer` (its length and digest).
    void publish(const QString& version, const QString& url, const QString& notes = {},
                 const QByteArray& installer = QByteArray(10, 'i')) {
        // The manifest carries the installer's length and digest, so serving bytes other than
        // those published makes the download fail its check.
        test::publishSignedManifest(server, QStringLiteral("/export"),
                                    test::updateManifestText({.version = version,
                                                              .downloadUrl = url,
                                                              .installer = installer,
                                                              .releaseNotes = notes}),
                                    key);
    }
    // Opens the page and waits for its own check to finish.
    UpdateCard& open() {
        // A new card per open, handed to the tab, which is shown at a fixed size so visibility
        // checks apply to real widgets.
        card = new UpdateCard(updates);
        tab = std::make_unique<GeneralSettingsTab>(*settings, card);
        tab->resize(900, 900);
        tab->show();
        // The first check ends either with a result or with the error label shown; qFatal stops
        // the whole run, because nothing later could be trusted.
        if (!test::waitUntil([this] { return !card->isChecking() && (card->checkResult() || shown("updateError")); }))
            qFatal("the page did not check for an update");
        return *card;
    }
    template <class W = QWidget>
    W* find(const char* name) const {
        // Finds a descendant by object name at any depth below the tab.
        auto* widget = tab->findChild<W*>(QLatin1String(name));
        // A missing name stops the run at once instead of returning a null pointer to the test.
        if (!widget) qFatal("no widget %s", name);
        return widget;
    }
    QString text(const char* name) const { return find<QLabel>(name)->text(); }
    // isVisible also requires every ancestor to be shown, so this is false while the tab is
    // hidden.
    bool shown(const char* name) const { return find<QWidget>(name)->isVisible(); }
};

} // namespace

class TestGeneralSettingsTab : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // With the connection refused, only the error appears, and the check button stays usable for
    // another try.
    void withoutNetworkTheFailureShowsAndCheckingStaysPossible() {
        Page page(deadAddress());
        page.open();
        QCOMPARE(page.text("currentVersion"), QStringLiteral("เวอร์ชันปัจจุบัน: 1.2.0"));
        QVERIFY(page.shown("updateError"));
        // The refusal wording comes from the network layer, so only "refused" is matched, ignoring
        // case.
        QVERIFY2(page.text("updateError").contains(QStringLiteral("refused"), Qt::CaseInsensitive),
                 qPrintable(page.text("updateError")));
        QVERIFY(!page.shown("latestVersion"));
        QVERIFY(!page.shown("downloadUpdate"));
        QVERIFY(page.find<QPushButton>("checkUpdate")->isEnabled());
    }

    void checkResultIsShown_data() {
        QTest::addColumn<QString>("latest");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<bool>("downloadOffered");
        QTest::addColumn<QString>("notesShown"); // empty: no notes line
        // Green marks up to date and the primary blue marks a newer version; the test reads the
        // status label's WindowText colour.
        const QColor green(0x2E7D32);
        const QColor primary(0x024FDF);
        QTest::newRow("same version") << kInstalled << "https://example.com/s.deb" << "" << "เป็นเวอร์ชันล่าสุด" << green
                                      << false << "";
        QTest::newRow("same version, more parts") << "1.2.0.0" << "https://example.com/s.deb" << ""
                                                  << "เป็นเวอร์ชันล่าสุด" << green << false << "";
        // An older published version is also reported as the latest, with no download offered.
        QTest::newRow("older published") << "1.1.9" << "https://example.com/s.deb" << "" << "เป็นเวอร์ชันล่าสุด" << green
                                         << false << "";
        // A newer version without a download address is announced but offers no download.
        QTest::newRow("newer without address") << "1.3.0" << "" << "" << "พบโปรแกรมเวอร์ชันใหม่" << primary << false << "";
        // 1.10.0 must rank above 1.2.0, which holds only if parts are compared as numbers; the
        // comma-separated notes appear one per line under a heading.
        QTest::newRow("newer with address and two notes")
            << "1.10.0" << "https://example.com/s.deb" << "แก้ไขการบันทึก, เพิ่มเครื่องชั่ง" << "พบโปรแกรมเวอร์ชันใหม่"
            << primary << true << "รายละเอียด:\nแก้ไขการบันทึก\nเพิ่มเครื่องชั่ง";
        // The manifest's text is shown as written, never read as markup.
        QTest::newRow("notes with markup") << "1.3.0" << "https://example.com/s.deb" << "<b>ตัวหนา</b>, <a href=x>ลิงก์</a>"
                                           << "พบโปรแกรมเวอร์ชันใหม่" << primary << true
                                           << "รายละเอียด:\n<b>ตัวหนา</b>\n<a href=x>ลิงก์</a>";
    }
    void checkResultIsShown() {
        QFETCH(QString, latest);
        QFETCH(QString, url);
        QFETCH(QString, notes);
        QFETCH(QString, status);
        QFETCH(QColor, color);
        QFETCH(bool, downloadOffered);
        QFETCH(QString, notesShown);
        Page page;
        page.publish(latest, url, notes);
        page.open();
        QCOMPARE(page.text("latestVersion"), QStringLiteral("เวอร์ชันล่าสุด: ") + latest);
        QCOMPARE(page.text("updateStatus"), status);
        QCOMPARE(page.find<QLabel>("updateStatus")->palette().color(QPalette::WindowText), color);
        QCOMPARE(page.shown("downloadUpdate"), downloadOffered);
        QCOMPARE(page.shown("releaseNotes"), !notesShown.isEmpty());
        if (!notesShown.isEmpty()) QCOMPARE(page.text("releaseNotes"), notesShown);
        // All three labels use plain text, so tags in the manifest show literally instead of being
        // rendered.
        for (const auto* name : {"latestVersion", "releaseNotes", "updateError"})
            QCOMPARE(page.find<QLabel>(name)->textFormat(), Qt::PlainText);
        QVERIFY(!page.shown("updateError"));
        QVERIFY(!page.shown("downloadProgress"));
        QVERIFY(!page.shown("installUpdate"));
    }

    // A failed recheck shows its error but leaves the earlier latest version and the download
    // button in place.
    void failedRecheckKeepsThePreviousResult() {
        Page page;
        page.publish(QStringLiteral("1.3.0"), QStringLiteral("https://example.com/s.deb"));
        auto& tab = page.open();
        // The route is replaced after the first check, so only the recheck gets the 500.
        page.server.route(QStringLiteral("/export"), {.status = 500});
        page.find<QPushButton>("checkUpdate")->click();
        QVERIFY(test::waitUntil([&] { return page.shown("updateError"); }));
        QCOMPARE(page.text("updateError"), QStringLiteral("ตรวจสอบเวอร์ชันไม่สำเร็จ (500)"));
        // The error can appear before checking ends, so the test waits for the check to finish
        // before reading the remaining labels.
        QVERIFY(test::waitUntil([&] { return !tab.isChecking(); }));
        QCOMPARE(page.text("latestVersion"), QStringLiteral("เวอร์ชันล่าสุด: 1.3.0"));
        QVERIFY(page.shown("downloadUpdate"));
    }

    // Download, with and without a length, held halfway.
    void downloadShowsProgressThenOffersTheInstaller_data() {
        QTest::addColumn<bool>("announceLength");
        QTest::addColumn<QString>("midway");
        QTest::addColumn<int>("barMaximum");
        // With a 2 MiB length the bar has maximum 1000 and the label shows 25% at the halfway
        // hold; without a length, maximum 0 gives Qt's busy indicator and only megabytes received.
        QTest::newRow("with length") << true << QStringLiteral("กำลังดาวน์โหลด 25% (0.5 / 2.0 MB)") << 1000;
        QTest::newRow("without length") << false << QStringLiteral("กำลังดาวน์โหลด 0.5 MB") << 0;
    }
    void downloadShowsProgressThenOffersTheInstaller() {
        QFETCH(bool, announceLength);
        QFETCH(QString, midway);
        QFETCH(int, barMaximum);
        Page page;
        // 2 MiB, so the hold after half a MiB is exactly 25%.
        const QByteArray installer(2 * 1048576, 'x');
        // The server stops after half a MiB until release(), keeping the download visibly in
        // progress.
        page.server.route(QStringLiteral("/setup"),
                          {.body = installer, .announceLength = announceLength, .holdAfter = 1048576 / 2});
        page.publish(QStringLiteral("1.3.0"), page.server.url(QStringLiteral("/setup")).toString(), {}, installer);
        auto& tab = page.open();
        page.find<QPushButton>("downloadUpdate")->click();
        QVERIFY(test::waitUntil([&] { return page.text("downloadProgressLabel") == midway; }));
        QVERIFY(tab.isDownloading());
        QCOMPARE(page.find<QProgressBar>("downloadProgress")->maximum(), barMaximum);
        // While downloading, a second download cannot start, but checking stays possible.
        QVERIFY(!page.find<QPushButton>("downloadUpdate")->isEnabled());
        QVERIFY(page.find<QPushButton>("checkUpdate")->isEnabled());
        QVERIFY(!page.shown("installUpdate"));

        // Sends the rest of the body so the download can finish and be verified.
        page.server.release();
        QVERIFY(test::waitUntil([&] { return !tab.isDownloading(); }));
        QVERIFY2(!page.shown("updateError"), qPrintable(page.text("updateError")));
        QCOMPARE(page.text("downloadProgressLabel"), QStringLiteral("ดาวน์โหลดและตรวจสอบ SHA-256 สำเร็จ"));
        const auto* bar = page.find<QProgressBar>("downloadProgress");
        // After verification the bar stays shown and full.
        QVERIFY(bar->isVisible() && bar->maximum() > 0 && bar->value() == bar->maximum());
        QVERIFY(page.shown("installUpdate"));
        QVERIFY(tab.installerPath() && QFile::exists(*tab.installerPath()));
    }

    // The installer is checked once more when "ติดตั้งตอนนี้" is pressed: gone or changed, it is not started.
    void installStartsOnlyTheDownloadedInstaller_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message"); // empty: started
        QTest::newRow("unchanged") << QStringLiteral("none") << QString();
        QTest::newRow("removed") << QStringLiteral("removed") << QStringLiteral("ไม่พบไฟล์ติดตั้ง กรุณาดาวน์โหลดใหม่");
        // The swapped file has the same length with different bytes, so only a content check, not
        // a size check, catches it.
        QTest::newRow("swapped after the check") << QStringLiteral("swapped")
                                                 << QStringLiteral("ไฟล์ติดตั้งถูกเปลี่ยนหลังดาวน์โหลด ไม่อนุญาตให้ติดตั้ง กรุณาดาวน์โหลดใหม่");
    }
    void installStartsOnlyTheDownloadedInstaller() {
        QFETCH(QString, change);
        QFETCH(QString, message);
        Page page;
        const QByteArray installer(4096, 'z');
        page.server.route(QStringLiteral("/setup"), {.body = installer});
        page.publish(QStringLiteral("1.3.0"), page.server.url(QStringLiteral("/setup")).toString(), {}, installer);
        auto& tab = page.open();
        page.find<QPushButton>("downloadUpdate")->click();
        // The download finishes in one go here; the path appears only after it has been verified.
        QVERIFY(test::waitUntil([&] { return tab.installerPath().has_value(); }));
        const QString path = *tab.installerPath();
        if (change == QLatin1String("removed")) QVERIFY(QFile::remove(path));
        if (change == QLatin1String("swapped")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QByteArray(4096, 'e'));
        }
        page.find<QPushButton>("installUpdate")->click();
        if (message.isEmpty()) {
            QVERIFY(test::waitUntil([&] {
                QMutexLocker lock(&page.launchGuard);
                return !page.launched.isEmpty();
            }));
            // The recorded launch includes the installer path in native separators.
            QVERIFY(page.launched.contains(QDir::toNativeSeparators(path)));
            QVERIFY(!page.shown("updateError"));
            // The station makes way for the installer: its window closes.
            QVERIFY(test::waitUntil([&] { return !page.tab->isVisible(); }));
            return;
        }
        QVERIFY(test::waitUntil([&] { return page.shown("updateError"); }));
        QCOMPARE(page.text("updateError"), message);
        // A rejected installer also removes the install button, so a fresh download is needed.
        QVERIFY(!page.shown("installUpdate"));
        QVERIFY(page.launched.isEmpty());
    }

    // The installation's keys (two, the second signing) and address reach the program's update
    // service; its installer lands in the user's own data folder, not the shared temporary one.
    void theInstallationsKeysAndAddressAreUsed() {
        // Uses its own server and profile, because the service here comes from the program's own
        // startup, which reads the station config.
        test::LocalHttpServer server;
        test::TempProfile profile;
        const auto retired = test::UpdateSigningKey::generate();
        const auto current = test::UpdateSigningKey::generate();
        // Two keys are configured; the manifest below is signed with the second, so a key later in
        // the list must also be accepted.
        test::writeStationConfig(profile, QStringLiteral("Admin-pass-1234"),
                                 QStringLiteral("[update]\nmanifest_url = %1\npublic_keys = %2, %3\n")
                                     .arg(server.url(QStringLiteral("/m/manifest.csv")).toString(), retired.publicKey,
                                          current.publicKey));
        const QByteArray installer(2048, 'n');
        server.route(QStringLiteral("/setup"), {.body = installer});
        test::publishSignedManifest(server, QStringLiteral("/m/manifest.csv"),
                                    test::updateManifestText({.version = QStringLiteral("99.1"),
                                                              .downloadUrl = server.url(QStringLiteral("/setup")).toString(),
                                                              .installer = installer}),
                                    current);
        // Starts the program's composition root on the profile, then takes the update service it
        // registered.
        auto started = test::runTask(CompositionRoot(test::quietStartOptions(profile)).initialize());
        auto& updates = started.container->read(updateServiceProvider);
        const auto result = test::runTask(updates.check());
        QCOMPARE(result.latestVersion, QStringLiteral("99.1"));
        // The signature is fetched from the manifest address plus ".sig", exactly once.
        QCOMPARE(server.hits(QStringLiteral("/m/manifest.csv.sig")), 1);
        const auto path = test::runTask(updates.downloadInstaller(result, {}));
        // The staged installer must lie under the profile's application-support updates folder.
        QVERIFY2(QDir::fromNativeSeparators(path).startsWith(profile.folders().applicationSupport + QStringLiteral("/updates/")),
                 qPrintable(path));
        // Shuts the container down, allowing up to 30 seconds.
        test::runTask(started.container->shutdown(), std::chrono::seconds(30));
    }

    // No trusted key: the card says updates are off and asks nothing of the network.
    void withoutAKeyUpdatesAreOff() {
        // No trusted key is set, so the card must report updates as off.
        Page page({}, QString());
        page.publish(QStringLiteral("1.3.0"), QStringLiteral("https://example.com/s.deb"));
        page.open();
        QCOMPARE(page.text("updateError"),
                 QStringLiteral("ปิดการอัปเดตอยู่ เพราะยังไม่ได้ตั้งค่ากุญแจตรวจลายเซ็น ([update] public_keys)"));
        // Zero hits shows the manifest was never requested.
        QCOMPARE(page.server.hits(QStringLiteral("/export")), 0);
        QVERIFY(!page.shown("latestVersion"));
        QVERIFY(!page.shown("downloadUpdate"));
    }

    // The bytes served differ from the ones signed for, so verification fails after the download.
    void aRefusedDownloadShowsWhyAndOffersNothingToInstall() {
        Page page;
        page.server.route(QStringLiteral("/setup"), {.body = QByteArray(4096, 'y')});
        page.publish(QStringLiteral("1.3.0"), page.server.url(QStringLiteral("/setup")).toString(), {},
                     QByteArray(4096, 'w')); // the bytes signed for are not the bytes served
        auto& tab = page.open();
        page.find<QPushButton>("downloadUpdate")->click();
        QVERIFY(test::waitUntil([&] { return page.shown("updateError"); }));
        QVERIFY(test::waitUntil([&] { return !tab.isDownloading(); }));
        QCOMPARE(page.text("updateError"), QStringLiteral("SHA-256 ไม่ตรงกับข้อมูลเวอร์ชันล่าสุด ไม่อนุญาตให้ติดตั้ง"));
        QVERIFY(!page.shown("installUpdate"));
        // After a refusal the progress bar is hidden again and nothing is offered to install.
        QVERIFY(!page.shown("downloadProgress"));
    }

    // A result arriving after the tab is destroyed must not reach it.
    void resultsAfterThePageClosedAreDropped() {
        Page page;
        // The server sends 5 bytes and holds, keeping the check pending.
        page.server.route(QStringLiteral("/export"),
                          {.body = QByteArray("latest_version\n9.9.9\n"), .holdAfter = 5});
        // Built directly rather than with open(), which would wait for the held check to finish.
        page.tab = std::make_unique<GeneralSettingsTab>(*page.settings, new UpdateCard(page.updates));
        page.tab->show();
        QVERIFY(test::waitUntil([&] { return page.server.hits(QStringLiteral("/export")) == 1; }));
        // The tab is destroyed while the check is still waiting, and only then is the response
        // released.
        page.tab.reset();
        page.server.release();
        // The check ends after the page is gone; nothing may touch it (the sanitizer build watches).
        QTest::qWait(200);
        // Still one hit shows the closed page made no further request.
        QCOMPARE(page.server.hits(QStringLiteral("/export")), 1);
    }

    // Field edits, Save, focus loss and the theme segments all update the settings controller's
    // state.
    void fieldsThemeAndSaveGoThroughTheSettings() {
        Page page(deadAddress());
        page.open();
        auto* shop = page.find<QLineEdit>("shopField");
        auto* station = page.find<QLineEdit>("stationField");
        QCOMPARE(shop->text(), QStringLiteral("ร้านเดิม"));
        QCOMPARE(station->text(), QStringLiteral("Packing-01"));
        QCOMPARE(shop->placeholderText(), QStringLiteral("ชื่อร้านค้า"));

        shop->setFocus();
        shop->selectAll();
        // Typed with spaces around it; Return stores the trimmed text.
        QTest::keyClicks(shop, QStringLiteral("  Shop Two  "));
        QTest::keyClick(shop, Qt::Key_Return);
        QVERIFY(test::waitUntil([&] { return page.settings->state().shopName == QStringLiteral("Shop Two"); }));
        // Committing one field leaves the other field's stored value alone.
        QCOMPARE(page.settings->state().stationName, QStringLiteral("Packing-01"));

        // A change made elsewhere does not refill the fields.
        test::runTask(page.settings->setGeneralSettings({.stationName = QStringLiteral("elsewhere")}));
        // The field still shows its own text after the controller changed elsewhere.
        QCOMPARE(station->text(), QStringLiteral("Packing-01"));

        // Save trims and stores both fields, then shows a confirmation in the message bar.
        station->setText(QStringLiteral(" โต๊ะ 2 "));
        page.find<QPushButton>("saveGeneralSettings")->click();
        QVERIFY(test::waitUntil([&] { return page.tab->findChild<MessageBar*>()->isVisible(); }));
        QCOMPARE(page.tab->findChild<MessageBar*>()->text(), QStringLiteral("บันทึกข้อมูลแล้ว"));
        QCOMPARE(page.settings->state().shopName, QStringLiteral("Shop Two"));
        QCOMPARE(page.settings->state().stationName, QStringLiteral("โต๊ะ 2"));
        // Reading the repository back shows Save reached storage, not only the controller's state.
        QCOMPARE(test::runTask(page.repository.load()), page.settings->state());

        // Leaving a field stores it, without Save: an edit is never dropped.
        station->setFocus();
        station->selectAll();
        station->insert(QStringLiteral("โต๊ะ 3"));
        // Moving focus out of the station field commits it.
        shop->setFocus();
        QVERIFY(test::waitUntil([&] { return page.settings->state().stationName == QStringLiteral("โต๊ะ 3"); }));
        QCOMPARE(page.settings->state().shopName, QStringLiteral("Shop Two"));

        // Clicking a theme segment applies at once, and a theme set through the controller updates
        // the segments, unlike the text fields.
        page.find<QPushButton>("themeSegment_dark")->click();
        QCOMPARE(page.settings->state().themeMode, AppThemeModePreference::dark);
        test::runTask(page.settings->setThemeMode(AppThemeModePreference::light));
        QVERIFY(page.find<QPushButton>("themeSegment_light")->isChecked());
        QVERIFY(!page.find<QPushButton>("themeSegment_dark")->isChecked());
    }

    void progressLabel_data() {
        QTest::addColumn<bool>("downloading");
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("expected");
        // Unknown length shows megabytes only: 1572864 / 1048576 = 1.5 MB.
        QTest::newRow("unknown length") << true << qint64{1572864} << qint64{0} << "กำลังดาวน์โหลด 1.5 MB";
        // 3 of 12 MiB gives 25% with one decimal per megabyte value.
        QTest::newRow("known length") << true << qint64{3 * 1048576} << qint64{12 * 1048576}
                                      << "กำลังดาวน์โหลด 25% (3.0 / 12.0 MB)";
        // 2 of 3 bytes is 66.7%, rounded to 67%, while both sizes round to 0.0 MB.
        QTest::newRow("rounded percent") << true << qint64{2} << qint64{3} << "กำลังดาวน์โหลด 67% (0.0 / 0.0 MB)";
        // Receiving more than announced is capped at 100%.
        QTest::newRow("more than announced stays at 100") << true << qint64{150} << qint64{100}
                                                          << "กำลังดาวน์โหลด 100% (0.0 / 0.0 MB)";
        // When not downloading, the status message passed in is returned unchanged.
        QTest::newRow("not downloading: the status message") << false << qint64{5} << qint64{5} << "สถานะ";
    }
    void progressLabel() {
        QFETCH(bool, downloading);
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        QFETCH(QString, expected);
        QCOMPARE(UpdateCard::downloadProgressLabel(downloading, received, total, QStringLiteral("สถานะ")), expected);
    }

    // Items are split on commas and line breaks, trimmed, and empty ones dropped; text made only
    // of separators and spaces gives empty text.
    void releaseNotesOneItemALine() {
        QCOMPARE(UpdateCard::formattedReleaseNotes(QStringLiteral(" a ,, b\r\nc ,\r\n, d")),
                 QStringLiteral("a\nb\nc\nd"));
        QCOMPARE(UpdateCard::formattedReleaseNotes(QStringLiteral(" , ")), QString());
    }
};

// A full application object is needed here because the tests create and show widgets.
QTEST_MAIN(TestGeneralSettingsTab)
#include "tst_general_settings_tab.moc"
