/*
 * Drives the packing station's record page end to end, the way an operator at a desk uses it. Each
 * test builds a `Desk`: a started program with a simulated camera, optionally a simulated scale, a
 * signed-in user and the record page showing. The test then types scans, clicks and resizes
 * through QTest. It checks what the page shows, what the `RecordingController` state holds, and
 * which rows and clip files the recording repository ends up with. A few tests call pure helpers
 * directly, without a desk: `cameraErrorMessage` and `evidencePreviewItems`.
 */
#include "app/router.h"
#include "record/media_probe.h"
#include "app/app_root.h"
#include "app/startup/composition_root.h"
#include "core/errors/app_error.h"
#include "core/logging/app_logger.h"
#include "app/wiring/auth_providers.h"
#include "app/wiring/record_providers.h"
#include "app/wiring/library_providers.h"
#include "app/wiring/scale_providers.h"
#include "app/wiring/settings_providers.h"
#include "features/auth/domain/auth_controller.h"
#include "features/auth/data/shared_preferences_user_repository.h"
#include "features/auth/domain/user_repository.h"
#include "app/frame/app_shell.h"
#include "app/frame/permission_gates.h"
#include "features/record/domain/camera_preview.h"
#include "features/record/presentation/camera_preview_card.h"
#include "features/record/domain/camera_preview_controller.h"
#include "features/record/presentation/camera_preview_faces.h"
#include "features/record/domain/camera_session_controller.h"
#include "features/record/presentation/control_card.h"
#include "features/record/presentation/live_weight_panel.h"
#include "features/record/presentation/evidence_preview_bar.h"
#include "features/record/presentation/physical_key_reader.h"
#include "features/record/presentation/record_screen.h"
#include "features/record/domain/recording_controller.h"
#include "features/record/presentation/video_frame_widget.h"
#include "features/library/domain/recording.h"
#include "features/library/domain/recording_repository.h"
#include "features/scale/domain/scale_controller.h"
#include "features/settings/domain/app_settings.h"
#include "features/settings/domain/settings_controller.h"
#include "support/run_task.h"
#include "support/station.h"
#include "support/temp_profile.h"
#include "support/thai_keyboard.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <cmath>

using namespace corvanta;
using namespace std::chrono_literals;

// Both types are used as QTest data columns below, and the column and fetch macros need them
// registered with the meta-type system.
Q_DECLARE_METATYPE(std::exception_ptr)
Q_DECLARE_METATYPE(corvanta::AppSettings)

namespace {

// The started program with the simulated camera (small, quick clips), signed in as "packer" with
// the given permissions and showing the record page.
struct Desk : test::Station {
    // Knobs for one desk; each test names only the fields it changes, through designated
    // initialisers.
    struct Setup {
        // Starts with every permission; the `permissions` test passes a set with one removed
        // through `without`.
        AppPermissionSet permissions = allAppPermissions;
        // False adds a line to the simulated camera setup that leaves the desk with no camera
        // devices; `noCamera` relies on it.
        bool camera = true;
        // When true, `prepare` switches on the simulated scale and connects it before the page is
        // used.
        bool scale = false;
        // Window width in pixels; the height is fixed at 800. At 1280 the page starts in its wide,
        // side-by-side layout.
        int width = 1280;
        // False adds a line that removes the simulated microphone, so a clip that asks for sound
        // must record without it.
        bool microphone = true;
        bool recordAudio = false;
        // Written into the camera settings as `maximumRecordingSeconds`; 0 everywhere except the
        // time-limit scan script, which uses 2.
        int maximumSeconds = 0;
        // When false, `scanSequences` expects the order field to be hidden.
        bool orderNumbers = true;
    };

    // A desk with every default: camera and microphone present, no scale, all permissions, 1280 px
    // wide.
    Desk() : Desk(Setup{}) {}
    // The camera lines are built from two optional pieces. With both devices present they are two
    // empty strings and add nothing; each missing device adds its own line.
    explicit Desk(Setup setup)
        : test::Station({.cameraLines = QString::fromLatin1(setup.camera ? "" : "simulated_devices = none\n") +
                                        QString::fromLatin1(setup.microphone ? "" : "simulated_microphone = none\n"),
                         .size = {setup.width, 800},
                         .prepare = [setup](ServiceContainer& c) { prepare(c, setup); },
                         .signInWith = setup.permissions}) {
        // The page is built asynchronously after sign-in, so everything below would dereference a
        // null screen without this wait.
        test::waitUntil([&] { return screen() != nullptr; });
        // Discovery stores the chosen camera in the settings; a save still under way when the
        // container goes would resume into a destroyed settings controller.
        auto& session = container().read(cameraSessionControllerProvider);
        test::waitUntil([&] { return session.buildFinished().isFinished(); });
        // The page puts the focus in after its first frame; tests start once it has.
        test::waitUntil([&] {
            auto* focused = QApplication::focusWidget();
            return focused && (focused == screen()->orderField() || focused == screen()->trackingField());
        }, 3s);
    }

    // Runs on the container handed over by the station, before the page is used, so the record
    // page reads these settings when it starts.
    static void prepare(ServiceContainer& c, const Setup& setup) {
        auto& settings = c.read(settingsControllerProvider);
        // Low resolution at 15 fps keeps each clip small and quick to encode. `runTask` blocks
        // until the settings are saved, so the later steps see them.
        test::runTask(settings.setCameraSettings({.cameraResolution = CameraResolution::low,
                                                  .cameraFps = 15,
                                                  .recordAudio = setup.recordAudio,
                                                  .maximumRecordingSeconds = setup.maximumSeconds,
                                                  .useOrderNumbers = setup.orderNumbers}));
        // The scale is set up only on request. Without it the weight readout stays empty, and
        // evidence lines show no reading.
        if (setup.scale) {
            // Two decimal places on a simulated 1.25 produce the "1.25 kg" the end-to-end test
            // waits for in the control card and the evidence band.
            auto scaleSettings = settings.state().scaleSettings.copyWith(
                {.enabled = true, .connectionType = ScaleConnectionType::simulator, .decimalPlaces = 2,
                 .simulatedWeight = 1.25});
            test::runTask(settings.setScaleSettings(scaleSettings));
            // Connecting after the settings are saved makes the simulator start with the weight
            // and decimals just written.
            test::runTask(c.read(scaleControllerProvider).connect());
        }
    }

    // Looked up from the container on each call, so it always reads the live controller.
    RecordingController& recording() { return container().read(recordingControllerProvider); }
    const RecordingState& state() { return recording().state(); }
    // Null whenever the shell shows another page; the page-switch steps of `scanSequences` rely on
    // that. `control` and `preview` dereference it, so they may only be called while the record
    // page is shown.
    RecordScreen* screen() const { return app().screen<RecordScreen>(); }
    ControlCard& control() const { return *screen()->controlCard(); }
    CameraPreviewCard& preview() const { return *screen()->previewCard(); }

    // A barcode scanner types into whatever has the keyboard focus, then presses Enter. Between
    // two labels the event loop runs, as it does between an operator's scans.
    void scan(const QString& code) {
        // The short wait runs the event loop, so a focus change the page made after the last Enter
        // has happened before the next label is typed.
        QTest::qWait(20);
        // The target is taken from the focus at this moment, not a fixed field. A scan therefore
        // lands wherever the page put the focus, and a wrong focus shows up as a wrong result.
        auto* target = QApplication::focusWidget();
        QVERIFY2(target, "a scan with no field focused is lost");
        QTest::keyClicks(target, code);
        QTest::keyClick(target, Qt::Key_Return);
    }
    // Waits up to three seconds for the focus to arrive and returns false otherwise, so callers
    // can wrap it in `QVERIFY2` with their own message.
    bool waitForFocus(QWidget* widget) {
        return test::waitUntil([&] { return QApplication::focusWidget() == widget; }, 3s);
    }
    // Thirty seconds by default; tests waiting for a save to finish pass 60 s.
    bool waitForStatus(RecordingStatus status, std::chrono::milliseconds timeout = 30s) {
        return test::waitUntil([&] { return state().status == status; }, timeout);
    }
    // Clicks a check box on its box, where the operator would.
    void tick(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2)); }
    // Reads at most ten rows and blocks until the repository answers. The first row is the newest,
    // as the `earlier` step's comment says.
    std::vector<Recording> rows() { return test::runTask(container().read(recordingRepositoryProvider).getRecent(10)); }
};

// Copies the full permission set and removes one, so each `permissions` row differs from a full
// user by exactly that permission.
AppPermissionSet without(AppPermission permission) {
    auto set = allAppPermissions;
    set.remove(permission);
    return set;
}

} // namespace

class TestRecordScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Test mode sends the standard locations to test-only directories, so settings, the database
    // and clips stay apart from a real user's data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // One parcel the way an operator packs it, keyboard only, with scale readings arriving
    // throughout: order number, first scan, a wrong code, two seconds of packing, the second
    // scan, a stray scan while saving; then the clip, its row and the page back at the start.
    void oneParcelEndToEnd() {
        // The scale is on so the readout, the evidence band and the saved row can all be checked
        // for the 1.25 kg reading.
        Desk desk({.scale = true});
        auto* order = desk.screen()->orderField();
        auto* tracking = desk.screen()->trackingField();
        QVERIFY2(desk.waitForFocus(order), "the page opens with the focus in the order field");
        // Before any scan the preview is idle, its badge reads "CAMERA OFF" and a clock is shown.
        QCOMPARE(desk.preview().face(), CameraPreviewCard::Face::idle);
        QCOMPARE(desk.preview().badgeText(), QStringLiteral("CAMERA OFF"));
        // The clock is two-digit day, three-letter month, four-digit year, two spaces, then time
        // with seconds, for example "15 Dec 2026  08:05:09".
        QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d [A-Z][a-z]{2} \\d{4}  \\d\\d:\\d\\d:\\d\\d$"))
                    .match(desk.preview().clockText())
                    .hasMatch());
        // Idle chips show the ready status and the camera state; the Thai texts are compared
        // exactly.
        QCOMPARE(desk.control().chipTexts(), (QStringList{"สถานะ: ready", "กล้อง: ปิดอยู่"}));
        QCOMPARE(desk.control().selectedCameraText(), QStringLiteral("Simulated Camera"));
        QVERIFY(desk.control().startStopButton()->isEnabled());
        QCOMPARE(desk.control().buttonIcon(), QStringLiteral("record"));

        // The returned-product box is ticked before any scan; the flag must reach the controller
        // state and add a chip at once.
        desk.tick(desk.control().returnedProductBox());
        QVERIFY(desk.state().isReturnedProduct);
        QVERIFY(desk.control().chipTexts().contains(QStringLiteral("รับคืนสินค้า")));

        // The focus may have gone to the box with the click; the operator goes back to the order.
        order->setFocus();
        // Typed before Enter so that scale readings arrive while the order is half-entered.
        QTest::keyClicks(order, QStringLiteral("SO-77"));
        // The readout catches up on its own within the default wait, and the scale status reads
        // the simulated label.
        QVERIFY(test::waitUntil([&] { return desk.control().weightText() == QStringLiteral("1.25 kg"); }));
        QCOMPARE(desk.control().scaleStatusText(), LiveWeightPanel::simulatedStatus);
        QTest::keyClick(order, Qt::Key_Return);
        QVERIFY2(desk.waitForFocus(tracking), "Enter in the order field moves on to the tracking field");
        QCOMPARE(order->text(), QStringLiteral("SO-77"));

        // Typed into whatever has the focus, which must now be the tracking field.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("th-1234 56"));
        // Input is normalised while it is typed: "th-1234 56" becomes "TH123456", with letters
        // upper-cased and the hyphen and space dropped.
        QCOMPARE(tracking->text(), QStringLiteral("TH123456"));
        QTest::qWait(800); // readings keep arriving; what was typed and the focus stay
        QCOMPARE(tracking->text(), QStringLiteral("TH123456"));
        QCOMPARE(QApplication::focusWidget(), tracking);
        // Enter starts the clip, clears the field for the next scan and carries both numbers into
        // the state.
        QTest::keyClick(tracking, Qt::Key_Return);
        QVERIFY(tracking->text().isEmpty());
        QVERIFY(desk.waitForStatus(RecordingStatus::recording));
        QCOMPARE(desk.state().trackingNumber, std::optional<QString>(QStringLiteral("TH123456")));
        QCOMPARE(desk.state().orderNumber, std::optional<QString>(QStringLiteral("SO-77")));

        QCOMPARE(desk.preview().badgeText(), QStringLiteral("REC"));
        QVERIFY(desk.preview().showsEvidenceBar());
        // While recording, the evidence bar runs across the top of the preview. The badge must sit
        // below it and the idle clock is hidden.
        QVERIFY2(desk.preview().badge()->y() >= desk.preview().evidenceBar()->height(), "the badge sits below the bar");
        QVERIFY(desk.preview().clockText().isEmpty());
        const auto band = desk.preview().evidenceBar()->text();
        // The band starts with tracking (marked RETURN because the box was ticked), order and the
        // simulated weight, separated by "   |   ". Only the start is compared; the rest of the
        // band is not checked here.
        QVERIFY2(band.startsWith(QStringLiteral("TRACKING  TH123456 (RETURN)   |   ORDER  SO-77   |   WEIGHT  1.25 kg (SIMULATED)   |   ")),
                 qPrintable(band));
        // The face switches to live only after the camera delivers, so this is polled rather than
        // checked once.
        QVERIFY(test::waitUntil([&] { return desk.preview().face() == CameraPreviewCard::Face::live; }));
        auto* video = desk.preview().videoWidget();
        QVERIFY2(test::waitUntil([&] { return video->framesShown() > 0; }), "the live picture paints the camera's frames");
        // The aspect ratio comes from the camera preview itself, so the check holds whatever size
        // the simulated camera reports.
        const double cameraAspect = desk.container().read(cameraPreviewControllerProvider).preview()->aspectRatio();
        const auto picture = video->pictureRect();
        QVERIFY(cameraAspect > 0);
        // Letterboxing: the picture keeps the camera's shape within 0.02, fills the widget in one
        // direction, and is centred to within one pixel.
        QVERIFY2(std::abs(double(picture.width()) / picture.height() - cameraAspect) < 0.02,
                 "the picture keeps the camera's own shape");
        QVERIFY2(picture.width() == video->width() || picture.height() == video->height(), "as large as fits");
        QVERIFY2((picture.center() - video->rect().center()).manhattanLength() <= 1, "centred");
        // The painted image is scaled to the picture rectangle rather than to the whole widget.
        QCOMPARE(video->currentImage().size(), picture.size());
        QCOMPARE(desk.control().startStopButton()->text(), QStringLiteral("หยุดบันทึก"));
        QCOMPARE(desk.control().buttonIcon(), QStringLiteral("stop"));
        // While recording, the order field and the returned box are locked, and the button turns
        // into stop.
        QVERIFY(!order->isEnabled());
        QVERIFY(!desk.control().returnedProductBox()->isEnabled());
        QVERIFY(desk.control().chipTexts().contains(QStringLiteral("กล้อง: กำลังใช้งาน")));
        QVERIFY(desk.waitForFocus(tracking));

        // A different code while recording clears the field and shows a mismatch failure. The
        // status stays recording, so only the same code can stop the clip.
        desk.scan(QStringLiteral("OTHER999"));
        QVERIFY(tracking->text().isEmpty());
        QCOMPARE(desk.control().failureText(),
                 QStringLiteral("เกิดข้อผิดพลาด: สแกนได้ OTHER999 แต่กำลังบันทึกพัสดุ TH123456 อยู่ การบันทึกยังดำเนินต่อ "
                                "สแกน TH123456 อีกครั้งเพื่อหยุด (trackingNumberMismatch)"));
        QCOMPARE(desk.state().status, RecordingStatus::recording);

        // Two seconds of packing, which the saved duration below must reflect.
        QTest::qWait(2000);
        QVERIFY(desk.waitForFocus(tracking));
        // The matching code stops the clip. The order field is cleared at once, before the save
        // finishes.
        desk.scan(QStringLiteral("TH123456"));
        QVERIFY(order->text().isEmpty());
        QVERIFY2(desk.waitForStatus(RecordingStatus::saving), "the stop goes through saving");
        QVERIFY2(desk.waitForFocus(order), "after the stop the focus is back in the empty order field");
        QCOMPARE(desk.control().startStopButton()->text(), QStringLiteral("เริ่มบันทึก"));
        // Saving can take a while on a loaded machine, hence 60 s. The 50 ms wait then confirms
        // completion is stable and not followed by another state.
        QVERIFY(desk.waitForStatus(RecordingStatus::completed, 60s));
        QTest::qWait(50);
        QCOMPARE(desk.state().status, RecordingStatus::completed);

        // Exactly one row is expected, so neither the wrong code nor the stray scans made a clip
        // of their own.
        const auto rows = desk.rows();
        QCOMPARE(rows.size(), std::size_t(1));
        const auto& row = rows.front();
        QCOMPARE(row.trackingNumber, QStringLiteral("TH123456"));
        QCOMPARE(row.orderNumber, std::optional<QString>(QStringLiteral("SO-77")));
        // The ticked box turns into the stored returned status, and the reading is saved as the
        // exact value 1.25.
        QCOMPARE(row.recordingStatus, StoredRecordingStatus::returned);
        QCOMPARE(row.weightValue, std::optional<double>(1.25));
        // At least two seconds, from the `qWait(2000)` between start and stop; the message prints
        // the actual value on failure.
        QVERIFY2(row.durationSeconds >= 2, qPrintable(QString::number(row.durationSeconds)));
        // The clip file exists and is not empty, and its path is the one the state and the saved
        // line report.
        QVERIFY(QFileInfo(row.localPath).size() > 0);
        QCOMPARE(desk.state().outputPath, std::optional<QString>(row.localPath));
        QCOMPARE(desk.control().savedPathText(), QStringLiteral("บันทึกแล้ว: ") + row.localPath);
        QVERIFY(desk.control().failureText().isEmpty());
        // After a completed parcel the returned flag and its box are reset, so the next parcel
        // starts unmarked.
        QVERIFY(!desk.state().isReturnedProduct);
        QVERIFY(!desk.control().returnedProductBox()->isChecked());
        QCOMPARE(desk.preview().face(), CameraPreviewCard::Face::idle);
    }

    // Scripts of an operator's scans at scanner speed, with what the library must hold after them
    // (tracking/order, oldest first). A scan types into whatever has the focus, as a scanner does.
    //   scan CODE · wait STATUS [TRACKING] · page PATH · focus order|tracking · info TEXT
    //   earlier TEXT|- (the notice of an earlier clip of the parcel, or none)
    void scanSequences_data() {
        // Each row sets the time limit and the order-number option, then gives the steps and the
        // expected library contents.
        QTest::addColumn<int>("maximumSeconds");
        QTest::addColumn<bool>("orderNumbers");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("clips");
        // The stop scan and the next parcel's order and tracking follow each other with no wait
        // for the save. The wait checks that the second clip recorded under its own code.
        QTest::newRow("the next parcel scanned while the last one saves")
            << 0 << true
            << QStringList{"scan SO-1", "scan TH1000000001", "wait recording", "scan TH1000000001",
                           "scan SO-2", "scan TH1000000002", "wait recording TH1000000002",
                           "scan TH1000000002", "wait completed"}
            << QStringList{"TH1000000001/SO-1", "TH1000000002/SO-2"};
        // Under load a clip can still be waiting to start when its parcel is done: the stop waits
        // too, and the next parcel's labels must land in the next parcel's fields.
        QTest::newRow("the stop scanned while the clip is still starting")
            << 0 << true
            << QStringList{"scan SO-1", "scan TH3000000001", "wait recording", "scan TH3000000001", "scan SO-2",
                           "scan TH3000000002", "scan TH3000000002", "scan SO-3",
                           "scan TH3000000003", "wait recording TH3000000003", "scan TH3000000003",
                           "wait completed"}
            << QStringList{"TH3000000001/SO-1", "TH3000000002/SO-2", "TH3000000003/SO-3"};
        // A two-second limit stops the first clip by itself. Scanning its code afterwards must
        // only show a notice and not start a clip, so two clips are expected, not three.
        QTest::newRow("the stop scan after the time limit stopped the clip")
            << 2 << true
            << QStringList{"scan SO-1", "scan TH2000000001", "wait recording", "wait completed", "focus order",
                           "info หยุดบันทึกพัสดุ TH2000000001 อัตโนมัติ", "scan TH2000000001",
                           "info ไม่เริ่มคลิปใหม่", "scan SO-2", "scan TH2000000002",
                           "wait recording TH2000000002", "scan TH2000000002", "wait completed"}
            << QStringList{"TH2000000001/SO-1", "TH2000000002/SO-2"};
        // A label scanned while the order field has the focus is taken as the tracking code. The
        // clip is saved with no order, shown by the trailing "/".
        QTest::newRow("a label scanned into the order field")
            << 0 << true
            << QStringList{"focus order", "scan SPXTH0123456789", "wait recording SPXTH0123456789",
                           "scan SPXTH0123456789", "wait completed", "focus order"}
            << QStringList{"SPXTH0123456789/"};
        // Without order numbers the page starts and stays in the tracking field. Each code starts
        // and then stops its own clip.
        QTest::newRow("a shop without order numbers")
            << 0 << false
            << QStringList{"focus tracking", "scan TH4000000001", "wait recording", "scan TH4000000001",
                           "scan TH4000000002", "wait recording TH4000000002", "scan TH4000000002",
                           "wait completed", "focus tracking"}
            << QStringList{"TH4000000001/", "TH4000000002/"};
        // A re-pack is legitimate: the second clip records, and the page says when the first was made.
        QTest::newRow("a parcel packed again")
            << 0 << false
            << QStringList{"focus tracking", "scan TH6000000001", "wait recording", "earlier -",
                           "scan TH6000000001", "wait completed", "scan TH6000000001", "wait recording",
                           "earlier พัสดุ TH6000000001 เคยบันทึกวิดีโอไว้แล้วเมื่อ", "scan TH6000000001",
                           "wait completed", "earlier -"}
            << QStringList{"TH6000000001/", "TH6000000001/"};
        // Switching to the recordings page unloads the record screen. The stop scan typed there
        // must still stop the clip and bring the record page back.
        QTest::newRow("the stop scanned on another page")
            << 0 << true
            << QStringList{"scan SO-5", "scan TH5000000001", "wait recording", "page /recordings",
                           "scan TH5000000001", "wait completed", "page?record"}
            << QStringList{"TH5000000001/SO-5"};
    }

    // Runs a script step by step. Each verb is the first word of a step and the rest of the step
    // is its argument. An unknown verb fails the test.
    void scanSequences() {
        QFETCH(int, maximumSeconds);
        QFETCH(bool, orderNumbers);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, clips);
        // Only the time limit and the order option vary; camera, scale and permissions keep their
        // defaults.
        Desk desk({.maximumSeconds = maximumSeconds, .orderNumbers = orderNumbers});
        // Checked before the first step: the order field is visible exactly when order numbers are
        // on.
        QCOMPARE(desk.screen()->orderField()->isVisible(), orderNumbers);
        for (const auto& step : steps) {
            const QString verb = step.section(QLatin1Char(' '), 0, 0);
            const QString rest = step.section(QLatin1Char(' '), 1);
            if (verb == QLatin1String("scan")) {
                QTest::qWait(20);
                // Typed as a scanner would, into the current focus, after a short turn of the
                // event loop.
                desk.typeScan(rest);
            } else if (verb == QLatin1String("wait")) {
                // A status name that does not parse becomes `error`, so a misspelt step waits for
                // an error status instead of passing.
                const auto status = fromName(rest.section(QLatin1Char(' '), 0, 0), RecordingStatus::error);
                // The optional second word also pins the tracking number, so the wait cannot be
                // met by the previous parcel's clip.
                const QString tracking = rest.section(QLatin1Char(' '), 1);
                QVERIFY2(test::waitUntil([&] {
                    return desk.state().status == status &&
                           (tracking.isEmpty() || desk.state().trackingNumber == std::optional<QString>(tracking));
                }, 60s), qPrintable(step + QStringLiteral(", but the status is ") + nameText(desk.state().status)));
            } else if (verb == QLatin1String("page")) {
                // Navigating away must leave no record screen. Later steps depend on `screen()`
                // being null here.
                test::runTask(desk.app().shell()->goTo(rest));
                QVERIFY(desk.screen() == nullptr);
            } else if (verb == QLatin1String("page?record")) {
                // Only waits for the record page to come back; it is brought back by the scan
                // typed on the other page.
                QVERIFY2(test::waitUntil([&] { return desk.screen() != nullptr; }), "a scan elsewhere leads back");
            } else if (verb == QLatin1String("focus")) {
                // Any argument other than "order" means the tracking field.
                QVERIFY2(desk.waitForFocus(rest == QLatin1String("order") ? desk.screen()->orderField()
                                                                          : desk.screen()->trackingField()),
                         qPrintable(step));
            } else if (verb == QLatin1String("info")) {
                // Matches a substring of the info line within five seconds, so a notice that also
                // names the parcel still matches.
                QVERIFY2(test::waitUntil([&] { return desk.control().infoText().contains(rest); }, 5s),
                         qPrintable(step + QStringLiteral(" — shown: ") + desk.control().infoText()));
            } else if (verb == QLatin1String("earlier") && rest == QLatin1String("-")) {
                // An absent notice cannot be waited for, so the step gives any lookup half a
                // second and then requires the line to be empty.
                QTest::qWait(500); // time for a lookup to answer
                QVERIFY2(desk.control().earlierClipText().isEmpty(), qPrintable(desk.control().earlierClipText()));
            } else if (verb == QLatin1String("earlier")) {
                // Names the time of the newest clip of the parcel.
                const QString when = desk.rows().front().finishedAt.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
                QVERIFY2(test::waitUntil([&] {
                    const auto text = desk.control().earlierClipText();
                    return text.contains(rest) && text.contains(when);
                }, 5s), qPrintable(step + QStringLiteral(" at ") + when + QStringLiteral(" — shown: ") +
                                   desk.control().earlierClipText()));
                // A notice about an earlier clip must not stop the new recording.
                QCOMPARE(desk.state().status, RecordingStatus::recording);
            } else {
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
            }
        }
        // A scan applied late would start a clip during this pause, and the status would then no
        // longer be completed.
        QTest::qWait(300); // a scan applied late would start a clip now
        QCOMPARE(desk.state().status, RecordingStatus::completed);
        QStringList saved;
        // Prepending reverses the newest-first rows into oldest first, matching the expected list.
        // A missing order leaves "TH.../" with an empty tail.
        for (const auto& row : desk.rows()) saved.prepend(row.trackingNumber + QLatin1Char('/') + row.orderNumber.value_or(QString()));
        QCOMPARE(saved, clips);
    }

    // A desk without a microphone records without sound: the page says so, once, and every
    // parcel is saved as usual, without a failure.
    void noMicrophoneIsSaidOnceAndParcelsAreSaved() {
        // Sound is asked for, but the desk has no microphone.
        Desk desk({.microphone = false, .recordAudio = true});
        // The notice stays hidden until a recording actually tries to use the microphone.
        QVERIFY(!desk.control().noticeLabel()->isVisible());
        // Two parcels in a row, to show that the notice is not repeated and that the second parcel
        // also saves.
        for (const char* code : {"TH100001", "TH100002"}) {
            // On the first pass the focus starts in the order field; on the second it returns to
            // one of the two fields after the save.
            QVERIFY(desk.waitForFocus(desk.screen()->trackingField()) || desk.waitForFocus(desk.screen()->orderField()));
            desk.screen()->trackingField()->setFocus();
            desk.scan(QString::fromLatin1(code));
            QVERIFY(desk.waitForStatus(RecordingStatus::recording));
            QVERIFY(desk.control().noticeLabel()->isVisible());
            QCOMPARE(desk.control().noticeLabel()->text(), QString::fromUtf8(RecordingController::soundUnavailableNotice));
            // Packs for 1.2 s so the clip has some length before the stop scan.
            QTest::qWait(1200);
            desk.screen()->trackingField()->setFocus();
            desk.scan(QString::fromLatin1(code));
            QVERIFY(desk.waitForStatus(RecordingStatus::completed, 60s));
            QVERIFY(desk.control().failureText().isEmpty());
            QVERIFY2(desk.control().noticeLabel()->isVisible(), "the notice stays, once, on the page");
            // Probing the saved file finds no audio codec: the clip really has no sound track.
            QCOMPARE(test::probeMedia(*desk.state().outputPath).audioCodec, QString());
        }
        // Both parcels are saved even though each asked for sound.
        QCOMPARE(desk.rows().size(), std::size_t(2));
        const auto labels = desk.control().findChildren<QLabel*>();
        // Counts visible labels with the notice text anywhere under the control card; exactly one
        // may show it after two parcels.
        QCOMPARE(std::count_if(labels.begin(), labels.end(), [](QLabel* label) {
                     return label->isVisible() &&
                            label->text() == QString::fromUtf8(RecordingController::soundUnavailableNotice);
                 }),
                 1);
    }

    // The desk's layout is Thai all day: the scanner's key presses arrive as Thai characters, and
    // the parcel is still recorded under its code, order number included.
    void thaiLayoutScansStartAndStop() {
        Desk desk;
        // Switches the physical key reader to XKB native codes. The code then comes from the keys
        // pressed, not from the Thai characters they produce.
        desk.control().physicalKeys()->setCodes(NativeKeyCodes::xkb);
        auto* order = desk.screen()->orderField();
        auto* tracking = desk.screen()->trackingField();
        QVERIFY(desk.waitForFocus(order));
        // Each key press carries the native code of the Latin key together with the Thai character
        // it produces on that layout.
        test::typeWithThaiLayout(order, QStringLiteral("SO-88"));
        QTest::keyClick(order, Qt::Key_Return);
        QVERIFY(desk.waitForFocus(tracking));
        test::typeWithThaiLayout(tracking, QStringLiteral("EF123456789TH"));
        QTest::keyClick(tracking, Qt::Key_Return);
        QVERIFY(desk.waitForStatus(RecordingStatus::recording));
        // Both fields are recovered as their Latin codes, not as the Thai text the layout
        // produced.
        QCOMPARE(desk.state().trackingNumber, std::optional<QString>(QStringLiteral("EF123456789TH")));
        QCOMPARE(desk.state().orderNumber, std::optional<QString>(QStringLiteral("SO-88")));
        // Lets the clip run for 1.5 s before the same code, typed on the Thai layout, stops it.
        QTest::qWait(1500);
        QVERIFY(desk.waitForFocus(tracking));
        test::typeWithThaiLayout(tracking, QStringLiteral("EF123456789TH"));
        QTest::keyClick(tracking, Qt::Key_Return);
        QVERIFY(desk.waitForStatus(RecordingStatus::completed, 60s));
        const auto rows = desk.rows();
        QCOMPARE(rows.size(), std::size_t(1));
        // The saved row uses the Latin codes, and the file is written.
        QCOMPARE(rows.front().trackingNumber, QStringLiteral("EF123456789TH"));
        QCOMPARE(rows.front().orderNumber, std::optional<QString>(QStringLiteral("SO-88")));
        QVERIFY(QFileInfo(rows.front().localPath).size() > 0);
    }

    // The button starts from what the tracking field holds and stops the running recording.
    void buttonStartsFromTheFieldAndStops() {
        Desk desk;
        auto* button = desk.control().startStopButton();
        // Typed straight into the field without Enter; the click alone must start the clip.
        QTest::keyClicks(desk.screen()->trackingField(), QStringLiteral("btn-777 001"));
        QTest::mouseClick(button, Qt::LeftButton);
        // The click takes the field's text, clears the field and starts with the normalised
        // "BTN777001".
        QVERIFY(desk.screen()->trackingField()->text().isEmpty());
        QVERIFY(desk.waitForStatus(RecordingStatus::recording));
        QCOMPARE(desk.state().trackingNumber, std::optional<QString>(QStringLiteral("BTN777001")));
        // After the click the focus must be back in the tracking field, so a following scan is not
        // lost.
        QVERIFY2(desk.waitForFocus(desk.screen()->trackingField()), "a click never leaves the scanner without a field");
        QTest::qWait(300);
        // A second click of the same button stops the running clip, with no code needed.
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(desk.waitForStatus(RecordingStatus::completed, 60s));
        QCOMPARE(desk.rows().size(), std::size_t(1));
    }

    void permissions_data() {
        // The removed permission is passed as an int and cast back in the test.
        QTest::addColumn<int>("missing");
        QTest::addColumn<bool>("orderEnabled");
        QTest::addColumn<bool>("buttonEnabled");
        QTest::addColumn<bool>("focusInOrder");
        // Without start/stop the order stays editable and the button is disabled. The focus opens
        // in the order field.
        QTest::newRow("no start/stop") << int(AppPermission::recordStartStop) << true << false << true;
        // With the returned-product permission removed, the order field is disabled, the button
        // still works and the focus opens in the tracking field.
        QTest::newRow("no order editing") << int(AppPermission::recordReturnedProduct) << false << true << false;
    }
    void permissions() {
        QFETCH(int, missing);
        QFETCH(bool, orderEnabled);
        QFETCH(bool, buttonEnabled);
        QFETCH(bool, focusInOrder);
        // Everything else is default, so any difference comes from the one missing permission.
        Desk desk({.permissions = without(AppPermission(missing))});
        auto* order = desk.screen()->orderField();
        auto* tracking = desk.screen()->trackingField();
        // The camera name is shown only once discovery has finished, so the states are read after
        // that.
        QVERIFY(test::waitUntil([&] { return desk.control().selectedCameraText() == "Simulated Camera"; }));
        QCOMPARE(order->isEnabled(), orderEnabled);
        QCOMPARE(desk.control().startStopButton()->isEnabled(), buttonEnabled);
        // The returned-product box stays enabled in both rows.
        QVERIFY(desk.control().returnedProductBox()->isEnabled());
        QVERIFY2(desk.waitForFocus(focusInOrder ? static_cast<QWidget*>(order) : tracking),
                 "the page opens with the focus where the first keystroke belongs");
        // Without start/stop, Enter in the tracking field does nothing. The text stays and the
        // status stays ready after a short wait.
        if (AppPermission(missing) == AppPermission::recordStartStop) {
            QTest::keyClicks(tracking, QStringLiteral("AB123456"));
            QTest::keyClick(tracking, Qt::Key_Return);
            QTest::qWait(50);
            QCOMPARE(tracking->text(), QStringLiteral("AB123456"));
            QCOMPARE(desk.state().status, RecordingStatus::ready);
        } else {
            // In the other row ticking the box still marks the parcel as returned.
            desk.tick(desk.control().returnedProductBox());
            QVERIFY(desk.state().isReturnedProduct);
        }
    }

    void noCamera() {
        Desk desk({.camera = false});
        auto& card = desk.preview();
        // With no devices, discovery fails and the preview shows its error face with a message and
        // two buttons.
        QVERIFY(test::waitUntil([&] { return card.face() == CameraPreviewCard::Face::error; }));
        QCOMPARE(card.errorPanel()->message(), QStringLiteral("ไม่พบกล้องที่เชื่อมต่ออยู่"));
        QVERIFY(card.errorPanel()->permissionButton()->isVisible());
        QCOMPARE(card.errorPanel()->permissionButton()->text(), QStringLiteral("เปิดสิทธิ์กล้อง"));
        QVERIFY(card.errorPanel()->retryButton()->isVisible());
        QCOMPARE(card.errorPanel()->retryButton()->text(), QStringLiteral("ลองอีกครั้ง"));
        // The selector keeps showing its searching text, because no camera was ever found.
        QCOMPARE(desk.control().selectedCameraText(), QStringLiteral("กำลังค้นหากล้อง..."));
        QVERIFY2(!desk.control().startStopButton()->isEnabled(), "no discovery has ever succeeded");
        // Retrying runs discovery again, which fails the same way and shows the same message.
        QTest::mouseClick(card.errorPanel()->retryButton(), Qt::LeftButton);
        QVERIFY(test::waitUntil([&] { return card.face() == CameraPreviewCard::Face::error; }));
        QCOMPARE(card.errorPanel()->message(), QStringLiteral("ไม่พบกล้องที่เชื่อมต่ออยู่"));
    }

    void cameraErrorMessages_data() {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("expected");
        // Known codes map to fixed Thai texts. Any other camera code shows its own description, or
        // the bare code when the description is empty. A non-camera error is prefixed with a
        // generic Thai message.
        QTest::newRow("not found") << std::make_exception_ptr(CameraError("CameraNotFound", "No camera was found."))
                                   << "ไม่พบกล้องที่เชื่อมต่ออยู่";
        QTest::newRow("access denied") << std::make_exception_ptr(CameraError("CameraAccessDenied", "denied"))
                                       << "Windows ไม่อนุญาตให้ใช้กล้อง";
        QTest::newRow("other, described") << std::make_exception_ptr(CameraError("CameraBusy", "In use elsewhere."))
                                          << "In use elsewhere.";
        QTest::newRow("other, code only") << std::make_exception_ptr(CameraError("CameraBusy", "")) << "CameraBusy";
        QTest::newRow("not a camera error") << std::make_exception_ptr(StateError("Camera is not initialized."))
                                            << "เปิดกล้องไม่สำเร็จ: Camera is not initialized.";
    }
    void cameraErrorMessages() {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, expected);
        QCOMPARE(cameraErrorMessage(error), expected);
    }

    // Escape anywhere on the page selects the whole tracking field, so the next scan replaces it.
    void escapeSelectsTheTrackingField() {
        Desk desk;
        auto* order = desk.screen()->orderField();
        auto* tracking = desk.screen()->trackingField();
        // Sent straight to the tracking field although the focus is in the order field, leaving a
        // half-typed code there.
        QTest::keyClicks(tracking, QStringLiteral("HALF12"));
        QVERIFY(desk.waitForFocus(order));
        // Escape is pressed in the order field, yet it moves the focus to the tracking field and
        // selects all of its text.
        QTest::keyClick(order, Qt::Key_Escape);
        QCOMPARE(QApplication::focusWidget(), tracking);
        QCOMPARE(tracking->selectedText(), QStringLiteral("HALF12"));
        // Typing over the selection replaces "HALF12" entirely, leaving only the new code.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("NEW12345"));
        QCOMPARE(tracking->text(), QStringLiteral("NEW12345"));
    }

    void evidenceItems_data() {
        QTest::addColumn<AppSettings>("settings");
        QTest::addColumn<QString>("order");
        QTest::addColumn<bool>("withReading");
        QTest::addColumn<QStringList>("expected");
        // Default settings show tracking, order, weight and the clock, but not shop or station
        // names.
        const AppSettings defaults;
        // A blank order becomes "-", and no reading shows "-- kg". The clock is formatted
        // dd/MM/yyyy HH:mm:ss from the fixed time set in the test.
        QTest::newRow("defaults, blank order, no reading")
            << defaults << "   " << false << QStringList{"TRACKING  TH1", "ORDER  -", "WEIGHT  -- kg", "15/12/2026 08:05:09"};
        // Names and order are trimmed. The blank shop name is dropped and the station name "โต๊ะ
        // 2" comes first. A 0.5 reading is shown with three decimals as "0.500 kg".
        QTest::newRow("all on, blank names left out")
            << defaults.copyWith({.shopName = " ", .stationName = "  โต๊ะ 2 ", .showShopNameOverlay = true,
                                  .showStationOverlay = true})
            << " SO-1 " << true
            << QStringList{"โต๊ะ 2", "TRACKING  TH1", "ORDER  SO-1", "WEIGHT  0.500 kg", "15/12/2026 08:05:09"};
        QTest::newRow("simulated weight marked")
            << defaults << "SO-1" << true
            << QStringList{"TRACKING  TH1", "ORDER  SO-1", "WEIGHT  0.500 kg (SIMULATED)", "15/12/2026 08:05:09"};
        // With tracking, weight and order switched off only the clock remains.
        QTest::newRow("only the clock")
            << defaults.copyWith({.showTrackingOverlay = false, .showWeightOverlay = false, .showOrderOverlay = false})
            << "SO-1" << true << QStringList{"15/12/2026 08:05:09"};
        QTest::newRow("returned parcel marked")
            << defaults << "SO-1" << false
            << QStringList{"TRACKING  TH1 (RETURN)", "ORDER  SO-1", "WEIGHT  -- kg", "15/12/2026 08:05:09"};
    }
    void evidenceItems() {
        QFETCH(AppSettings, settings);
        QFETCH(QString, order);
        QFETCH(bool, withReading);
        QFETCH(QStringList, expected);
        // The reading is marked simulated and the parcel returned only when the row's data tag
        // contains those words, so the row names drive both flags.
        std::optional<ScaleReading> reading;
        if (withReading)
            reading = ScaleReading{.weight = 0.5, .unit = ScaleWeightUnit::kg,
                                   .simulated = QByteArray(QTest::currentDataTag()).contains("simulated")};
        // A fixed time makes the clock item predictable.
        const QDateTime now(QDate(2026, 12, 15), QTime(8, 5, 9));
        const bool returned = QByteArray(QTest::currentDataTag()).contains("returned");
        QCOMPARE(evidencePreviewItems(settings, "TH1", order, reading, now, returned), expected);
    }

    // Crossing 840 px swaps the row for the scrolling column; the operator's input survives.
    void layoutFollowsTheWidth() {
        Desk desk;
        auto* screen = desk.screen();
        auto* tracking = screen->trackingField();
        // At 1280 px the page starts wide, with preview and control side by side and top-aligned,
        // and the preview is the wider of the two.
        QVERIFY(screen->isWideLayout());
        const auto previewArea = desk.preview().geometry();
        const auto controlArea = desk.control().geometry();
        QVERIFY2(previewArea.right() < controlArea.left() && previewArea.top() == controlArea.top(), "side by side");
        QVERIFY2(previewArea.width() > controlArea.width(), "three parts to two");
        tracking->setFocus();
        // Text typed before the resize must still be there after the layout changes.
        QTest::keyClicks(tracking, QStringLiteral("KEEP1234"));
        // 700 px is narrow; the wait covers the page's own reaction to the resize.
        desk.window().resize(700, 900);
        QVERIFY(test::waitUntil([&] { return !screen->isWideLayout(); }));
        // One more turn of the event loop lets the new layout place the widgets before their
        // positions are read.
        QTest::qWait(0);
        // In the narrow layout the control card's top, mapped to screen coordinates, lies below
        // the preview's last row.
        QVERIFY2(desk.control().mapTo(screen, QPoint()).y() >
                     desk.preview().mapTo(screen, QPoint()).y() + desk.preview().height() - 1,
                 "narrow: the control card is below the picture");
        QCOMPARE(tracking->text(), QStringLiteral("KEEP1234"));
        QCOMPARE(QApplication::focusWidget(), tracking);
    }

    // A 1366×768 screen (less the task bar and title bar) and a 900×700 window: after a parcel,
    // with its saved line and a failure shown, the fields and the button are all in view, unscrolled.
    void workingAreaFitsSmallScreens_data() {
        QTest::addColumn<QSize>("size");
        // The first row is a 1366×768 screen less 70 px of task bar and title bar.
        QTest::newRow("1366x768 screen") << QSize(1366, 698);
        QTest::newRow("900x700 window") << QSize(900, 700);
        QTest::newRow("1280x800 window") << QSize(1280, 800);
    }

    void workingAreaFitsSmallScreens() {
        QFETCH(QSize, size);
        Desk desk;
        // Resized before the parcel, so every check below runs at the tested size.
        desk.window().resize(size);
        desk.scan(QStringLiteral("TH6000000001"));
        QVERIFY(desk.waitForStatus(RecordingStatus::recording));
        desk.scan(QStringLiteral("OTHER0001")); // a mismatch: the failure line shows
        desk.scan(QStringLiteral("TH6000000001"));
        QVERIFY(desk.waitForStatus(RecordingStatus::completed, 60s));
        // Called directly after completion, so that a failure line and the saved line are shown
        // together when the layout is measured.
        desk.recording().reportTrackingMismatch(QStringLiteral("OTHER0002"));
        QTest::qWait(50);
        auto* screen = desk.screen();
        // Even at 900 px the page must stay in the wide layout.
        QVERIFY2(screen->isWideLayout(), "the cards sit side by side");
        const QRect visible = screen->rect();
        for (QWidget* widget : std::initializer_list<QWidget*>{screen->orderField(), screen->trackingField(),
                                                               desk.control().startStopButton(),
                                                               desk.control().returnedProductBox()}) {
            // Each widget's rectangle is mapped into screen coordinates and must lie wholly inside
            // the screen, with no scrolling needed.
            const QRect area(widget->mapTo(screen, QPoint()), widget->size());
            QVERIFY2(widget->isVisible() && visible.contains(area),
                     qPrintable(widget->objectName() + QStringLiteral(" at ") + QString::number(area.bottom()) +
                                QStringLiteral(" of ") + QString::number(visible.height())));
        }
        // Confirms that both extra lines really took space during the check.
        QVERIFY(!desk.control().failureText().isEmpty());
        QVERIFY(!desk.control().savedPathText().isEmpty());
    }

    // The clocks move once a second while the page is shown, and stop when it is not.
    void tickerRunsWhileShown() {
        Desk desk;
        auto* screen = desk.screen();
        const auto before = desk.preview().clockText();
        // The clock text must change within three seconds, which shows the ticker is running.
        QVERIFY(test::waitUntil([&] { return desk.preview().clockText() != before; }, 3s));
        QVERIFY(screen->isTickerRunning());
        // Hiding the window stops the ticker at once, and showing it starts it again; both are
        // checked with no wait.
        desk.window().hide();
        QVERIFY2(!screen->isTickerRunning(), "a page not shown does not tick");
        desk.window().show();
        QVERIFY(screen->isTickerRunning());
    }
};


// Creates the application object and runs every private slot above as a test, with data rows where
// a `_data` slot exists.
QTEST_MAIN(TestRecordScreen)
#include "tst_record_screen.moc"
