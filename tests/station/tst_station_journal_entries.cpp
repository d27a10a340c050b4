/*
 * An end-to-end check of what the station journal records during real use: a refused sign-in, a
 * settings change, a saved clip, and a clip changed on disk that the start-up evidence check then
 * finds. `journalEntries` waits for the journal to flush, then parses each line of `journal.jsonl`
 * as JSON. `lastOfKind` picks the newest entry of a kind, and `textOf` turns a field into text to
 * compare. The test also checks that no password appears in the raw file, that the record screen
 * shows the evidence alert, and that the journal's own integrity check passes.
 */
#include "app/app_root.h"
#include "app/startup/evidence_command.h"
#include "app/wiring/core_providers.h"
#include "app/wiring/library_providers.h"
#include "app/wiring/record_providers.h"
#include "app/wiring/settings_providers.h"
#include "core/journal/station_journal.h"
#include "core/logging/app_logger.h"
#include "features/library/domain/evidence_alerts.h"
#include "features/library/domain/recording_repository.h"
#include "features/library/domain/recording_storage.h"
#include "features/record/domain/recording_controller.h"
#include "features/record/presentation/record_screen.h"
#include "features/settings/domain/settings_controller.h"
#include "support/run_task.h"
#include "support/station.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStandardPaths>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace corvanta;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

// The entries of the station's journal, after what was recorded so far reached the disk.
std::vector<Json> journalEntries(ServiceContainer& container, QByteArray* text = nullptr) {
    auto& journal = container.read(stationJournalProvider);
    // The test waits for the flush so that every entry recorded so far is in the file before it is
    // read.
    test::runTask(journal.flushed());
    QFile file(QDir(journal.folder()).filePath(QStringLiteral("journal.jsonl")));
    // A journal file that does not exist yet gives no entries instead of failing.
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray all = file.readAll();
    if (text) *text = all;
    std::vector<Json> entries;
    // Splitting leaves an empty piece after the final newline, and the check below skips it. A
    // line that is not valid JSON makes `parse` throw.
    for (const auto& line : all.split('\n'))
        if (!line.isEmpty()) entries.push_back(Json::parse(line.toStdString()));
    return entries;
}

// Searches from the back, so the newest entry of that kind is returned. The pointer points into
// `entries` and is valid only until that vector is changed or replaced.
const Json* lastOfKind(const std::vector<Json>& entries, const char* kind) {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if ((*it)["kind"] == kind) return &*it;
    return nullptr;
}

// A string gives its own value. Anything else gives its JSON text, so a one-name array compares as
// `["stationName"]`.
QString textOf(const Json& value) { return QString::fromStdString(value.is_string() ? value.get<std::string>() : value.dump()); }

} // namespace

// The journal as the program writes it: from the controllers that do each thing, over the real
// start-up, real SQLite files, the simulated camera and ffmpeg.
class TestStationJournalEntries : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void aRefusedSignInASettingsChangeASavedClipAndAnAlteredOneEachLeaveTheirEntry() {
        test::Station station({.prepare = [](ServiceContainer& c) {
            auto& settings = c.read(settingsControllerProvider);
            // The camera is set to low resolution at 15 fps through the settings controller before
            // the station starts.
            test::runTask(settings.setCameraSettings({.cameraResolution = CameraResolution::low, .cameraFps = 15}));
        }});
        auto& container = station.container();
        const QString wrongPassword = QStringLiteral("not-the-pw-4711");
        // The refused name has a trailing space and a different case. The journal entry checked
        // below records it trimmed, as "Admin".
        QVERIFY(!station.signIn(QStringLiteral("Admin "), wrongPassword));
        QVERIFY(station.signIn(QStringLiteral("admin"), QString::fromLatin1(test::Station::adminPassword)));
        test::runTask(container.read(settingsControllerProvider).setGeneralSettings({.stationName = QStringLiteral("Desk-7")}));

        auto& recording = container.read(recordingControllerProvider);
        const QString code = QStringLiteral("TH7700000042");
        // Recording drives the simulated camera and ffmpeg, so the start and stop get long
        // timeouts, with 1.5 s of recording in between.
        test::runTask(recording.startRecording(false, QString(), code), 60s);
        QVERIFY2(recording.state().status == RecordingStatus::recording, "the clip started");
        QTest::qWait(1500);
        test::runTask(recording.stopRecording(), 120s);
        QCOMPARE(recording.state().status, RecordingStatus::completed);
        const auto rows = test::runTask(container.read(recordingRepositoryProvider).getRecent(1));
        QCOMPARE(rows.size(), std::size_t(1));

        QByteArray text;
        auto entries = journalEntries(container, &text);
        const Json* refused = lastOfKind(entries, "signInRefused");
        QVERIFY2(refused, text.constData());
        QCOMPARE(textOf((*refused)["details"]["name"]), QStringLiteral("Admin"));
        // The raw file bytes are searched, not the parsed fields, so a password anywhere in any
        // entry would be caught.
        QVERIFY2(!text.contains(wrongPassword.toUtf8()), "a typed password never reaches the journal");
        QVERIFY2(!text.contains(test::Station::adminPassword), "nor the right one");

        const Json* changed = lastOfKind(entries, "settingsChanged");
        QVERIFY(changed);
        QCOMPARE(textOf((*changed)["details"]["page"]), QStringLiteral("general"));
        // Only the one field that changed is listed, and the change is credited to the signed-in
        // account.
        QCOMPARE(textOf((*changed)["details"]["fields"]), QStringLiteral("[\"stationName\"]"));
        QCOMPARE(textOf((*changed)["details"]["account"]), QStringLiteral("admin"));

        const Json* saved = lastOfKind(entries, "clipSaved");
        QVERIFY2(saved, text.constData());
        QCOMPARE(textOf((*saved)["details"]["trackingNumber"]), code);
        // The saved entry names the row's file name and hash, while the altered entry below names
        // its full local path.
        QCOMPARE(textOf((*saved)["details"]["file"]), rows.front().fileName);
        QCOMPARE(textOf((*saved)["details"]["sha256"]), rows.front().sha256);
        QCOMPARE(textOf((*saved)["details"]["account"]), QStringLiteral("admin"));

        // The clip is changed behind the program's back; the start-up check finds it.
        {
            QFile clip(rows.front().localPath);
            QVERIFY(clip.open(QIODevice::Append));
            clip.write("tampered");
        }
        // The storage root is worked out the same way the program does, from the profile's
        // documents folder and the stored storage folder.
        const QString root = RecordingStorage(station.profile().folders().documents)
                                 .resolveRoot(container.read(settingsControllerProvider).state().storageFolder);
        test::runTask(checkRecentEvidence(container.readShared(recordingRepositoryProvider), root,
                                          container.readShared(appLoggerProvider),
                                          container.readShared(stationJournalProvider),
                                          container.readShared(evidenceAlertsProvider)),
                      60s);
        // The entries are read again to include what the check recorded. The earlier pointers into
        // the old vector are not used after this point.
        entries = journalEntries(container);
        const Json* altered = lastOfKind(entries, "clipAltered");
        QVERIFY(altered);
        QCOMPARE(textOf((*altered)["details"]["file"]), rows.front().localPath);

        auto* screen = station.app().screen<RecordScreen>();
        QVERIFY2(screen, "signed in, the station shows the record page");
        // The alert is shown on the record page, and its text reports one altered clip.
        QVERIFY(test::waitUntil([&] { return screen->evidenceAlertLabel()->isVisible(); }));
        QCOMPARE(screen->evidenceAlertLabel()->text(),
                 QStringLiteral("การตรวจหลักฐานตอนเปิดโปรแกรมพบคลิปที่ถูกแก้ไข 1 คลิป กรุณาแจ้งผู้ดูแลระบบให้ตรวจสอบ"));

        const auto check = test::runTask(container.read(stationJournalProvider).check());
        // The journal's own check must report it intact. If it does not, the message gives the
        // reason at the point where it breaks.
        QVERIFY2(check.intact(), check.breaksAt ? qPrintable(check.breaksAt->reason) : "");
    }
};

QTEST_MAIN(TestStationJournalEntries)
#include "tst_station_journal_entries.moc"
