/*
 * Checks which sound cue a recording state change produces, and that cues are played only while a
 * setting allows them. A table of before and after states goes to cueFor, with -1 in the cue
 * column meaning no cue. A small controller subclass publishes states to a RecordingCues object,
 * whose player keeps every cue it is asked to play. Each tone's bytes are then written to a
 * temporary WAV file and probed for a duration between 0.1 and 1 second.
 */
#include "core/model/state_controller.h"
#include "features/record/presentation/recording_cues.h"
#include "support/media.h"

#include <QTemporaryDir>
#include <QTest>

using namespace corvanta;

// The metatype declaration lets RecordingState serve as a QTest data column read back with QFETCH.
Q_DECLARE_METATYPE(corvanta::RecordingState)

namespace {

using Status = RecordingStatus;
using Failure = RecordingFailure;

// An empty rejected string leaves rejectedCode at its default, so rows that do not involve a code
// compare like plain default states.
RecordingState stateOf(Status status, std::optional<Failure> failure = std::nullopt, QString rejected = {}) {
    RecordingState state;
    state.status = status;
    state.failure = failure;
    if (!rejected.isEmpty()) state.rejectedCode = rejected;
    return state;
}

// Opens up the protected publish so the test can push state changes that RecordingCues observes,
// starting from a default RecordingState.
class Workflow final : public StateController<RecordingState> {
public:
    Workflow() : StateController(RecordingState{}) {}
    void set(const RecordingState& next) { publish(next); }
};

// Records cues in the order they arrive instead of sounding them, so the test can compare the
// whole sequence.
class ListeningPlayer final : public CuePlayer {
public:
    void play(RecordingCue cue) override { heard.push_back(cue); }
    std::vector<RecordingCue> heard;
};

} // namespace

class TestRecordingCues : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cueForAChange_data() {
        QTest::addColumn<RecordingState>("before");
        QTest::addColumn<RecordingState>("after");
        QTest::addColumn<int>("cue"); // -1: none
        QTest::newRow("start asked") << stateOf(Status::ready) << stateOf(Status::starting) << -1;
        QTest::newRow("recording") << stateOf(Status::starting) << stateOf(Status::recording) << int(RecordingCue::started);
        QTest::newRow("stop") << stateOf(Status::recording) << stateOf(Status::stopping) << int(RecordingCue::stopped);
        QTest::newRow("saving") << stateOf(Status::stopping) << stateOf(Status::saving) << -1;
        QTest::newRow("saved") << stateOf(Status::saving) << stateOf(Status::completed) << int(RecordingCue::saved);
        QTest::newRow("camera failed") << stateOf(Status::starting) << stateOf(Status::error, Failure::encoderError)
                                       << int(RecordingCue::error);
        QTest::newRow("invalid code") << stateOf(Status::completed)
                                      << stateOf(Status::error, Failure::invalidTrackingNumber, "AB1")
                                      << int(RecordingCue::error);
        // A new rejection still cues an error even though the status is already error and only the
        // rejected code changed.
        QTest::newRow("the same invalid code again, error to error")
            << stateOf(Status::error, Failure::invalidTrackingNumber, "AB1")
            << stateOf(Status::error, Failure::invalidTrackingNumber, "AB2") << int(RecordingCue::error);
        // The failure arrives while the status stays recording, and it alone is enough to produce
        // the error cue.
        QTest::newRow("wrong code while recording")
            << stateOf(Status::recording) << stateOf(Status::recording, Failure::trackingNumberMismatch, "X1")
            << int(RecordingCue::error);
        QTest::newRow("a second wrong code")
            << stateOf(Status::recording, Failure::trackingNumberMismatch, "X1")
            << stateOf(Status::recording, Failure::trackingNumberMismatch, "X2") << int(RecordingCue::error);
        // Two states built identically give no cue.
        QTest::newRow("returned flag only") << stateOf(Status::ready) << stateOf(Status::ready) << -1;
    }
    void cueForAChange() {
        QFETCH(RecordingState, before);
        QFETCH(RecordingState, after);
        QFETCH(int, cue);
        const auto heard = cueFor(before, after);
        // An empty optional is mapped to -1 so it can be compared with the cue column.
        QCOMPARE(heard ? int(*heard) : -1, cue);
    }

    // Heard while the setting says so, in the order of the workflow's changes.
    void cuesFollowTheSetting() {
        Workflow workflow;
        auto player = std::make_shared<ListeningPlayer>();
        bool on = true;
        // The setting lambda captures on by reference, so it is read again at each change, and the
        // player is shared so the test can inspect what it heard.
        RecordingCues cues(workflow, [&] { return workflow.state(); }, [&] { return on; }, player);
        workflow.set(stateOf(Status::starting));
        workflow.set(stateOf(Status::recording));
        workflow.set(stateOf(Status::stopping));
        // Turning the setting off here mutes the saving and completed changes that follow.
        on = false;
        workflow.set(stateOf(Status::saving));
        workflow.set(stateOf(Status::completed));
        // ready to starting gives no cue, then starting to recording gives started and recording
        // to stopping gives stopped; the saved cue was muted.
        QCOMPARE(player->heard, (std::vector<RecordingCue>{RecordingCue::started, RecordingCue::stopped}));
    }

    // Each tone is a playable sound file.
    void tonesAreSoundFiles() {
        QTemporaryDir dir;
        for (const auto cue : {RecordingCue::started, RecordingCue::stopped, RecordingCue::saved, RecordingCue::error}) {
            // The file is named after the cue's integer value so that each tone gets its own file.
            const QString path = dir.filePath(QStringLiteral("%1.wav").arg(int(cue)));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(ToneCuePlayer::toneFile(cue));
            file.close();
            const double seconds = test::probeMedia(path).durationSeconds;
            // On failure, the message shows the measured duration.
            QVERIFY2(seconds > 0.1 && seconds < 1.0, qPrintable(QString::number(seconds)));
        }
    }
};

QTEST_GUILESS_MAIN(TestRecordingCues)
#include "tst_recording_cues.moc"
