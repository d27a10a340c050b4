/*
 * Checks how the settings repository turns stored JSON text into an AppSettings record, and how
 * that record is written back as text. The Fixture gives each test its own profile and preferences
 * file. It can write raw text under the "app_settings" key before the repository is built, and it
 * keeps the logger's entries so a test can see whether loading reported an error. The readingRules
 * table maps each stored text to the record expected back and to whether an error is logged. The
 * remaining tests cover the empty store, the layout of the written text, a save/load round trip,
 * copyWith and the enumeration text helpers.
 */
#include "core/logging/app_logger.h"
#include "core/platform/preferences_store.h"
#include "features/settings/domain/app_settings.h"
#include "features/settings/data/settings_repository.h"
#include "support/run_task.h"
#include "support/temp_profile.h"

#include <QStandardPaths>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace corvanta;

namespace {

// Each test builds its own Fixture, so no two tests share a preferences file or logged entries.
struct Fixture {
    test::TempProfile profile;
    // Its entries are captured from the constructor onward, which is what lets loggedError inspect
    // them.
    std::shared_ptr<AppLogger> logger = std::make_shared<AppLogger>(AppLogger::Options{false});
    std::shared_ptr<PreferencesStore> preferences;
    std::unique_ptr<SharedPreferencesSettingsRepository> repository;

    // With no argument the "app_settings" key is never written, which is a different case from
    // writing some text.
    explicit Fixture(const std::optional<QString>& stored = std::nullopt) {
        // Capture starts before the repository exists, so nothing it logs can be missed.
        logger->captureEntries();
        preferences = test::runTask(PreferencesStore::open(profile.file("prefs.ini")));
        // The raw text is written before the repository is constructed, so its first load reads
        // exactly this text.
        if (stored) test::runTask(preferences->setString(QStringLiteral("app_settings"), *stored));
        repository = std::make_unique<SharedPreferencesSettingsRepository>(preferences, logger);
    }
    // Blocks until the repository's asynchronous load yields its record.
    AppSettings load() { return test::runTask(repository->load()); }
    // Reports whether anything was captured at error level since the Fixture was built.
    bool loggedError() const { return logger->hasCaptured(LogLevel::error, QString()); }
};

} // namespace

class TestAppSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt's test mode sends QStandardPaths lookups to test locations, away from the user's real
    // folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Stored text → the record that loads, and whether an error is logged.
    void readingRules_data() {
        // stored is the raw text under "app_settings"; defaultRecord asks for the whole loaded
        // record to equal defaultAppSettings().
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("defaultRecord");
        QTest::addColumn<bool>("errorLogged");
        QTest::addColumn<int>("cameraFps");
        QTest::addColumn<QString>("applicationName");
        QTest::addColumn<QString>("shopName");
        QTest::addColumn<int>("themeMode");
        QTest::addColumn<double>("simulatedWeight");

        // Held as int because the themeMode column is an int and the test casts the enum the same
        // way.
        const int system = static_cast<int>(AppThemeModePreference::system);
        // A record with only cameraFps keeps that value and fills every other field from the
        // defaults, without an error.
        QTest::newRow("only fps") << R"({"cameraFps":60})" << false << false << 60 << "Corvanta" << "" << system << 1.0;
        // cameraFps must be a JSON integer: the text "60" and the number 60.0 in the next row both
        // reject the whole record, log an error and load fps 30.
        QTest::newRow("fps as text") << R"({"cameraFps":"60"})" << true << true << 30 << "Corvanta" << "" << system << 1.0;
        QTest::newRow("fps as fraction") << R"({"cameraFps":60.0})" << true << true << 30 << "Corvanta" << "" << system
                                         << 1.0;
        // An unknown theme name, or a theme given as a number in the next row, falls back to
        // system for that field alone, without logging.
        QTest::newRow("unknown theme") << R"({"themeMode":"sepia"})" << false << false << 30 << "Corvanta" << ""
                                       << system << 1.0;
        QTest::newRow("theme as number") << R"({"themeMode":2})" << false << false << 30 << "Corvanta" << "" << system
                                         << 1.0;
        QTest::newRow("dark theme") << R"({"themeMode":"dark"})" << false << false << 30 << "Corvanta" << ""
                                    << static_cast<int>(AppThemeModePreference::dark) << 1.0;
        // These particular stored names are replaced by the defaults (application name Corvanta,
        // empty shop name), while the next row shows other names are kept as written.
        QTest::newRow("legacy names") << R"({"applicationName":"Velmora","shopName":"TOMBARRA CO., LTD"})" << false
                                      << false << 30 << "Corvanta" << "" << system << 1.0;
        QTest::newRow("own names kept") << R"({"applicationName":"Velmora 2","shopName":"ร้านดี"})" << false << false
                                        << 30 << "Velmora 2" << "ร้านดี" << system << 1.0;
        // An explicit null counts as absent, so the field takes its default and no error is
        // logged.
        QTest::newRow("nulls are defaults") << R"({"cameraFps":null,"shopName":null,"scaleSettings":null})" << false
                                            << false << 30 << "Corvanta" << "" << system << 1.0;
        // An integer is accepted where a double is expected: 2 loads as 2.0.
        QTest::newRow("integer weight") << R"({"scaleSettings":{"simulatedWeight":2}})" << false << false << 30
                                        << "Corvanta" << "" << system << 2.0;
        // A wrong type anywhere, even inside a nested object, rejects the whole record, so the
        // valid cameraFps 50 here still loads as the default 30.
        QTest::newRow("scale as text") << R"({"scaleSettings":"x","cameraFps":50})" << true << true << 30 << "Corvanta"
                                       << "" << system << 1.0;
        QTest::newRow("nested wrong type") << R"({"cameraFps":50,"compressionSettings":{"removeAudio":1}})" << true
                                           << true << 30 << "Corvanta" << "" << system << 1.0;
        // Text that does not parse, and valid JSON that is not an object in the next row, both
        // give the defaults with an error.
        QTest::newRow("not json") << "{cameraFps:" << true << true << 30 << "Corvanta" << "" << system << 1.0;
        QTest::newRow("not an object") << "[1,2]" << true << true << 30 << "Corvanta" << "" << system << 1.0;
        QTest::newRow("text where bool") << R"({"recordAudio":"yes"})" << true << true << 30 << "Corvanta" << ""
                                         << system << 1.0;
        QTest::newRow("number where text") << R"({"stationName":5})" << true << true << 30 << "Corvanta" << ""
                                           << system << 1.0;
    }

    void readingRules() {
        QFETCH(QString, stored);
        QFETCH(bool, defaultRecord);
        QFETCH(bool, errorLogged);
        QFETCH(int, cameraFps);
        QFETCH(QString, applicationName);
        QFETCH(QString, shopName);
        QFETCH(int, themeMode);
        QFETCH(double, simulatedWeight);

        Fixture f(stored);
        const auto settings = f.load();
        // Whole-record equality is checked only for rejected rows; the per-field comparisons below
        // run for every row.
        if (defaultRecord) QCOMPARE(settings, defaultAppSettings());
        QCOMPARE(f.loggedError(), errorLogged);
        QCOMPARE(settings.cameraFps, cameraFps);
        QCOMPARE(settings.applicationName, applicationName);
        QCOMPARE(settings.shopName, shopName);
        QCOMPARE(static_cast<int>(settings.themeMode), themeMode);
        QCOMPARE(settings.scaleSettings.simulatedWeight, simulatedWeight);
        // An unreadable text stays stored until the next save replaces it.
        QCOMPARE(f.preferences->getString(QStringLiteral("app_settings")).value(), stored);
    }

    // An absent key gives the defaults silently, unlike unreadable text, which also logs an error.
    void nothingStoredGivesDefaults() {
        Fixture f;
        const auto settings = f.load();
        QCOMPARE(settings, defaultAppSettings());
        QCOMPARE(settings.applicationName, QStringLiteral("Corvanta"));
        QCOMPARE(settings.stationName, QStringLiteral("Packing-01"));
        QVERIFY(!f.loggedError());
    }

    // Checks the exact written form: field order, Thai text left unescaped, and nested objects
    // laid out in their own field order.
    void storedTextHasKeyOrderAndFractions() {
        // The designated-initializer argument to copyWith changes only the fields it names.
        auto settings = defaultAppSettings().copyWith(
            {.shopName = QStringLiteral("ร้าน A"),
             .scaleSettings = ScaleSettings{}.copyWith({.simulatedWeight = 2.0})});
        const auto text = settings.toJsonText().toStdString();
        // Compact, in field order, Thai written as itself, weight with its fraction.
        QVERIFY2(text.rfind(R"({"applicationName":"Corvanta","shopName":"ร้าน A","languageCode":"th",)", 0) == 0,
                 text.c_str());
        // A whole-number weight is still written with its fraction (2.0), not as 2.
        QVERIFY(text.find(R"("simulatedWeight":2.0})") != std::string::npos);
        QVERIFY(text.find(R"("scaleSettings":{"enabled":false,"connectionType":"serial",)") != std::string::npos);
        QVERIFY(text.find(R"("compressionSettings":{"targetSizeMb":25,"resolution":"auto",)") != std::string::npos);
        // ordered_json keeps keys in the order they appear, so begin() and the last element give
        // the first and last written keys.
        const auto keys = nlohmann::ordered_json::parse(text);
        // 28 counts top-level keys only; scaleSettings and compressionSettings each count as one.
        QCOMPARE(keys.size(), std::size_t(28));
        QCOMPARE(keys.begin().key(), std::string("applicationName"));
        QCOMPARE((--keys.end()).key(), std::string("compressionSettings"));
    }

    // Out-of-range looking values such as cameraFps -5 and videoAutoDeleteHour 30 come back
    // exactly as saved, so the repository itself neither clamps nor rejects them.
    void saveThenLoadGivesAnEqualRecord() {
        Fixture f;
        const auto settings = defaultAppSettings().copyWith({
            .shopName = QStringLiteral("ร้านค้า, จำกัด"),
            .themeMode = AppThemeModePreference::dark,
            .storageFolder = QStringLiteral("/data/คลิป"),
            .cameraResolution = CameraResolution::max,
            .previewAspectRatio = PreviewAspectRatio::portrait6x9,
            .cameraFps = -5,
            .videoAutoDeleteHour = 30,
            .scaleSettings = ScaleSettings{}.copyWith({.enabled = true,
                                                       .connectionType = ScaleConnectionType::simulator,
                                                       .portName = QStringLiteral("COM3"),
                                                       .unit = ScaleWeightUnit::lb,
                                                       .simulatedWeight = 12.345}),
            .compressionSettings = CompressionSettings{}.copyWith(
                {.resolution = CompressionResolution::p480, .hardware = CompressionHardware::videoToolbox}),
        });
        // save yields the record it stored, which must equal the record given.
        QCOMPARE(test::runTask(f.repository->save(settings)), settings);
        QCOMPARE(f.load(), settings);
        // A second store over the same file reads the same record.
        auto reopened = test::runTask(PreferencesStore::open(f.profile.file("prefs.ini")));
        // A separate store and repository over the same file prove the record reached the file
        // rather than only memory.
        SharedPreferencesSettingsRepository again(reopened, f.logger);
        QCOMPARE(test::runTask(again.load()), settings);
    }

    // fromJson keeps applicationName, languageCode and googleOAuthClientId from the text, and
    // copyWith must carry them into the copy while changing only shopName.
    void copyWithCarriesTheFixedFields() {
        AppSettings stored = AppSettings::fromJson(nlohmann::ordered_json::parse(
            R"({"applicationName":"Shop App","languageCode":"en","googleOAuthClientId":"cid"})"));
        const auto changed = stored.copyWith({.shopName = QStringLiteral("x")});
        QCOMPARE(changed.applicationName, QStringLiteral("Shop App"));
        QCOMPARE(changed.languageCode, QStringLiteral("en"));
        QCOMPARE(changed.googleOAuthClientId, QStringLiteral("cid"));
        QCOMPARE(changed.shopName, QStringLiteral("x"));
    }

    // The helpers give display text and optional numeric values for the enumerations; max and
    // source have no numeric value.
    void enumerationsHaveTheirTexts() {
        QCOMPARE(resolutionTitle(CameraResolution::veryHigh), QStringLiteral("1920×1080"));
        QCOMPARE(resolutionSubtitle(CameraResolution::max), QStringLiteral("ตามที่กล้องรองรับ"));
        QVERIFY(!nominalFrameSize(CameraResolution::max));
        QCOMPARE(nominalFrameSize(CameraResolution::low).value(), (FrameSize{320, 240}));
        // landscape9x6 gives 9 / 6 = 1.5.
        QCOMPARE(aspectRatioValue(PreviewAspectRatio::landscape9x6).value(), 1.5);
        QVERIFY(!aspectRatioValue(PreviewAspectRatio::source));
        QCOMPARE(aspectRatioLabel(PreviewAspectRatio::source), QStringLiteral("ตามกล้อง"));
        // fromName matches names case-sensitively: "auto" maps to automatic, while "Auto" falls
        // back to the default passed in, p720.
        QCOMPARE(fromName(QStringLiteral("auto"), CompressionResolution::p720), CompressionResolution::automatic);
        QCOMPARE(fromName(QStringLiteral("Auto"), CompressionResolution::p720), CompressionResolution::p720);
    }
};

// No widgets are used, so the test runs without a GUI application object.
QTEST_GUILESS_MAIN(TestAppSettings)
#include "tst_app_settings.moc"
