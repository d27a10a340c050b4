// Bytes from the serial port in chunks of any size: the splitter's tail never holds a line end,
// never grows past its limit, and every reading is a finite weight.
#include "fuzz_check.h"

#include "features/scale/data/scale_line_splitter.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    corvanta::ScaleLineSplitter splitter;
    while (data.remaining_bytes() > 0) {
        const auto chunk = data.ConsumeBytes<char>(data.ConsumeIntegralInRange<std::size_t>(1, 300));
        const QString text = corvanta::ScaleLineSplitter::decode(QByteArray(chunk.data(), qsizetype(chunk.size())));
        FUZZ_CHECK(text.size() == qsizetype(chunk.size()));
        for (const auto& reading : splitter.push(text, corvanta::ScaleWeightUnit::kg))
            FUZZ_CHECK(std::isfinite(reading.weight));
        FUZZ_CHECK(splitter.buffer().size() <= corvanta::ScaleLineSplitter::maximumTail);
        FUZZ_CHECK(!splitter.buffer().contains(QLatin1Char('\r')) && !splitter.buffer().contains(QLatin1Char('\n')));
    }
    return 0;
}
