/*
 * Builds the operator's Thai text from a RecordingState. One function turns the state's failure
 * into a sentence. The other two decide whether a clip line belongs to the parcel now on the page,
 * going by the recording status. Each reads only the fields it needs and returns an empty string
 * when it has nothing to show, so a caller can hide the line whenever the result is empty.
 */
#include "features/record/presentation/recording_messages.h"

#include "features/record/domain/recording_state.h"
#include "features/record/domain/tracking_number_validator.h"

namespace corvanta {

QString recordingFailureMessage(const RecordingState& state) {
    if (!state.failure) return {};
    // Absent codes become empty strings, so each branch tests isEmpty instead of the optional. A
    // branch that always inserts the tracking number leaves a blank gap when none is set.
    const QString tracking = state.trackingNumber.value_or(QString());
    const QString rejected = state.rejectedCode.value_or(QString());
    QString sentence;
    switch (*state.failure) {
    case RecordingFailure::invalidTrackingNumber:
        // The length range is read from the validator itself, so the sentence states the same
        // limits the validator enforces. With a rejected "AB" and limits of, say, 8 and 30, the
        // first part carries "AB" and the second part's %1 and %2 become 8 and 30.
        sentence = (rejected.isEmpty() ? QStringLiteral("เลขพัสดุที่สแกนใช้ไม่ได้")
                                       : QStringLiteral("เลขพัสดุ %1 ใช้ไม่ได้").arg(rejected)) +
                   QStringLiteral(" ต้องยาว %1–%2 ตัวอักษร ยังไม่ได้เริ่มบันทึก กรุณาสแกนป้ายพัสดุอีกครั้ง")
                       .arg(trackingNumberValidator.minLength)
                       .arg(trackingNumberValidator.maxLength);
        break;
    case RecordingFailure::trackingNumberMismatch:
        sentence = (rejected.isEmpty() ? QStringLiteral("สแกนได้เลขอื่น")
                                       : QStringLiteral("สแกนได้ %1").arg(rejected)) +
                   QStringLiteral(" แต่กำลังบันทึกพัสดุ %1 อยู่ การบันทึกยังดำเนินต่อ สแกน %1 อีกครั้งเพื่อหยุด").arg(tracking);
        break;
    case RecordingFailure::encoderError:
        // Whether outputPath is set picks the sentence. With a path the clip had begun, and a
        // partial video is reported. Without one, opening the camera or starting the recording is
        // reported as having failed.
        sentence = state.outputPath
                       ? QStringLiteral("การบันทึกพัสดุ %1 หยุดกลางคันเพราะกล้องหรือตัวเข้ารหัสขัดข้อง "
                                        "วิดีโอที่ได้ถูกเก็บไว้แต่ไม่ครบ กรุณาตรวจกล้องแล้วสแกนเพื่อบันทึกพัสดุนี้ใหม่")
                             .arg(tracking)
                       : QStringLiteral("เปิดกล้องหรือเริ่มบันทึกพัสดุ %1 ไม่สำเร็จ "
                                        "กรุณาตรวจสายกล้องหรือกด \"ลองอีกครั้ง\" แล้วสแกนเลขพัสดุใหม่")
                             .arg(tracking);
        break;
    case RecordingFailure::fileWriteError:
        sentence = QStringLiteral("บันทึกไฟล์วิดีโอของพัสดุ %1 ไม่สำเร็จ "
                                  "กรุณาตรวจพื้นที่ดิสก์และโฟลเดอร์บันทึกในหน้าตั้งค่า แล้วสแกนพัสดุนี้ใหม่")
                       .arg(tracking);
        break;
    case RecordingFailure::saveWaiting:
        sentence = QStringLiteral("ยังย้ายวิดีโอของพัสดุ %1 เข้าโฟลเดอร์บันทึกไม่ได้ (ดิสก์เต็มหรือไม่พบโฟลเดอร์) "
                                  "วิดีโอเก็บไว้ในเครื่องแล้ว จะบันทึกให้เองเมื่อโฟลเดอร์พร้อม ไม่ต้องสแกนใหม่")
                       .arg(tracking);
        break;
    case RecordingFailure::databaseError:
        // This is the only case that inserts no code at all.
        sentence = QStringLiteral("วิดีโอถูกบันทึกแล้วแต่ลงทะเบียนในรายการไม่สำเร็จ ไฟล์อยู่ที่ตำแหน่งด้านล่าง "
                                  "ไม่ต้องบันทึกซ้ำ กรุณาแจ้งผู้ดูแลระบบ");
        break;
    }
    // Every case's sentence is wrapped in the same prefix and followed by nameText in parentheses.
    // A failure value outside the listed cases leaves sentence empty, and the result is then just
    // the prefix and the name.
    return QStringLiteral("เกิดข้อผิดพลาด: ") + sentence + QStringLiteral(" (") + nameText(*state.failure) +
           QLatin1Char(')');
}

QString savedClipLine(const RecordingState& state) {
    if (!state.outputPath) return {};
    // While the next parcel is under way the last one's path would read as this one's.
    switch (state.status) {
    // While a new clip is starting, recording, stopping or saving, the path is hidden. Every other
    // status falls to default and shows it.
    case RecordingStatus::starting:
    case RecordingStatus::recording:
    case RecordingStatus::stopping:
    case RecordingStatus::saving: return {};
    default: break;
    }
    return QStringLiteral("บันทึกแล้ว: ") + *state.outputPath;
}

QString earlierClipLine(const RecordingState& state, const QString& ownStation) {
    // Both values are required because the sentence names the parcel twice.
    if (!state.earlierClip || !state.trackingNumber) return {};
    // Unlike savedClipLine, starting is excluded. The notice appears only once recording is under
    // way and vanishes at any status after saving.
    switch (state.status) {
    case RecordingStatus::recording:
    case RecordingStatus::stopping:
    case RecordingStatus::saving: break;
    default: return {};
    }
    const auto& earlier = *state.earlierClip;
    const QString station = earlier.stationName.trimmed();
    // Both names are trimmed, so "Desk 1 " matches "Desk 1". An empty or matching station fills %3
    // with an empty string, dropping the location phrase.
    const QString where = station.isEmpty() || station == ownStation.trimmed()
                              ? QString()
                              : QStringLiteral(" ที่สถานี ") + station;
    // The multi-argument arg fills %1, %2 and %3 in one pass, so text inside an inserted value is
    // never substituted again. The finish time is written day first.
    return QStringLiteral("พัสดุ %1 เคยบันทึกวิดีโอไว้แล้วเมื่อ %2%3 กำลังบันทึกคลิปใหม่ต่อ "
                          "หากไม่ได้ตั้งใจแพ็กซ้ำ สแกน %1 อีกครั้งเพื่อหยุด")
        .arg(*state.trackingNumber, earlier.finishedAt.toString(QStringLiteral("dd/MM/yyyy HH:mm")), where);
}

} // namespace corvanta
