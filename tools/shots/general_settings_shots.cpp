/*
 * Drives one started, signed-in program through the general settings page's update card for a
 * single theme and window size, saving a shot of each state. A local HTTP server serves a signed
 * manifest at /export and the installer at /setup, and the station config points the update check
 * at them with the matching public key. openPage reloads the page and waits for its check to
 * settle. shoot scrolls the card's lowest visible control into view before saving, and publish
 * swaps the manifest between steps. The steps must run in this order because each one starts from
 * the card state the previous one left.
 */
#include "general_settings_shots.h"

#include "app/router.h"
#include "app/app_root.h"
#include "app/wiring/auth_providers.h"
#include "app/wiring/settings_providers.h"
#include "features/auth/domain/auth_controller.h"
#include "app/frame/app_shell.h"
#include "features/settings/presentation/general_settings_tab.h"
#include "features/updates/presentation/update_card.h"
#include "features/settings/domain/settings_controller.h"
#include "support/local_http_server.h"
#include "support/run_task.h"
#include "support/station.h"
#include "support/test_files.h"
#include "support/update_release.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

namespace corvanta::shots {

namespace {

// Builds manifest text for `version` whose download points at `url`, describing the given
// installer bytes, with fixed release notes in mixed languages.
QByteArray manifest(const QString& version, const QString& url, const QByteArray& installer) {
    return test::updateManifestText(
        {.version = version,
         .downloadUrl = url,
         .installer = installer,
         .releaseNotes = QStringLiteral("แก้ไขการบันทึกเมื่อกล้องหลุด, เพิ่มการตั้งค่าเครื่องชั่ง, Faster library search")});
}

} // namespace

void generalSettingsScreens(AppThemeModePreference mode, QSize size, const QString& password, const SaveShot& save) {
    test::LocalHttpServer server;
    test::TempProfile profile;
    const auto key = test::UpdateSigningKey::generate();
    // The public key written here comes from the same key that publish later signs with.
    // manifest_url names this server's /export route, which publish and the 404 step both replace.
    test::writeStationConfig(profile, password,
                             QStringLiteral("[update]\nmanifest_url = %1\npublic_keys = %2\n")
                                 .arg(server.url(QStringLiteral("/export")).toString(), key.publicKey));
    auto result = test::runTask(CompositionRoot(test::quietStartOptions(profile)).initialize());
    auto& container = *result.container;
    auto& settings = container.read(settingsControllerProvider);
    test::runTask(settings.setThemeMode(mode));
    test::runTask(settings.setGeneralSettings({.shopName = QStringLiteral("ร้านของดี"), .stationName = QStringLiteral("โต๊ะแพ็ก 1")}));
    auto* app = qobject_cast<AppRoot*>(result.app.get());
    app->resize(size);
    app->show();
    auto& auth = container.read(authControllerProvider);
    test::waitUntil([&] { return auth.state().initialized; });
    test::runTask(auth.signIn(QStringLiteral("admin"), password));
    QApplication::processEvents();
    // For example, dark at 1280×800 gives "_dark_1280x800", which is appended to every shot name.
    const auto suffix = QStringLiteral("_%1_%2x%3")
                            .arg(mode == AppThemeModePreference::dark ? QStringLiteral("dark") : QStringLiteral("light"))
                            .arg(size.width())
                            .arg(size.height());

    // 6,414,912 bytes (6 × 1,048,576 + 123,456) of 'c'; /setup serves this same buffer and each
    // manifest describes it.
    const QByteArray installer(6 * 1048576 + 123456, 'c');
    const auto setupUrl = server.url(QStringLiteral("/setup")).toString();
    // Opens the page afresh (its own check runs) and keeps the version card in view.
    const auto openPage = [&]() -> GeneralSettingsTab* {
        app->router().go(QStringLiteral("/recordings"));
        QApplication::processEvents();
        app->router().go(QStringLiteral("/settings"));
        QApplication::processEvents();
        auto* tab = app->shell() ? app->shell()->page()->findChild<GeneralSettingsTab*>() : nullptr;
        if (!tab) return nullptr;
        auto* card = tab->findChild<UpdateCard*>();
        // Done once the check has stopped and has either produced a result or made the error label
        // visible, which lets the 404 step still return a tab.
        test::waitUntil([tab, card] {
            return !card->isChecking() &&
                   (card->checkResult() || tab->findChild<QLabel*>(QStringLiteral("updateError"))->isVisible());
        });
        return tab;
    };
    const auto shoot = [&](GeneralSettingsTab* tab, const QString& name) {
        if (auto* scroll = tab->findChild<QScrollArea*>()) {
            QApplication::processEvents();
            // The lowest part of the version card that is shown.
            QWidget* lowest = tab->findChild<QWidget*>(QStringLiteral("checkUpdate"));
            // Checked in order, with the later visible one winning: installUpdate beats
            // downloadProgressLabel, which beats checkUpdate.
            for (const auto* name : {"downloadProgressLabel", "installUpdate"}) {
                if (auto* widget = tab->findChild<QWidget*>(QLatin1String(name)); widget->isVisible()) lowest = widget;
            }
            // A 24-pixel vertical margin keeps a strip below that widget inside the shot.
            scroll->ensureWidgetVisible(lowest, 0, 24);
        }
        save(*app, QStringLiteral("general_") + name + suffix);
    };

    const auto publish = [&](const QString& version) {
        test::publishSignedManifest(server, QStringLiteral("/export"), manifest(version, setupUrl, installer), key);
    };
    publish(QStringLiteral(CORVANTA_VERSION));
    if (auto* tab = openPage()) shoot(tab, QStringLiteral("up_to_date"));

    publish(QStringLiteral("1.4.2"));
    auto* tab = openPage();
    // Without a tab the later states cannot be reached, so the function stops here.
    if (!tab) return;
    shoot(tab, QStringLiteral("newer"));

    for (const bool withLength : {true, false}) {
        // holdAfter is 6,414,912 × 2 / 5 = 2,565,964 bytes. The server pauses there until
        // release(), so the shot catches a download in progress, once with the length announced
        // and once without.
        server.route(QStringLiteral("/setup"),
                     {.body = installer, .announceLength = withLength, .holdAfter = installer.size() * 2 / 5});
        tab->findChild<QPushButton*>(QStringLiteral("downloadUpdate"))->click();
        // The shot is taken while the transfer is held, once the progress text contains "2.5".
        test::waitUntil([&] {
            return tab->findChild<QLabel*>(QStringLiteral("downloadProgressLabel"))->text().contains(QStringLiteral("2.5"));
        });
        shoot(tab, withLength ? QStringLiteral("downloading_length") : QStringLiteral("downloading_no_length"));
        server.release();
        test::waitUntil([&] { return !tab->findChild<UpdateCard*>()->isDownloading(); });
    }
    // This shows the state after the second download, the one without a length, has finished.
    shoot(tab, QStringLiteral("downloaded"));

    // The installer changed after its check: refused when "ติดตั้งตอนนี้" is pressed, nothing starts.
    auto* card = tab->findChild<UpdateCard*>();
    if (card->installerPath()) {
        // The file keeps the installer's size but every byte is changed, so it differs from what
        // was served in content only.
        test::writeTestFile(*card->installerPath(), QByteArray(installer.size(), 'e'));
        tab->findChild<QPushButton*>(QStringLiteral("installUpdate"))->click();
        test::waitUntil([&] { return tab->findChild<QLabel*>(QStringLiteral("updateError"))->isVisible(); });
        shoot(tab, QStringLiteral("install_refused"));
    }

    // The manifest route now answers 404, so the fresh check in openPage ends in the error label.
    server.route(QStringLiteral("/export"), {.status = 404, .body = "gone"});
    if (auto* failed = openPage()) shoot(failed, QStringLiteral("check_failed"));
    app->hide();
    test::runTask(container.shutdown(), std::chrono::seconds(30));
}

} // namespace corvanta::shots
