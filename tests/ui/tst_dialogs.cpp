#include "ui/widgets/dialogs.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/confirm_dialog.h"
#include "support/run_task.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

using namespace corvanta;

class TestDialogs final : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { setDialogAnswerer({}); }

    // The answerer sees the dialog already shown and window-modal; its answer is the result.
    void answererDecidesTheResult() {
        QWidget screen;
        screen.show();
        for (const int answer : {int(QDialog::Accepted), int(QDialog::Rejected), 7}) {
            auto* dialog = new QDialog(&screen);
            bool sawShown = false;
            setDialogAnswerer([&](QDialog& shown) {
                sawShown = shown.isVisible() && shown.isModal() && &shown == dialog;
                shown.done(answer);
            });
            const int result = test::runTask(openDialog(dialog));
            QCOMPARE(result, answer);
            QVERIFY(sawShown);
            QVERIFY(!dialog->isVisible());
            delete dialog;
        }
    }

    // A dialog over a dark screen is drawn dark: its light-theme text would vanish on a light window.
    void dialogTakesItsScreensTheme() {
        QWidget root;
        AppTheme::dark().applyTo(&root);
        auto* screen = new QWidget(&root);
        root.show();
        ConfirmDialog dialog(QStringLiteral("ลบ?"), QStringLiteral("ข้อความ"), QStringLiteral("ยกเลิก"),
                             QStringLiteral("ลบ"), screen);
        QImage drawn;
        setDialogAnswerer([&](QDialog& shown) {
            drawn = shown.grab().toImage();
            shown.accept();
        });
        test::runTask(openDialog(&dialog));
        const QColor corner = drawn.pixelColor(2, 2);
        QVERIFY2(corner.lightness() < 96, qPrintable(corner.name()));
    }

    // Closing from the event loop while the caller waits; the event loop keeps turning meanwhile.
    void eventLoopTurnsWhileADialogWaits() {
        QWidget screen;
        screen.show();
        QDialog dialog(&screen);
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] {
            if (++ticks == 5) dialog.accept();
        });
        ticker.start(10);
        QCOMPARE(test::runTask(openDialog(&dialog)), int(QDialog::Accepted));
        QVERIFY(ticks >= 5);
    }

    // A dialog destroyed under the caller (its screen closed) resumes it as rejected.
    void destroyedDialogCountsAsRejected() {
        auto* screen = new QWidget;
        screen->show();
        auto* dialog = new QDialog(screen);
        QTimer::singleShot(20, screen, [screen] { screen->deleteLater(); });
        QCOMPARE(test::runTask(openDialog(dialog)), int(QDialog::Rejected));
    }

    // The continuation runs outside the dialog's own signal, so it may delete the dialog at once.
    void callerMayDeleteTheDialogOnResume() {
        QWidget screen;
        screen.show();
        QPointer<QDialog> dialog = new QDialog(&screen);
        setDialogAnswerer([](QDialog& shown) { shown.accept(); });
        auto flow = [](QDialog* d) -> QCoro::Task<int> {
            const int result = co_await openDialog(d);
            delete d;
            co_return result;
        };
        QCOMPARE(test::runTask(flow(dialog.data())), int(QDialog::Accepted));
        QVERIFY(dialog.isNull());
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
