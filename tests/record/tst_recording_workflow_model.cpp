/*
 * Tests the record domain rules. Tracking number normalization trims the text, then keeps it only
 * if it is 6 to 40 characters long. RecordingState::copyWith overrides only the fields it is
 * given. Status and failure names and enum value counts are checked. resolveBarcodeRecordingAction
 * turns the active code, the scanned text and the status into start, stop, reject or ignore. The
 * optional and enum types are declared as metatypes so they can be used as QTest data columns.
 */
#include "features/record/domain/barcode_recording_action.h"
#include "features/record/domain/recording_state.h"
#include "features/record/domain/tracking_number_validator.h"

#include <QTest>

using namespace corvanta;

using OptionalText = std::optional<QString>;
Q_DECLARE_METATYPE(OptionalText)
Q_DECLARE_METATYPE(RecordingStatus)
Q_DECLARE_METATYPE(BarcodeRecordingAction)

class TestRecordingWorkflowModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void normalize_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<OptionalText>("expected");
        QTest::newRow("trimmed") << "  ABC123  " << OptionalText("ABC123");
        // Five and six characters sit on either side of the minimum, and forty and forty-one on
        // either side of the maximum.
        QTest::newRow("five characters") << "ABC12" << OptionalText();
        QTest::newRow("six characters") << "ABC123" << OptionalText("ABC123");
        QTest::newRow("forty characters") << QString(40, 'A') << OptionalText(QString(40, 'A'));
        QTest::newRow("forty-one characters") << QString(41, 'A') << OptionalText();
        // Two spaces, 40 letters and a tab make 43 raw characters, but only the trimmed 40 are
        // counted, so the text is accepted.
        QTest::newRow("length counted after trimming") << QString("  ") + QString(40, 'B') + "\t" << OptionalText(QString(40, 'B'));
        QTest::newRow("empty") << "" << OptionalText();
        QTest::newRow("blanks") << "      \t " << OptionalText();
        QTest::newRow("case and inner characters kept") << "th-12 34x" << OptionalText("th-12 34x");
    }
    void normalize() {
        QFETCH(QString, input);
        QFETCH(OptionalText, expected);
        QCOMPARE(trackingNumberValidator.normalize(input), expected);
        // Pins the limits so that they stay in step with the boundary rows above.
        QCOMPARE(trackingNumberValidator.minLength, 6);
        QCOMPARE(trackingNumberValidator.maxLength, 40);
    }

    void copyWith() {
        // A default state is ready, has no optional fields set and is not a returned product.
        const RecordingState initial;
        QCOMPARE(initial.status, RecordingStatus::ready);
        QVERIFY(!initial.trackingNumber && !initial.orderNumber && !initial.outputPath && !initial.failure);
        QVERIFY(!initial.isReturnedProduct);

        // The empty order number is stored as a present but empty value, which the check on
        // changed below confirms.
        const RecordingState failed = initial.copyWith({.status = RecordingStatus::error,
                                                        .trackingNumber = "TH123456",
                                                        .orderNumber = "",
                                                        .failure = RecordingFailure::encoderError});
        // Calling copyWith with no arguments yields an equal state that still keeps its failure.
        QCOMPARE(failed.copyWith(), failed);
        QCOMPARE(failed.copyWith().failure, RecordingFailure::encoderError);

        const auto cleared = failed.copyWith({.failure = RecordingFailure::fileWriteError, .clearFailure = true});
        QVERIFY2(!cleared.failure, "clearFailure wins over a given failure");
        QCOMPARE(cleared.trackingNumber, OptionalText("TH123456"));

        // Without clearFailure, a given failure replaces the existing one.
        const auto replaced = failed.copyWith({.failure = RecordingFailure::databaseError});
        QCOMPARE(replaced.failure, RecordingFailure::databaseError);

        // Fields not named in the update, such as orderNumber and failure, carry over unchanged.
        const auto changed = failed.copyWith({.status = RecordingStatus::completed,
                                              .isReturnedProduct = true,
                                              .outputPath = "/clips/a.mp4"});
        QCOMPARE(changed.status, RecordingStatus::completed);
        QVERIFY(changed.isReturnedProduct);
        QCOMPARE(changed.outputPath, OptionalText("/clips/a.mp4"));
        QCOMPARE(changed.orderNumber, OptionalText(""));
        QCOMPARE(changed.failure, RecordingFailure::encoderError);
    }

    // Each name is the enumerator's own identifier, and the counts must change whenever an
    // enumerator is added or removed.
    void namesShownToTheOperator() {
        QCOMPARE(nameText(RecordingStatus::recording), QStringLiteral("recording"));
        QCOMPARE(nameText(RecordingStatus::error), QStringLiteral("error"));
        QCOMPARE(nameText(RecordingFailure::trackingNumberMismatch), QStringLiteral("trackingNumberMismatch"));
        QCOMPARE(nameText(RecordingFailure::encoderError), QStringLiteral("encoderError"));
        QCOMPARE(nameText(RecordingFailure::saveWaiting), QStringLiteral("saveWaiting"));
        QCOMPARE(int(allValues<RecordingStatus>().size()), 7);
        QCOMPARE(int(allValues<RecordingFailure>().size()), 6);
    }

    void resolveAction_data() {
        QTest::addColumn<OptionalText>("active");
        QTest::addColumn<QString>("scanned");
        QTest::addColumn<RecordingStatus>("status");
        QTest::addColumn<BarcodeRecordingAction>("expected");
        const OptionalText th("TH123456");
        // The scan is trimmed and then compared exactly and case-sensitively with the active code,
        // so only an identical code stops the recording.
        QTest::newRow("same code with blanks stops") << th << " TH123456 " << RecordingStatus::recording << BarcodeRecordingAction::stop;
        QTest::newRow("case differs") << th << "th123456" << RecordingStatus::recording << BarcodeRecordingAction::rejectMismatch;
        QTest::newRow("other code") << th << "TH999999" << RecordingStatus::recording << BarcodeRecordingAction::rejectMismatch;
        // Blank or empty scans are ignored, whether recording or ready.
        QTest::newRow("empty while recording") << th << "" << RecordingStatus::recording << BarcodeRecordingAction::ignore;
        QTest::newRow("blanks while ready") << OptionalText() << "   " << RecordingStatus::ready << BarcodeRecordingAction::ignore;
        // While recording without an active number, a scan counts as a mismatch.
        QTest::newRow("recording without a number") << OptionalText() << "TH123456" << RecordingStatus::recording << BarcodeRecordingAction::rejectMismatch;
        // During starting, stopping and saving, every scan is ignored, even an unrelated one.
        QTest::newRow("starting") << th << "TH123456" << RecordingStatus::starting << BarcodeRecordingAction::ignore;
        QTest::newRow("stopping") << th << "X" << RecordingStatus::stopping << BarcodeRecordingAction::ignore;
        QTest::newRow("saving") << th << "TH123456" << RecordingStatus::saving << BarcodeRecordingAction::ignore;
        // ready, completed and error all start a new recording, whatever the previous code was.
        QTest::newRow("ready") << OptionalText() << "TH123456" << RecordingStatus::ready << BarcodeRecordingAction::start;
        QTest::newRow("completed, same code again") << th << "TH123456" << RecordingStatus::completed << BarcodeRecordingAction::start;
        QTest::newRow("error") << th << "ZZ1" << RecordingStatus::error << BarcodeRecordingAction::start;
        // Resolving an action does not check length, so a two-character code still starts a
        // recording.
        QTest::newRow("too short still starts") << OptionalText() << "AB" << RecordingStatus::ready << BarcodeRecordingAction::start;
    }
    void resolveAction() {
        QFETCH(OptionalText, active);
        QFETCH(QString, scanned);
        QFETCH(RecordingStatus, status);
        QFETCH(BarcodeRecordingAction, expected);
        QCOMPARE(resolveBarcodeRecordingAction(active, scanned, status), expected);
    }
};

QTEST_GUILESS_MAIN(TestRecordingWorkflowModel)
#include "tst_recording_workflow_model.moc"
