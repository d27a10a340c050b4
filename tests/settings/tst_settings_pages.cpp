/*
 * Widget tests for the settings tabs (scale, compression and automatic deletion) and for the
 * settings screen that hosts them. PageRig builds a test container from given settings and
 * replaces the scale service with NotingScaleService, a real SerialScaleService over a scripted
 * serial driver that reports the ports COM1 and COM3. `makeTab` and `shownTab` build a tab from
 * the container's controllers, show it and let pending events run. `choose` stands in for a user
 * picking a drop-down entry. The tests then check the tab's texts and visibility, and wait until
 * the test repository's stored record, or the noted connects and disconnects, reach the expected
 * values.
 */
#include "app/router.h"
#include "app/app_root.h"
#include "features/record/presentation/camera_settings_tab.h"
#include "features/scale/data/serial_scale_service.h"
#include "features/scale/domain/scale_controller.h"
#include "features/scale/domain/scale_reading_stream.h"
#include "app/wiring/scale_providers.h"
#include "features/settings/domain/settings_controller.h"
#include "features/compression/presentation/compression_settings_tab.h"
#include "features/settings/presentation/permission_tab.h"
#include "features/scale/presentation/scale_settings_tab.h"
#include "features/settings/presentation/settings_screen.h"
#include "features/library/presentation/video_auto_delete_settings_tab.h"
#include "app/wiring/settings_providers.h"
#include "support/run_task.h"
#include "support/scale/scripted_serial_driver.h"
#include "support/station.h"
#include "support/test_container.h"
#include "ui/widgets/settings_controls.h"

#include <QComboBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace corvanta;
using namespace std::chrono_literals;

namespace {

// The real scale service (simulator and serial code paths) over a scripted serial library,
// noting the settings of every connect and counting disconnects.
class NotingScaleService final : public ScaleService {
public:
    // The scripted driver gets the `shared` state that the rig also holds, so the rig can set the
    // plugged-in ports the service will report.
    explicit NotingScaleService(std::shared_ptr<test::ScriptedSerialDriver::Shared> shared)
        : m_real(std::make_unique<test::ScriptedSerialDriver>(std::move(shared))) {}

    // The settings are noted before delegating, so `connects` keeps one entry per call in call
    // order, whether or not the connection succeeds.
    ScaleReadingStream& connect(ScaleSettings settings) override {
        connects << settings;
        return m_real.connect(settings);
    }
    // The disconnect is counted before the real one is awaited, so a test sees it as soon as the
    // call starts.
    QCoro::Task<> disconnect() override {
        ++disconnects;
        co_await m_real.disconnect();
    }
    // Forwards the real service's task without awaiting it, so this override is not itself a
    // coroutine.
    QCoro::Task<QStringList> availablePorts() override { return m_real.availablePorts(); }

    // The tests index into this list (for example `at(1)`) to see which settings each reconnect
    // used.
    QList<ScaleSettings> connects;
    int disconnects = 0;

private:
    SerialScaleService m_real;
};

// A container with settings in memory and the noting scale service; "COM1" and "COM3" are plugged in.
struct PageRig {
    test::TempProfile profile;
    std::shared_ptr<test::ScriptedSerialDriver::Shared> serial = std::make_shared<test::ScriptedSerialDriver::Shared>();
    std::shared_ptr<NotingScaleService> scale;
    std::unique_ptr<test::TestContainer> container;

    explicit PageRig(AppSettings settings) {
        // The port list is set before the scale service and the container exist, so the first port
        // query made during start-up already sees COM1 and COM3.
        serial->portList = QStringList{QStringLiteral("COM1"), QStringLiteral("COM3")};
        scale = std::make_shared<NotingScaleService>(serial);
        ServiceContainer::Overrides overrides;
        // The override shares ownership of the same object that `scale` points to, so connects
        // made through the container are visible through `rig.scale`.
        overrides.set(scaleServiceProvider, std::shared_ptr<ScaleService>(scale));
        container = std::make_unique<test::TestContainer>(
            profile, test::TestContainer::Setup{.settings = settings, .overrides = std::move(overrides)});
    }
    // Starts from the default app settings and replaces only their scale settings.
    explicit PageRig(ScaleSettings scaleSettings) : PageRig(defaultAppSettings().copyWith({.scaleSettings = scaleSettings})) {}

    [[nodiscard]] ServiceContainer& services() const { return *container->container; }
    // What the test container's settings repository holds as stored. Tests poll this to learn that
    // a change reached the repository.
    [[nodiscard]] const AppSettings& stored() const { return container->settingsRepository->stored; }
    [[nodiscard]] int saves() const { return container->settingsRepository->saves; }
    // Reads the scale controller through the container, giving the same instance the scale tab was
    // built with.
    [[nodiscard]] const ScaleState& scaleState() const { return services().read(scaleControllerProvider).state(); }
};

template <class Tab>
std::unique_ptr<Tab> makeTab(PageRig& rig) {
    auto& settings = rig.services().read(settingsControllerProvider);
    if constexpr (std::is_same_v<Tab, ScaleSettingsTab>)
        return std::make_unique<Tab>(settings, rig.services().read(scaleControllerProvider));
    else
        return std::make_unique<Tab>(settings);
}

template <class Tab>
std::unique_ptr<Tab> shownTab(PageRig& rig, QSize size = {1000, 760}) {
    auto tab = makeTab<Tab>(rig);
    tab->resize(size);
    tab->show();
    // Runs pending events so layout, visibility and the tab's first texts are settled before the
    // test asserts on them.
    QApplication::processEvents();
    return tab;
}

// What a user's choice in a drop-down does: the box shows it and reports it as activated.
void choose(QComboBox* box, const QString& label) {
    // `findText` gives -1 for a missing label, and the check fails with that label named instead
    // of selecting nothing.
    const int index = box->findText(label);
    QVERIFY2(index >= 0, qPrintable(QStringLiteral("no choice ") + label));
    box->setCurrentIndex(index);
    // `setCurrentIndex` alone does not emit `activated`, which Qt reserves for user interaction.
    // Emitting it here runs the same handlers a real pick would.
    Q_EMIT box->activated(index);
}

QStringList labelsOf(const QComboBox* box) {
    QStringList labels;
    for (int i = 0; i < box->count(); ++i) labels << box->itemText(i);
    return labels;
}

// Starts from ScaleSettings defaults, so a test names only the fields it cares about.
ScaleSettings scaleWith(ScaleSettings::Changes changes) { return ScaleSettings{}.copyWith(changes); }

} // namespace

class TestSettingsPages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theSettingsScreenHostsThePages() {
        // Signed in with every permission, the station can open the settings route.
        test::Station station({.signInWith = allAppPermissions});
        station.app().router().go(QStringLiteral("/settings"));
        QApplication::processEvents();
        auto* screen = station.app().screen<SettingsScreen>();
        QVERIFY(screen);
        // Pages 1 to 4 each hold one settings tab. Page 0 is not checked here.
        QVERIFY(screen->tabContent(1)->findChild<CameraSettingsTab*>());
        QVERIFY(screen->tabContent(2)->findChild<ScaleSettingsTab*>());
        QVERIFY(screen->tabContent(3)->findChild<CompressionSettingsTab*>());
        QVERIFY(screen->tabContent(4)->findChild<VideoAutoDeleteSettingsTab*>());
    }

    // --- scale ---

    void simulatorOnADisabledScaleSavesWithoutConnectingAndTheTestButtonConnects() {
        PageRig rig(scaleWith({.enabled = false, .connectionType = ScaleConnectionType::serial}));
        auto tab = shownTab<ScaleSettingsTab>(rig);
        // The placeholder shows three decimal places and kg, taken from the default scale
        // settings.
        QCOMPARE(tab->weightText(), QStringLiteral("--.000 kg"));
        QCOMPARE(tab->statusText(), QStringLiteral("ยังไม่ได้เชื่อมต่อ"));
        QVERIFY(tab->portBox()->isVisibleTo(tab.get()));
        // For a serial connection the port box is shown and the simulated-weight field is hidden.
        QVERIFY(!tab->simulatedWeightField()->isVisibleTo(tab.get()));

        QTest::mouseClick(tab->simulatorButton(), Qt::LeftButton);
        // The type change is saved. The short wait after it gives any connect a chance to happen,
        // so the empty check below means the disabled scale really stayed unconnected.
        QVERIFY(test::waitUntil([&] { return rig.stored().scaleSettings.connectionType == ScaleConnectionType::simulator; }));
        QTest::qWait(100);
        QVERIFY2(rig.scale->connects.isEmpty(), "a disabled scale must not connect on a change of type");
        QVERIFY(!tab->portBox()->isVisibleTo(tab.get()));
        QVERIFY(tab->simulatedWeightField()->isVisibleTo(tab.get()));
        // After switching to the simulator, the field shows the stored simulated weight, 1.0.
        QCOMPARE(tab->simulatedWeightField()->text(), QStringLiteral("1.0"));

        // The test button connects even though the scale is disabled, using the simulator type
        // just saved.
        QTest::mouseClick(tab->testButton(), Qt::LeftButton);
        QCOMPARE(rig.scale->connects.size(), 1);
        QCOMPARE(rig.scale->connects.last().connectionType, ScaleConnectionType::simulator);
        QVERIFY(test::waitUntil([&] { return tab->statusText().startsWith(QStringLiteral("น้ำหนักคงที่  •  ")); }));
        QCOMPARE(tab->weightText(), QStringLiteral("1.000 kg"));
        // Once the reading is stable, the status line is a fixed prefix followed by the time of
        // the reading held by the scale controller.
        QCOMPARE(tab->statusText(), QStringLiteral("น้ำหนักคงที่  •  ") + rig.scaleState().reading->measuredTime());
    }

    void theSwitchSavesThenConnectsOrDisconnects() {
        PageRig rig(scaleWith({.enabled = false, .connectionType = ScaleConnectionType::simulator}));
        auto tab = shownTab<ScaleSettingsTab>(rig);
        QTest::mouseClick(tab->enabledRow()->toggle(), Qt::LeftButton);
        // Turning the switch on saves `enabled`, then connects once with the enabled settings.
        QVERIFY(test::waitUntil([&] { return rig.scale->connects.size() == 1; }));
        QVERIFY(rig.stored().scaleSettings.enabled);
        QVERIFY(rig.scale->connects.first().enabled);
        QVERIFY(test::waitUntil([&] { return rig.scaleState().connected; }));

        QTest::mouseClick(tab->enabledRow()->toggle(), Qt::LeftButton);
        // Turning it off saves and disconnects once. The connect count stays at 1.
        QVERIFY(test::waitUntil([&] { return rig.scale->disconnects == 1; }));
        QVERIFY(!rig.stored().scaleSettings.enabled);
        QCOMPARE(rig.scale->connects.size(), 1);
    }

    void typingTheSimulatedWeightReconnectsOnEachNumber() {
        PageRig rig(scaleWith({.enabled = true, .connectionType = ScaleConnectionType::simulator}));
        auto tab = shownTab<ScaleSettingsTab>(rig);
        // An enabled scale connects by itself when its controller starts.
        QVERIFY(test::waitUntil([&] { return rig.scale->connects.size() == 1; }));
        auto* field = tab->simulatedWeightField();
        field->setFocus();
        field->selectAll();
        // The three keys give the texts "2", "2." and "2.5". Only "2" and "2.5" produce a
        // reconnect, so the connects go from 1 to 3, with weights 2.0 and then 2.5.
        QTest::keyClicks(field, QStringLiteral("2.5"));
        QVERIFY(test::waitUntil([&] { return rig.scale->connects.size() == 3; }));
        QCOMPARE(rig.scale->connects.at(1).simulatedWeight, 2.0);
        QCOMPARE(rig.scale->connects.at(2).simulatedWeight, 2.5);
        QCOMPARE(rig.stored().scaleSettings.simulatedWeight, 2.5);
        QCOMPARE(field->text(), QStringLiteral("2.5"));

        // Letters and signs never reach the field; a weight no desk scale carries is refused and said so.
        QTest::keyClicks(field, QStringLiteral("x-"));
        QCOMPARE(field->text(), QStringLiteral("2.5"));
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("abc-5"));
        // Typing "abc-5" over a selection keeps only the digit, giving "5".
        QCOMPARE(field->text(), QStringLiteral("5"));
        QVERIFY(test::waitUntil([&] { return rig.stored().scaleSettings.simulatedWeight == 5.0; }));
        const int connects = int(rig.scale->connects.size());
        field->selectAll();
        // Each digit is typed one at a time. "9", "99" and "999" are accepted, and longer numbers
        // exceed the 1000 kg limit, so 999 stays stored and the problem label appears.
        QTest::keyClicks(field, QStringLiteral("99999999"));
        QTest::qWait(50);
        QCOMPARE(rig.stored().scaleSettings.simulatedWeight, 999.0); // the last one within 1000 kg
        QVERIFY(tab->simulatedWeightProblemLabel()->isVisible());
        QVERIFY2(tab->simulatedWeightProblemLabel()->text().contains(QStringLiteral("1000 kg")),
                 qPrintable(tab->simulatedWeightProblemLabel()->text()));
        field->selectAll();
        // A valid weight hides the problem label again, and it reconnects, so the connect count
        // grows past the earlier value.
        QTest::keyClicks(field, QStringLiteral("2.5"));
        QVERIFY(test::waitUntil([&] { return rig.stored().scaleSettings.simulatedWeight == 2.5; }));
        QVERIFY(!tab->simulatedWeightProblemLabel()->isVisible());
        QVERIFY(int(rig.scale->connects.size()) > connects);

        QVERIFY(test::waitUntil([&] { return tab->statusText().startsWith(QStringLiteral("น้ำหนักคงที่")); }));
        QCOMPARE(tab->weightText(), QStringLiteral("2.500 kg"));
    }

    void portBaudUnitAndPlacesSaveWithoutReconnecting() {
        PageRig rig(scaleWith({.enabled = true, .portName = QStringLiteral("COM9")}));
        auto tab = shownTab<ScaleSettingsTab>(rig);
        // The port list arrives asynchronously from the scripted driver. The test waits for both
        // entries and for the first connect before checking the boxes.
        QVERIFY(test::waitUntil([&] { return tab->portBox()->count() == 2; }));
        QVERIFY(test::waitUntil([&] { return rig.scale->connects.size() == 1; }));
        QCOMPARE(labelsOf(tab->portBox()), (QStringList{"COM1", "COM3"}));
        // The stored port is not plugged in: nothing is shown, and it stays stored.
        QCOMPARE(tab->portBox()->currentIndex(), -1);
        QCOMPARE(labelsOf(tab->decimalsBox()),
                 (QStringList{"0 ตำแหน่ง", "1 ตำแหน่ง", "2 ตำแหน่ง", "3 ตำแหน่ง"}));
        // With no baud rate given, the default shows as 9600 bps.
        QCOMPARE(tab->baudBox()->currentText(), QStringLiteral("9600 bps"));

        choose(tab->portBox(), QStringLiteral("COM3"));
        choose(tab->baudBox(), QStringLiteral("19200 bps"));
        choose(tab->unitBox(), QStringLiteral("g"));
        choose(tab->decimalsBox(), QStringLiteral("1 ตำแหน่ง"));
        const auto expected = scaleWith({.enabled = true, .portName = QStringLiteral("COM3"), .baudRate = 19200,
                                         .unit = ScaleWeightUnit::g, .decimalPlaces = 1});
        QVERIFY(test::waitUntil([&] { return rig.stored().scaleSettings == expected; }));
        // The wait gives a reconnect time to show. The count must still be 1, because these four
        // fields are saved without reconnecting.
        QTest::qWait(50);
        QCOMPARE(rig.scale->connects.size(), 1);
    }

    void thePlaceholderFollowsUnitAndPlacesInFixedWidthDigits() {
        PageRig rig(scaleWith({.unit = ScaleWeightUnit::lb, .decimalPlaces = 0}));
        auto tab = shownTab<ScaleSettingsTab>(rig);
        // With zero decimal places the placeholder still keeps the dot, and each extra place adds
        // a 0 after it, as the next check shows.
        QCOMPARE(tab->weightText(), QStringLiteral("--. lb"));
        choose(tab->decimalsBox(), QStringLiteral("2 ตำแหน่ง"));
        QCOMPARE(tab->weightText(), QStringLiteral("--.00 lb"));

        auto* weight = tab->weightLabel();
        const QFontMetricsF metrics(weight->font());
        // Each digit 1 to 9 must be as wide as 0 in the label's font, so a changing reading does
        // not change the label's width.
        for (const QChar digit : QStringLiteral("123456789"))
            QCOMPARE(metrics.horizontalAdvance(digit), metrics.horizontalAdvance(QLatin1Char('0')));
    }

    void testingSerialWithoutAPortShowsTheErrorUnderTheButton() {
        PageRig rig(scaleWith({.enabled = false, .connectionType = ScaleConnectionType::serial}));
        auto tab = shownTab<ScaleSettingsTab>(rig);
        QVERIFY(!tab->errorLabel()->isVisibleTo(tab.get()));
        QTest::mouseClick(tab->testButton(), Qt::LeftButton);
        // With no port chosen, testing a serial connection shows an error under the button and
        // does not connect. The button stays enabled and the status keeps its not-connected text.
        QVERIFY(test::waitUntil([&] { return tab->errorLabel()->isVisibleTo(tab.get()); }));
        QCOMPARE(tab->errorLabel()->text(), QStringLiteral("กรุณาเลือกพอร์ตเครื่องชั่ง"));
        QVERIFY(tab->testButton()->isEnabled());
        QCOMPARE(tab->statusText(), QStringLiteral("ยังไม่ได้เชื่อมต่อ"));
    }

    void previewAndCardStandSideBySideFrom900() {
        PageRig rig(ScaleSettings{});
        auto tab = shownTab<ScaleSettingsTab>(rig, {900, 700});
        // Side-by-side layout starts at exactly 900 pixels wide: 900 shows it, 899 does not.
        QVERIFY(tab->isSideBySide());
        tab->resize(899, 700);
        QApplication::processEvents();
        QVERIFY(!tab->isSideBySide());
    }

    // --- compression ---

    void removingAudioHidesTheBitRateAndKeepsIt() {
        auto settings = defaultAppSettings();
        // A bit rate other than the default, so that keeping it across the toggle can be seen.
        settings.compressionSettings.audioBitrateKbps = 128;
        PageRig rig(settings);
        auto tab = shownTab<CompressionSettingsTab>(rig);
        QVERIFY(tab->showsAudioBitrate());
        QCOMPARE(tab->audioBitrateBox()->currentText(), QStringLiteral("128 kbps"));

        QTest::mouseClick(tab->removeAudioRow()->toggle(), Qt::LeftButton);
        // The controller state changes as soon as the click returns. Only the store is reached
        // later, which is why the next stored check waits.
        QVERIFY(rig.services().read(settingsControllerProvider).state().compressionSettings.removeAudio);
        QVERIFY(!tab->showsAudioBitrate());
        QVERIFY(test::waitUntil([&] { return rig.stored().compressionSettings.removeAudio; }));
        // Removing audio only sets the flag. The stored bit rate stays 128, and the box shows it
        // again when audio is turned back on.
        QCOMPARE(rig.stored().compressionSettings.audioBitrateKbps, 128);

        QTest::mouseClick(tab->removeAudioRow()->toggle(), Qt::LeftButton);
        QVERIFY(tab->showsAudioBitrate());
        QCOMPARE(tab->audioBitrateBox()->currentText(), QStringLiteral("128 kbps"));
        QVERIFY(test::waitUntil([&] { return !rig.stored().compressionSettings.removeAudio; }));
    }

    void eachDropDownSavesItsOwnField() {
        PageRig rig(defaultAppSettings());
        auto tab = shownTab<CompressionSettingsTab>(rig);
        QCOMPARE(labelsOf(tab->targetSizeBox()), (QStringList{"10 MB", "25 MB", "50 MB", "100 MB", "200 MB"}));
        QCOMPARE(labelsOf(tab->resolutionBox()), (QStringList{"Auto (แนะนำ)", "1080p", "720p", "480p"}));
        QCOMPARE(labelsOf(tab->presetBox()), (QStringList{"ultrafast", "fast", "medium", "veryslow"}));
        QCOMPARE(labelsOf(tab->hardwareBox()),
                 (QStringList{"CPU / Software", "NVIDIA NVENC", "Intel QSV", "VideoToolbox"}));
        // The default target size is 25 MB.
        QCOMPARE(tab->targetSizeBox()->currentText(), QStringLiteral("25 MB"));

        choose(tab->hardwareBox(), QStringLiteral("NVIDIA NVENC"));
        choose(tab->resolutionBox(), QStringLiteral("720p"));
        choose(tab->presetBox(), QStringLiteral("veryslow"));
        choose(tab->targetSizeBox(), QStringLiteral("100 MB"));
        choose(tab->audioBitrateBox(), QStringLiteral("64 kbps"));
        // Built from CompressionSettings defaults with exactly the five chosen fields. An equal
        // stored record shows that each box wrote only its own field and that no pick undid
        // another.
        const auto expected = CompressionSettings{}.copyWith({.targetSizeMb = 100,
                                                              .resolution = CompressionResolution::p720,
                                                              .preset = CompressionPreset::veryslow,
                                                              .audioBitrateKbps = 64,
                                                              .hardware = CompressionHardware::nvidia});
        QVERIFY(test::waitUntil([&] { return rig.stored().compressionSettings == expected; }));
        QCOMPARE(tab->hardwareBox()->currentText(), QStringLiteral("NVIDIA NVENC"));
    }

    void theDropDownsWrapWhenNarrow() {
        PageRig rig(defaultAppSettings());
        auto tab = shownTab<CompressionSettingsTab>(rig, {1100, 700});
        // Four drop-down columns at 1100 pixels wide, and two at 480.
        QCOMPARE(tab->columnCount(), 4);
        tab->resize(480, 700);
        QApplication::processEvents();
        QCOMPARE(tab->columnCount(), 2);
    }

    // --- automatic deletion ---

    void summaryTexts_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<QString>("summary");
        // When deletion is off, the summary ignores the days and time.
        QTest::newRow("off") << false << 30 << 3 << 0 << "ขณะนี้ยังปิดการลบวิดีโออัตโนมัติอยู่";
        QTest::newRow("defaults on") << true << 30 << 3 << 0 << "ระบบจะตรวจลบทุกวันเวลา 03:00 และลบวิดีโอที่เก่ากว่า 30 วัน";
        QTest::newRow("two digits") << true << 365 << 23 << 5 << "ระบบจะตรวจลบทุกวันเวลา 23:05 และลบวิดีโอที่เก่ากว่า 365 วัน";
        // Ten days is not one of the standard choices. The other tests show how such a stored
        // value is still listed.
        QTest::newRow("stored by hand") << true << 10 << 0 << 59 << "ระบบจะตรวจลบทุกวันเวลา 00:59 และลบวิดีโอที่เก่ากว่า 10 วัน";
    }
    void summaryTexts() {
        QFETCH(bool, enabled);
        QFETCH(int, days);
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(QString, summary);
        auto settings = defaultAppSettings();
        settings.videoAutoDeleteEnabled = enabled;
        settings.videoAutoDeleteRetentionDays = days;
        settings.videoAutoDeleteHour = hour;
        settings.videoAutoDeleteMinute = minute;
        PageRig rig(settings);
        auto tab = shownTab<VideoAutoDeleteSettingsTab>(rig);
        QCOMPARE(tab->summary(), summary);
        QCOMPARE(tab->enabledRow()->toggle()->isChecked(), enabled);
        QCOMPARE(tab->retentionBox()->currentText(), QString::number(days) + QStringLiteral(" วัน"));
        // The hour and minute boxes show the value padded to two digits, so 5 shows as 05 and 0 as
        // 00.
        QCOMPARE(tab->hourBox()->currentText(), QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0')));
        QCOMPARE(tab->minuteBox()->currentText(), QStringLiteral("%1").arg(minute, 2, 10, QLatin1Char('0')));
    }

    void retentionListsAStoredOddValueAsItsOwnChoice() {
        auto settings = defaultAppSettings();
        settings.videoAutoDeleteRetentionDays = 10;
        PageRig rig(settings);
        auto tab = shownTab<VideoAutoDeleteSettingsTab>(rig);
        // The stored 10 is added as its own entry in numeric order between 7 and 15, giving ten
        // entries.
        QCOMPARE(labelsOf(tab->retentionBox()), (QStringList{"7 วัน", "10 วัน", "15 วัน", "30 วัน", "45 วัน", "60 วัน",
                                                           "90 วัน", "120 วัน", "180 วัน", "365 วัน"}));
        choose(tab->retentionBox(), QStringLiteral("45 วัน"));
        // After another value is picked, the extra entry for 10 is gone, leaving the nine standard
        // choices.
        QCOMPARE(tab->retentionBox()->count(), 9);
        QCOMPARE(tab->retentionBox()->currentText(), QStringLiteral("45 วัน"));
        // The time boxes offer every hour, 0 to 23, and every minute, 0 to 59.
        QCOMPARE(tab->hourBox()->count(), 24);
        QCOMPARE(tab->minuteBox()->count(), 60);
    }

    void controlsSaveAndTheSummaryFollows() {
        PageRig rig(defaultAppSettings());
        auto tab = shownTab<VideoAutoDeleteSettingsTab>(rig);
        QTest::mouseClick(tab->enabledRow()->toggle(), Qt::LeftButton);
        choose(tab->retentionBox(), QStringLiteral("7 วัน"));
        choose(tab->hourBox(), QStringLiteral("05"));
        choose(tab->minuteBox(), QStringLiteral("30"));
        // The summary follows the controls as soon as they change. The stored record is only
        // awaited below.
        QCOMPARE(tab->summary(), QStringLiteral("ระบบจะตรวจลบทุกวันเวลา 05:30 และลบวิดีโอที่เก่ากว่า 7 วัน"));
        QVERIFY(test::waitUntil([&] {
            const auto& s = rig.stored();
            return s.videoAutoDeleteEnabled && s.videoAutoDeleteRetentionDays == 7 && s.videoAutoDeleteHour == 5 &&
                   s.videoAutoDeleteMinute == 30;
        }));
    }
};

// A full QApplication is needed because these tests create and show widgets.
QTEST_MAIN(TestSettingsPages)
#include "tst_settings_pages.moc"
