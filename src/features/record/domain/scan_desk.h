#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>

namespace corvanta {

class Clock;
class RecordingController;
struct RecordingState;

// Every scan the station receives goes through here, in the order it arrived, whatever page the
// operator is on. A scan the workflow cannot take yet (a clip is starting, stopping or saving) is
// held and applied as soon as it can: at scanner speed no scan is dropped or applied out of turn.
//
// After the time limit stopped a clip, the operator's own stop scan of that parcel still comes;
// it is answered with a message, not taken for the start of a second clip of the same parcel.
class ScanDesk final : public QObject {
    Q_OBJECT
public:
    struct Scan {
        QString code;
        QString orderNumber;       // what the order field held when the code was scanned
        bool isReturnedProduct = false;
    };

    // How long after an automatic stop a scan of the same parcel is taken for its stop scan.
    static constexpr std::chrono::seconds automaticStopGrace{120};

    ScanDesk(std::shared_ptr<RecordingController> recording, std::shared_ptr<Clock> clock, QObject* parent = nullptr);

    void submit(Scan scan);
    // Scans waiting for the workflow.
    [[nodiscard]] int heldCount() const { return int(m_held.size()); }
    // True while a clip is being made or saved, or scans wait: scanner input belongs to the desk.
    [[nodiscard]] bool isBusy() const;

Q_SIGNALS:
    // This parcel is done with: its clip stopped (scanned, pressed or at the time limit), or its
    // stop scan came after the time limit's stop. The next parcel starts from empty fields.
    void parcelDone();
    void heldChanged(int count);

private:
    void pump();
    void apply(const Scan& scan);
    // The parcel that will be recording once every held scan is applied, if any.
    [[nodiscard]] std::optional<QString> projectedParcel() const;
    void observe(const RecordingState& before, const RecordingState& after);

    std::shared_ptr<RecordingController> m_recording;
    std::shared_ptr<Clock> m_clock;
    std::deque<Scan> m_held;
    bool m_pumping = false;
    // The parcel the time limit stopped, and when; its next scan within the grace is not a start.
    std::optional<QString> m_autoStopped;
    QDateTime m_autoStoppedAt;
    // A stop scan that had to wait: the operator was told the parcel was done when it was scanned,
    // so its actual stop is not announced again (that would clear the next parcel's fields).
    std::optional<QString> m_stopAnnounced;
};

} // namespace corvanta
