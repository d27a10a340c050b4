// The metadata file beside each clip: what the writer writes reads back as the same clip, and any
// text at all is read or refused with a FormatError.
#include "fuzz_check.h"

#include "core/errors/app_error.h"
#include "features/library/domain/recording_metadata.h"
#include "features/library/domain/recording_storage.h"

using namespace corvanta;
using corvanta::fuzz::fuzzedText;
using corvanta::fuzz::throughUtf8;

namespace {

// Absent half the time, otherwise up to 64 fuzzed characters.
std::optional<QString> fuzzedOptionalText(FuzzedDataProvider& data) {
    if (data.ConsumeBool()) return std::nullopt;
    return fuzzedText(data, 64);
}

QDateTime fuzzedTime(FuzzedDataProvider& data) {
    // Years 1 to 9999 and a few beyond, both sides of the epoch.
    return QDateTime::fromMSecsSinceEpoch(data.ConsumeIntegralInRange<qint64>(-62'135'596'800'000, 320'000'000'000'000));
}

// Builds a clip from fuzzed fields, writes its metadata text and reads it back. The checks compare
// against throughUtf8 because text stored as UTF-8 cannot keep lone surrogates.
void roundTrip(FuzzedDataProvider& data) {
    Recording r;
    r.uuid = fuzzedText(data, 40);
    r.trackingNumber = fuzzedText(data, 100);
    r.orderNumber = fuzzedOptionalText(data);
    r.fileName = fuzzedText(data, 120);
    r.fileSize = data.ConsumeIntegral<qint64>();
    r.sha256 = fuzzedText(data, 64);
    r.startedAt = fuzzedTime(data);
    r.finishedAt = fuzzedTime(data);
    r.durationSeconds = data.ConsumeIntegral<qint64>();
    r.isReturnedProduct = data.ConsumeBool();
    r.fps = data.ConsumeIntegral<int>();
    r.audioEnabled = data.ConsumeBool();
    r.cameraName = fuzzedOptionalText(data);
    if (data.ConsumeBool()) {
        r.resolutionWidth = data.ConsumeIntegral<int>();
        r.resolutionHeight = data.ConsumeIntegral<int>();
    }
    if (data.ConsumeBool()) r.weightValue = data.ConsumeFloatingPoint<double>();
    r.weightUnit = fuzzedOptionalText(data);
    if (data.ConsumeBool()) r.weightMeasuredAt = fuzzedTime(data);
    const QString station = fuzzedText(data, 64);

    const QByteArray text = RecordingStorage::metadataText(r, station);
    const RecordingMetadata m = parseRecordingMetadata(text);
    FUZZ_CHECK(m.uuid == throughUtf8(r.uuid));
    FUZZ_CHECK(m.trackingNumber == throughUtf8(r.trackingNumber));
    // An empty order number is expected to read back as absent, the same as no order number.
    const bool hasOrder = r.orderNumber && !r.orderNumber->isEmpty();
    FUZZ_CHECK(m.orderNumber.has_value() == hasOrder);
    if (hasOrder) FUZZ_CHECK(*m.orderNumber == throughUtf8(*r.orderNumber));
    FUZZ_CHECK(m.fileName == throughUtf8(r.fileName));
    FUZZ_CHECK(m.fileSize == r.fileSize);
    FUZZ_CHECK(m.sha256 == throughUtf8(r.sha256));
    // The recorded time is expected as the finish time's local ISO text.
    FUZZ_CHECK(m.recordedAt == toIsoLocalText(r.finishedAt));
    FUZZ_CHECK(m.station == throughUtf8(station));
    FUZZ_CHECK(m.isReturnedProduct == r.isReturnedProduct);
}

} // namespace

// The first fuzzed bool picks the mode: a round trip, or the remaining raw bytes fed to the
// parser. In the second mode only a FormatError is an accepted refusal, and any other exception or
// crash is reported by libFuzzer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    if (data.ConsumeBool()) {
        roundTrip(data);
        return 0;
    }
    const auto rest = data.ConsumeRemainingBytes<char>();
    try {
        (void)parseRecordingMetadata(QByteArray(rest.data(), qsizetype(rest.size())));
    } catch (const FormatError&) {
    }
    return 0;
}
