// One line from a scale: a reading or nothing, never a weight that is not a finite number.
#include "fuzz_check.h"

#include "features/scale/domain/scale_protocol_parser.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    const auto unit = data.PickValueInArray(
        {corvanta::ScaleWeightUnit::kg, corvanta::ScaleWeightUnit::g, corvanta::ScaleWeightUnit::lb});
    const QString line = corvanta::fuzz::fuzzedText(data, 4096);
    const auto reading = corvanta::ScaleProtocolParser::shared().parse(line, unit);
    if (reading) FUZZ_CHECK(std::isfinite(reading->weight));
    return 0;
}
