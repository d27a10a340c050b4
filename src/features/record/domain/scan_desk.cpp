#include "features/record/domain/scan_desk.h"

#include "core/async/clock.h"
#include "core/async/fire_and_forget.h"
#include "features/record/domain/barcode_recording_action.h"
#include "features/record/domain/recording_controller.h"
#include "features/record/domain/tracking_number_validator.h"

namespace corvanta {

namespace {

// Between a scan that starts or stops a clip and the state it leads to, nothing can be applied.
bool isInTransition(RecordingStatus status) {
    return status == RecordingStatus::starting || status == RecordingStatus::stopping ||
           status == RecordingStatus::saving;
}

// The code as the workflow compares it.
QString parcelCode(const ScanDesk::Scan& scan) {
    return trackingNumberValidator.normalize(scan.code).value_or(scan.code);
}

} // namespace

ScanDesk::ScanDesk(std::shared_ptr<RecordingController> recording, std::shared_ptr<Clock> clock, QObject* parent)
    : QObject(parent), m_recording(std::move(recording)), m_clock(std::move(clock)) {
    auto last = std::make_shared<RecordingState>(m_recording->state());
    connect(m_recording.get(), &ControllerBase::changed, this, [this, last] {
        const RecordingState now = m_recording->state();
        const RecordingState before = std::exchange(*last, now);
        observe(before, now);
        pump();
    });
}

bool ScanDesk::isBusy() const {
    const auto status = m_recording->state().status;
    return !m_held.empty() || status == RecordingStatus::recording || isInTransition(status);
}

void ScanDesk::submit(Scan scan) {
    scan.code = scan.code.trimmed();
    if (scan.code.isEmpty()) return;
    const QString code = parcelCode(scan);
    const bool stopsAParcel = projectedParcel() == std::optional<QString>(code);
    m_held.push_back(std::move(scan));
    pump();
    if (m_held.empty()) return;
    Q_EMIT heldChanged(heldCount());
    // A stop that waits behind a clip still starting or saving: the operator has finished this
    // parcel and goes on to the next one now, so its fields are cleared now, not when the stop is
    // applied (the next order number would by then have been typed into this parcel's field).
    if (stopsAParcel) {
        m_stopAnnounced = code;
        Q_EMIT parcelDone();
    }
}

std::optional<QString> ScanDesk::projectedParcel() const {
    const RecordingState& state = m_recording->state();
    std::optional<QString> parcel;
    if (state.status == RecordingStatus::recording || state.status == RecordingStatus::starting)
        parcel = state.trackingNumber;
    for (const Scan& held : m_held) {
        const QString code = parcelCode(held);
        if (!parcel) {
            parcel = code;
        } else if (*parcel == code) {
            parcel.reset();
        }
    }
    return parcel;
}

void ScanDesk::pump() {
    // Applying a scan publishes states synchronously, which lands here again.
    if (m_pumping) return;
    m_pumping = true;
    bool applied = false;
    while (!m_held.empty() && !isInTransition(m_recording->state().status)) {
        const Scan scan = std::move(m_held.front());
        m_held.pop_front();
        applied = true;
        apply(scan);
    }
    m_pumping = false;
    if (applied) Q_EMIT heldChanged(heldCount());
}

void ScanDesk::apply(const Scan& scan) {
    const RecordingState& state = m_recording->state();
    const QString code = parcelCode(scan);
    const auto action = resolveBarcodeRecordingAction(state.trackingNumber, code, state.status);

    if (m_autoStopped && action == BarcodeRecordingAction::start) {
        const bool withinGrace =
            m_autoStoppedAt.secsTo(m_clock->now()) <= std::chrono::seconds(automaticStopGrace).count();
        const bool sameParcel = *m_autoStopped == code;
        const QString parcel = *std::exchange(m_autoStopped, std::nullopt);
        if (withinGrace && sameParcel) {
            m_recording->showInfo(
                QStringLiteral("คลิปของพัสดุ %1 หยุดอัตโนมัติเมื่อครบเวลาสูงสุดและบันทึกไว้แล้ว "
                               "การสแกนนี้จึงไม่เริ่มคลิปใหม่ หากต้องการบันทึกพัสดุนี้อีกครั้ง ให้สแกนอีกครั้ง")
                    .arg(parcel));
            Q_EMIT parcelDone();
            return;
        }
    }

    switch (action) {
    case BarcodeRecordingAction::start:
        fireAndForget(m_recording->startRecording(scan.isReturnedProduct, scan.orderNumber, code));
        break;
    case BarcodeRecordingAction::stop:
        fireAndForget(m_recording->stopRecording());
        break;
    case BarcodeRecordingAction::rejectMismatch:
        m_recording->reportTrackingMismatch(code);
        break;
    case BarcodeRecordingAction::ignore:
        break;
    }
}

void ScanDesk::observe(const RecordingState& before, const RecordingState& after) {
    if (before.status == RecordingStatus::starting && after.status != RecordingStatus::recording)
        m_stopAnnounced.reset(); // the clip never started; its held stop scan starts one instead
    if (before.status != RecordingStatus::recording || after.status != RecordingStatus::stopping) return;
    if (after.stoppedAutomatically && before.trackingNumber) {
        m_autoStopped = before.trackingNumber;
        m_autoStoppedAt = m_clock->now();
    } else {
        m_autoStopped.reset();
    }
    if (m_stopAnnounced && m_stopAnnounced == before.trackingNumber) {
        m_stopAnnounced.reset();
        return;
    }
    Q_EMIT parcelDone();
}

} // namespace corvanta
