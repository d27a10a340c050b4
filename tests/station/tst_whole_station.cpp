#include "app/app_root.h"
#include "app/startup/evidence_command.h"
#include "app/wiring/library_providers.h"
#include "app/wiring/record_providers.h"
#include "app/wiring/settings_providers.h"
#include "features/auth/presentation/login_screen.h"
#include "features/library/domain/recording_repository.h"
#include "features/record/domain/recording_controller.h"
#include "features/record/presentation/record_screen.h"
#include "features/settings/domain/settings_controller.h"
#include "support/media.h"
#include "support/run_task.h"
#include "support/station.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

using namespace corvanta;
using namespace std::chrono_literals;

// The program as a desk runs it, on every system the station ships for: started on an empty
// profile, signed in through the sign-in screen, one parcel scanned in and out by scanner keys,
// and the clip checked the way a dispute would check it.
class TestWholeStation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void aParcelFromSignInToTheLibrary() {
        test::Station station({.prepare = [](ServiceContainer& c) {
            auto& settings = c.read(settingsControllerProvider);
            test::runTask(settings.setCameraSettings({.cameraResolution = CameraResolution::low, .cameraFps = 15}));
        }});
        auto* login = station.app().screen<LoginScreen>();
        QVERIFY2(login, "the program starts at the sign-in screen");
        QTest::keyClicks(login->usernameField(), QStringLiteral("admin"));
        QTest::keyClicks(login->passwordField(), QString::fromLatin1(test::Station::adminPassword));
        QTest::mouseClick(login->signInButton(), Qt::LeftButton);
        QVERIFY2(test::waitUntil([&] { return station.app().screen<RecordScreen>() != nullptr; }, 30s),
                 "signing in opens the record page");

        auto& recording = station.container().read(recordingControllerProvider);
        auto* screen = station.app().screen<RecordScreen>();
        const auto scan = [&](const QString& code) {
            screen->trackingField()->setFocus();
            QTest::keyClicks(screen->trackingField(), code);
            QTest::keyClick(screen->trackingField(), Qt::Key_Return);
        };
        const QString code = QStringLiteral("TH7700000001");
        scan(code);
        QVERIFY2(test::waitUntil([&] { return recording.state().status == RecordingStatus::recording; }, 60s),
                 "the first scan starts the recording");
        QTest::qWait(2500);
        QElapsedTimer stopToCompleted;
        stopToCompleted.start();
        scan(code);
        QVERIFY2(test::waitUntil([&] { return recording.state().status == RecordingStatus::completed; }, 120s),
                 "the second scan saves the clip");
        // A figure for the notes, not a limit: how long the operator waits after the stop scan.
        qInfo("stop_to_completed_ms %lld", stopToCompleted.elapsed());

        const auto rows = test::runTask(station.container().read(recordingRepositoryProvider).getRecent(5));
        QCOMPARE(rows.size(), std::size_t(1));
        const Recording& row = rows.front();
        QCOMPARE(row.trackingNumber, code);
        QVERIFY2(QFileInfo(row.localPath).isFile(), qPrintable(row.localPath));
        QVERIFY(!row.sha256.isEmpty());

        // The clip decodes, runs about as long as it was filmed, and carries its band: the simulated
        // picture has nothing brighter than mid-grey, the band's lettering is near white.
        QVERIFY(test::decodesCleanly(row.localPath));
        const auto probe = test::probeMedia(row.localPath);
        QVERIFY2(probe.durationSeconds > 1.5, qPrintable(QString::number(probe.durationSeconds)));
        const QByteArray band = test::greyBand(row.localPath, 40, 1.0);
        QVERIFY(!band.isEmpty());
        const auto lettering = std::count_if(band.begin(), band.end(), [](char c) { return quint8(c) >= 200; });
        QVERIFY2(lettering > 50, qPrintable(QStringLiteral("%1 near-white pixels in the band").arg(lettering)));

        // Digest, metadata file and row agree: what `corvanta --verify` reports.
        QStringList lines;
        const int exitCode = test::runTask(
            runEvidenceCommand({QFileInfo(row.localPath).absolutePath()}, station.profile().folders(),
                               [&](const QString& line) { lines << line; }),
            60s);
        QVERIFY2(lines.contains(QStringLiteral("intact\t") + row.localPath), qPrintable(lines.join(u'\n')));
        QCOMPARE(exitCode, 0);
    }
};

QTEST_MAIN(TestWholeStation)
#include "tst_whole_station.moc"
