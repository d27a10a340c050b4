/*
 * Widget tests for the camera settings page. `CameraPage` builds a TestContainer with the
 * simulated camera at low resolution, 15 fps and no sound, makes CameraSettingsTab during the
 * first discovery, and waits for that discovery. Teardown destroys the tab before shutting the
 * container down. Tests drive the controls through `choose`, mouse clicks and a dialog answerer,
 * then poll with `waitUntil` until the session state, preview face and stored settings agree. One
 * test runs the whole program through `test::Station` and the router. It checks that the camera
 * opens only on the camera tab and closes when the settings are left. The others cover layout,
 * cropping, reopening on change, refusal handling, length selection and folder picking.
 */
#include "app/frame/app_shell.h"
#include "app/router.h"
#include "app/app_root.h"
#include "core/errors/app_error.h"
#include "features/record/domain/camera_preview.h"
#include "features/record/domain/camera_service.h"
#include "features/record/presentation/camera_controls.h"
#include "features/record/presentation/camera_preview_faces.h"
#include "features/record/domain/camera_session_controller.h"
#include "features/record/presentation/camera_settings_tab.h"
#include "features/record/presentation/settings_camera_preview.h"
#include "features/record/presentation/video_frame_widget.h"
#include "app/wiring/record_providers.h"
#include "app/wiring/screen_services.h"
#include "features/settings/domain/settings_controller.h"
#include "features/settings/presentation/permission_tab.h"
#include "features/settings/presentation/settings_screen.h"
#include "app/wiring/settings_providers.h"
#include "support/run_task.h"
#include "support/station.h"
#include "support/test_container.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/settings_controls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QTest>

#include <cmath>

using namespace corvanta;
using namespace std::chrono_literals;

// Lets `std::exception_ptr` be a QTest data column for the friendlyCameraError rows.
Q_DECLARE_METATYPE(std::exception_ptr)

namespace {

using Face = SettingsCameraPreview::Face;

// The camera page on its own over a container with the simulated camera (small, quick pictures)
// and settings kept in memory.
struct CameraPage {
    // Per-test overrides applied on top of the low-resolution, 15 fps, silent starting settings.
    struct Setup {
        AppSettings::Changes settings;
        QString openFailure; // "id:code" pairs the simulated camera refuses to open with
        QString devices;     // the simulated cameras' names, "|" between them
        QSize size{1100, 760};
    };

    test::TempProfile profile;
    std::unique_ptr<test::TestContainer> rig;
    std::unique_ptr<CameraSettingsTab> tab;

    explicit CameraPage(Setup setup) {
        auto config = test::TestContainer::simulatedCamera();
        config.simulatedCameraOpenFailure = setup.openFailure;
        config.simulatedCameraDevices = setup.devices;
        auto initial = defaultAppSettings().copyWith(
            {.cameraResolution = CameraResolution::low, .cameraFps = 15, .recordAudio = false});
        rig = std::make_unique<test::TestContainer>(
            profile, test::TestContainer::Setup{.settings = initial.copyWith(setup.settings), .config = config});
        // The repository's stored copy gets the same starting values, so `stored()` comparisons
        // begin from them.
        rig->settingsRepository->stored = initial.copyWith(setup.settings);
        // The page is made while the first discovery runs, as the settings screen makes it.
        tab = std::make_unique<CameraSettingsTab>(cameraSettingsTabServices(services()));
        tab->resize(setup.size);
        // The constructor returns only after discovery, so tests start with a device list. The tab
        // is not shown yet, so the camera stays closed.
        QVERIFY(test::waitUntil([&] { return session().buildFinished().isFinished(); }));
    }
    ~CameraPage() {
        tab.reset();
        rig->shutdown();
    }

    [[nodiscard]] ServiceContainer& services() const { return *rig->container; }
    [[nodiscard]] CameraSessionController& session() const { return services().read(cameraSessionControllerProvider); }
    [[nodiscard]] CameraService& camera() const { return services().read(cameraServiceProvider); }
    [[nodiscard]] const AppSettings& settings() const { return services().read(settingsControllerProvider).state(); }
    [[nodiscard]] const AppSettings& stored() const { return rig->settingsRepository->stored; }
    [[nodiscard]] CameraControls& controls() const { return *tab->controls(); }
    [[nodiscard]] SettingsCameraPreview& preview() const { return *tab->preview(); }

    // Shows the tab, which opens the camera, and waits until the preview face is live and at least
    // one frame was drawn. Returns false on timeout.
    bool showLive() {
        tab->show();
        return test::waitUntil([&] {
            return preview().face() == Face::live && preview().cropped()->videoWidget()->framesShown() > 0;
        });
    }
};

// What a user's choice in a drop-down does: the box shows it and reports it as activated.
void choose(QComboBox* box, const QString& label) {
    const int index = box->findText(label);
    QVERIFY2(index >= 0, qPrintable(QStringLiteral("no choice ") + label));
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
}

QStringList textsOf(const QList<QPushButton*>& buttons) {
    QStringList texts;
    for (const auto* button : buttons) texts << button->text();
    return texts;
}

QStringList textsOf(const QList<QAbstractButton*>& buttons) {
    QStringList texts;
    for (const auto* button : buttons) texts << button->text();
    return texts;
}

// Width/height ratios of integer rects are off by rounding, and 0.02 absorbs that: for example,
// 640×361 gives 1.773 against 16/9 ≈ 1.778.
bool nearly(double a, double b) { return std::abs(a - b) < 0.02; }

// A zero-height rect yields 0, so a collapsed widget fails the ratio checks instead of dividing by
// zero.
double shape(const QRect& rect) { return rect.height() > 0 ? double(rect.width()) / rect.height() : 0.0; }

// The full text shown for an access refusal, shared by the refusal test and the
// friendlyCameraError table.
const QString accessDeniedText = QStringLiteral(
    "ระบบไม่อนุญาตให้เปิดกล้อง\nโปรดเปิดสิทธิ์ Camera และ Microphone แล้วปิดโปรแกรมอื่นที่กำลังใช้กล้อง");

} // namespace

class TestCameraSettingsTab : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QStandardPaths test mode points standard locations at test folders, so folder choices do not
    // touch the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Clears each test's dialog answerer afterwards so it cannot answer the next test's dialogs.
    void cleanup() { setDialogAnswerer({}); }

    // The whole program: choosing the camera tab opens the camera after the page is drawn, and
    // leaving the settings closes it again.
    void theCameraTabOpensTheCameraAndLeavingTheSettingsClosesIt() {
        test::Station station({.signInWith = allAppPermissions});
        auto& session = station.container().read(cameraSessionControllerProvider);
        // The settings route is taken only after the first discovery, so the session state has a
        // value to read.
        QVERIFY(test::waitUntil([&] { return session.buildFinished().isFinished(); }));
        station.app().router().go(QStringLiteral("/settings"));
        QApplication::processEvents();
        auto* screen = station.app().screen<SettingsScreen>();
        QVERIFY(screen);
        auto* tab = screen->tabContent(1)->findChild<CameraSettingsTab*>();
        QVERIFY2(tab, "the settings screen shows the record feature's camera page as its second tab");
        // A short wait gives any wrongly started open a chance to show before asserting the camera
        // is still closed.
        QTest::qWait(100);
        QVERIFY2(!session.state().value()->isActive, "another tab than the camera's leaves the camera closed");

        // Switching to the camera tab starts the open. The preview turns live before any frame
        // arrives, so the two are awaited separately.
        screen->tabBar()->setCurrentIndex(1);
        QVERIFY(test::waitUntil([&] { return tab->preview()->face() == Face::live; }));
        QVERIFY(session.state().value()->isActive);
        QVERIFY(test::waitUntil([&] { return tab->preview()->cropped()->videoWidget()->framesShown() > 0; }));

        // As the frame's navigation items leave it.
        test::runTask(station.app().shell()->goTo(QStringLiteral("/")));
        // The close is asynchronous, so the inactive state and the dropped service controller are
        // polled together.
        QVERIFY(test::waitUntil([&] {
            return !session.state().value()->isActive &&
                   station.container().read(cameraServiceProvider).controller() == nullptr;
        }));
    }

    // The page as the operator finds it: every control in its place, showing the settings.
    void thePageShowsTheSettingsAndTheLivePictureCroppedToTheChosenRatio() {
        CameraPage page({.settings = {.previewAspectRatio = PreviewAspectRatio::landscape16x9}});
        auto& controls = page.controls();
        // Shown at the default 1100-pixel width, the page opens the camera and lays out the
        // controls side by side.
        QVERIFY(page.showLive());
        QVERIFY(page.tab->isSideBySide());
        QCOMPARE(page.preview().pillText(), QStringLiteral("ตัวอย่างกล้อง  16:9"));
        QCOMPARE(controls.deviceBox()->currentText(), QStringLiteral("Simulated Camera"));
        // Resolution entries are checked by index, entry 3 and the last entry 5, while the current
        // text reflects the low setting.
        QCOMPARE(controls.resolutionBox()->itemText(3), QStringLiteral("1920×1080  •  Full HD"));
        QCOMPARE(controls.resolutionBox()->itemText(5), QStringLiteral("สูงสุด  •  ตามที่กล้องรองรับ"));
        QCOMPARE(controls.resolutionBox()->currentText(), QStringLiteral("320×240  •  ประหยัดพื้นที่"));
        QCOMPARE(textsOf(controls.ratioChips()), QStringList({"ตามกล้อง", "1:1", "16:9", "9:16", "4:3", "3:4", "9:6", "6:9"}));
        // Chip 2 is 16:9, matching the stored landscape16x9 ratio.
        QVERIFY(controls.ratioChips()[2]->isChecked());
        QCOMPARE(textsOf(controls.fpsButtons()), QStringList({"24 FPS", "30 FPS", "60 FPS"}));
        for (const auto* button : controls.fpsButtons())
            QVERIFY2(!button->isChecked(), "a stored rate of 15 is none of the three");
        // Seven overlay boxes: box 4 has an explanatory line while box 1 has none.
        QCOMPARE(controls.overlayBoxes().size(), 7);
        QCOMPARE(controls.overlayBoxes()[4]->text(), QStringLiteral("แสดง Tracking ในวิดีโอ"));
        QCOMPARE(controls.overlayLine(4), QStringLiteral("ฝังหมายเลขพัสดุลงในไฟล์วิดีโอจริง"));
        QVERIFY(controls.overlayLine(1).isEmpty());

        // 16:9 frame over a 4:3 picture: the picture is as wide as the frame and cut at top and bottom.
        auto* cropped = page.preview().cropped();
        const QRect frame = cropped->frameRect();
        const QRect picture = cropped->pictureRect();
        QVERIFY(nearly(shape(frame), 16.0 / 9.0));
        QVERIFY(nearly(shape(picture), 4.0 / 3.0));
        // Cover fit: the 4:3 picture fills the 16:9 frame's width, so its height overflows and it
        // is centred vertically to within a pixel.
        QCOMPARE(picture.width(), frame.width());
        QVERIFY(picture.height() > frame.height());
        QVERIFY(std::abs(picture.center().y() - frame.center().y()) <= 1);

        // Ratio chips save at once; the camera's own ratio shows the whole picture.
        QTest::mouseClick(controls.ratioChips()[0], Qt::LeftButton);
        // The in-memory settings change at once, but the stored copy is written later, so it is
        // polled.
        QCOMPARE(page.settings().previewAspectRatio, PreviewAspectRatio::source);
        QVERIFY(test::waitUntil([&] { return page.stored().previewAspectRatio == PreviewAspectRatio::source; }));
        QCOMPARE(page.preview().pillText(), QStringLiteral("ตัวอย่างกล้อง  ตามกล้อง"));
        QVERIFY(nearly(shape(cropped->frameRect()), 4.0 / 3.0));
        QCOMPARE(cropped->pictureRect(), cropped->frameRect());
        // Chip 3 (9:16) is narrower than the picture, so now the heights match and the width
        // overflows.
        QTest::mouseClick(controls.ratioChips()[3], Qt::LeftButton);
        QVERIFY(nearly(shape(cropped->frameRect()), 9.0 / 16.0));
        QCOMPARE(cropped->pictureRect().height(), cropped->frameRect().height());
        QVERIFY(cropped->pictureRect().width() > cropped->frameRect().width());

        // An overlay box saves its one setting and nothing else.
        const auto before = page.stored();
        // Clicks 8 pixels from the left edge at half height rather than at the default centre
        // point.
        QTest::mouseClick(controls.overlayBoxes()[1], Qt::LeftButton, {}, QPoint(8, controls.overlayBoxes()[1]->height() / 2));
        QVERIFY(test::waitUntil([&] { return page.stored().showShopNameOverlay; }));
        QVERIFY2(page.stored() == before.copyWith({.showShopNameOverlay = true}), "one setting changed");

        // Narrower than 980: one column.
        page.tab->resize(900, 760);
        QApplication::processEvents();
        QVERIFY(!page.tab->isSideBySide());
    }

    void changingTheResolutionWhilePreviewingReopensTheCamera() {
        CameraPage page({});
        QVERIFY(page.showLive());
        // Low resolution opens the simulated camera at 320×240.
        QCOMPARE(page.camera().controller()->previewSize(), QSize(320, 240));
        // What the page shows each time the session changes.
        QList<Face> faces;
        bool lockedWhileLoading = true;
        // Records the preview face on every session change. While loading, it checks that only the
        // camera's own controls (resolution, device, fps, sound) are disabled, and that ratio,
        // overlay and minutes stay enabled.
        QObject::connect(&page.session(), &ControllerBase::changed, page.tab.get(), [&] {
            faces << page.preview().face();
            if (page.session().state().isLoading()) {
                auto& controls = page.controls();
                lockedWhileLoading = lockedWhileLoading && !controls.resolutionBox()->isEnabled() &&
                                     !controls.deviceBox()->isEnabled() && !controls.fpsButtons()[0]->isEnabled() &&
                                     !controls.soundRow()->toggle()->isEnabled() &&
                                     controls.ratioChips()[0]->isEnabled() && controls.overlayBoxes()[0]->isEnabled() &&
                                     controls.minutesBox()->isEnabled();
            }
        });

        // Choosing SD stores CameraResolution::medium and reopens the open camera at 640×480.
        choose(page.controls().resolutionBox(), QStringLiteral("640×480  •  SD"));
        QCOMPARE(page.settings().cameraResolution, CameraResolution::medium);
        // The controller may be absent during the reopen, so it is null-checked before its size is
        // compared.
        QVERIFY(test::waitUntil([&] {
            auto* preview = page.camera().controller();
            return page.preview().face() == Face::live && preview && preview->previewSize() == QSize(640, 480);
        }));
        QCOMPARE(page.stored().cameraResolution, CameraResolution::medium);
        QVERIFY2(faces.contains(Face::loading), "the preview shows the progress indicator while the camera reopens");
        QVERIFY2(lockedWhileLoading, "the camera's own controls wait while it opens; the others stay usable");
        QVERIFY(page.controls().resolutionBox()->isEnabled());

        // The frame rate and the sound reopen it too.
        faces.clear();
        // Button 0 is 24 FPS; clicking it saves 24 and reopens the camera through loading as well.
        QTest::mouseClick(page.controls().fpsButtons()[0], Qt::LeftButton);
        QVERIFY(test::waitUntil([&] { return page.stored().cameraFps == 24 && page.preview().face() == Face::live; }));
        QVERIFY(faces.contains(Face::loading));
        QVERIFY(page.controls().fpsButtons()[0]->isChecked());
    }

    void choosingAnotherCameraWhilePreviewingSwitchesToIt() {
        CameraPage page({.devices = QStringLiteral("Desk Camera|Overhead Camera")});
        QVERIFY(page.showLive());
        auto* box = page.controls().deviceBox();
        QCOMPARE(box->count(), 2);
        QCOMPARE(box->itemText(1), QStringLiteral("Overhead Camera"));
        QCOMPARE(box->currentIndex(), 0);
        // Kept to prove that the switch produced a different controller.
        auto* first = page.camera().controller();
        choose(box, QStringLiteral("Overhead Camera"));
        QVERIFY(test::waitUntil([&] {
            const auto& state = page.session().state();
            // Waits until loading is over with device "1" selected, open and live.
            return !state.isLoading() && state.value()->selectedDeviceId == QStringLiteral("1") &&
                   state.value()->isActive && page.preview().face() == Face::live;
        }));
        QCOMPARE(page.stored().cameraDeviceId, QStringLiteral("1"));
        QVERIFY2(page.camera().controller() != first, "the other camera was opened in place of the first");
        QCOMPARE(box->currentIndex(), 1);
    }

    void changingTheResolutionWhileClosedOnlySaves() {
        CameraPage page({});
        // Never shown: the camera stays closed.
        choose(page.controls().resolutionBox(), QStringLiteral("1280×720  •  HD"));
        // HD is stored as CameraResolution::high.
        QVERIFY(test::waitUntil([&] { return page.stored().cameraResolution == CameraResolution::high; }));
        // A 300 ms wait leaves time for any unwanted reopen before checking that nothing was
        // opened.
        QTest::qWait(300);
        QVERIFY(!page.session().state().value()->isActive);
        QVERIFY2(page.camera().controller() == nullptr, "no camera object was made");
        QVERIFY(!page.session().state().isLoading());
    }

    void anAccessRefusalOffersTheWaysOutAndTryingWithoutSoundRetries() {
        // Device 0 refuses with CameraAccessDenied. Sound is on, so the way out of trying without
        // sound applies.
        CameraPage page({.settings = {.recordAudio = true}, .openFailure = QStringLiteral("0:CameraAccessDenied")});
        page.tab->show();
        QVERIFY(test::waitUntil([&] { return page.preview().face() == Face::error; }));
        auto* message = page.preview().message();
        QCOMPARE(message->message(), accessDeniedText);
        // The refusal offers four buttons in this order, all of them visible.
        QCOMPARE(textsOf(message->buttons()),
                 QStringList({"เปิดสิทธิ์กล้อง", "เปิดสิทธิ์ไมโครโฟน", "ลองแบบไม่บันทึกเสียง", "ลองอีกครั้ง"}));
        for (auto* button : message->buttons()) QVERIFY(button->isVisible());
        QVERIFY(page.controls().soundRow()->toggle()->isChecked());

        // Sound goes off first; the new attempt (a fresh discovery, then opening) comes after.
        std::optional<bool> soundWhenRetried;
        // Captures the sound setting at the first loading change, proving it was already off when
        // the retry began.
        QObject::connect(&page.session(), &ControllerBase::changed, page.tab.get(), [&] {
            if (page.session().state().isLoading() && !soundWhenRetried) soundWhenRetried = page.settings().recordAudio;
        });
        QTest::mouseClick(message->withoutSoundButton(), Qt::LeftButton);
        // The simulated camera still refuses, so the retry ends on the error face again.
        QVERIFY(test::waitUntil([&] { return soundWhenRetried.has_value() && page.preview().face() == Face::error; }));
        QCOMPARE(soundWhenRetried, std::optional<bool>(false));
        QVERIFY(!page.stored().recordAudio);
        QVERIFY(!page.controls().soundRow()->toggle()->isChecked());
        QCOMPARE(page.controls().soundRow()->subtitle(), QStringLiteral("วิดีโอจะไม่มีเสียง"));
        QCOMPARE(message->message(), accessDeniedText);
    }

    void friendlyCameraError_data() {
        // Each row pairs an exception with the text the page shows. The two known codes get their
        // own texts. Any other error, camera or not, gets a generic first line followed by its
        // description on a second line.
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("text");
        QTest::newRow("access denied") << std::make_exception_ptr(CameraError("CameraAccessDenied", "denied"))
                                       << accessDeniedText;
        QTest::newRow("not found") << std::make_exception_ptr(CameraError("CameraNotFound", "No camera was found."))
                                   << QStringLiteral("ไม่พบกล้อง กรุณาเชื่อมต่อกล้อง USB แล้วลองอีกครั้ง");
        QTest::newRow("other camera error") << std::make_exception_ptr(CameraError("CameraBusy", "in use"))
                                            << QStringLiteral("เปิดกล้องไม่สำเร็จ\nin use");
        QTest::newRow("not a camera error") << std::make_exception_ptr(StateError("Camera device is no longer available."))
                                            << QStringLiteral("เปิดกล้องไม่สำเร็จ\nCamera device is no longer available.");
    }
    void friendlyCameraError() {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, text);
        QCOMPARE(corvanta::friendlyCameraError(error), text);
    }

    void theMaximumLengthIsChosenInMinutesAndSeconds() {
        CameraPage page({.settings = {.maximumRecordingSeconds = 150}});
        auto& controls = page.controls();
        // 121 minute entries (0 to 120) and 60 second entries (0 to 59), so 150 s shows as 2
        // minutes and 30 seconds.
        QCOMPARE(controls.minutesBox()->count(), 121);
        QCOMPARE(controls.secondsBox()->count(), 60);
        QCOMPARE(controls.minutesBox()->currentText(), QStringLiteral("2 นาที"));
        QCOMPARE(controls.secondsBox()->currentText(), QStringLiteral("30 วินาที"));
        QCOMPARE(controls.lengthLine(), QStringLiteral("หยุดและบันทึกอัตโนมัติเมื่อครบเวลา"));

        // Length is minutes×60 plus seconds. Choosing 5 minutes with the kept 30 s gives 330, then
        // 0 s gives 300, then 0 minutes gives 0, which shows as no limit.
        choose(controls.minutesBox(), QStringLiteral("5 นาที"));
        QVERIFY(test::waitUntil([&] { return page.stored().maximumRecordingSeconds == 330; }));
        choose(controls.secondsBox(), QStringLiteral("0 วินาที"));
        QVERIFY(test::waitUntil([&] { return page.stored().maximumRecordingSeconds == 300; }));
        choose(controls.minutesBox(), QStringLiteral("0 นาที"));
        QVERIFY(test::waitUntil([&] { return page.stored().maximumRecordingSeconds == 0; }));
        QCOMPARE(controls.lengthLine(), QStringLiteral("ไม่จำกัดเวลา"));
    }

    void theStorageFolderIsPickedAndTheDefaultRestored() {
        CameraPage page({});
        auto& controls = page.controls();
        page.tab->show();
        // With an empty storage folder, the default under the profile's documents folder is shown
        // and only the picker is offered.
        QVERIFY(controls.chooseFolderButton()->isVisible());
        QVERIFY2(!controls.defaultFolderButton()->isVisible(), "with the default folder only the picker is offered");
        const QString libraryDefault = QDir(page.profile.folders().documents).filePath(QStringLiteral("Velmora"));
        QCOMPARE(controls.folderLabel()->text(), QStringLiteral("ค่าเริ่มต้น: ") + CameraSettingsTab::shownFolder(libraryDefault));

        // Cancelling the picker changes nothing.
        setDialogAnswerer([](QDialog& dialog) { dialog.reject(); });
        QTest::mouseClick(controls.chooseFolderButton(), Qt::LeftButton);
        QTest::qWait(100);
        QVERIFY(page.stored().storageFolder.isEmpty());

        const QString chosen = page.profile.folders().documents + QStringLiteral("/Clips");
        QVERIFY(QDir().mkpath(chosen));
        bool offeredFolders = false;
        setDialogAnswerer([&](QDialog& dialog) {
            auto* picker = qobject_cast<QFileDialog*>(&dialog);
            QVERIFY(picker);
            // Records whether the picker was opened in folder mode, then points it at the prepared
            // folder and accepts.
            offeredFolders = picker->fileMode() == QFileDialog::Directory;
            picker->setDirectory(chosen);
            dialog.accept(); // the file dialog checks the folder it was given
        });
        QTest::mouseClick(controls.chooseFolderButton(), Qt::LeftButton);
        QVERIFY(test::waitUntil([&] { return !page.stored().storageFolder.isEmpty(); }));
        QVERIFY(offeredFolders);
        // Both paths are cleaned before comparing, so separator or trailing-slash differences from
        // the dialog do not matter.
        QCOMPARE(QDir::cleanPath(page.stored().storageFolder), QDir::cleanPath(chosen));
        // A chosen folder is shown as stored, without the default prefix.
        QCOMPARE(controls.folderLabel()->text(), page.stored().storageFolder);
        QVERIFY(controls.defaultFolderButton()->isVisible());

        // The restore button empties storageFolder, returning to the default, and then hides
        // itself.
        QTest::mouseClick(controls.defaultFolderButton(), Qt::LeftButton);
        QVERIFY(test::waitUntil([&] { return page.stored().storageFolder.isEmpty(); }));
        QVERIFY(!controls.defaultFolderButton()->isVisible());
    }

    void theDefaultFolderIsWrittenFromTheHomeFolder() {
        // `shownFolder` writes paths under the home folder relative to it and leaves other paths
        // whole, in native separators.
        const QString home = QDir::homePath();
        QCOMPARE(CameraSettingsTab::shownFolder(home + QStringLiteral("/Documents/Velmora")),
                 QDir::toNativeSeparators(QStringLiteral("Documents/Velmora")));
        QCOMPARE(CameraSettingsTab::shownFolder(QStringLiteral("/srv/clips/Velmora")),
                 QDir::toNativeSeparators(QStringLiteral("/srv/clips/Velmora")));
        // A folder that only begins with the home folder's name is not inside it.
        QCOMPARE(CameraSettingsTab::shownFolder(home + QStringLiteral("2/Velmora")),
                 QDir::toNativeSeparators(home + QStringLiteral("2/Velmora")));
    }
};

QTEST_MAIN(TestCameraSettingsTab)
#include "tst_camera_settings_tab.moc"
