#pragma once

// Shared by the fuzz targets: a broken property is a crash libFuzzer keeps as a reproducer.

#include <QString>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                    \
    do {                                                                                        \
        if (!(condition)) {                                                                     \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                       \
        }                                                                                       \
    } while (false)

namespace corvanta::fuzz {

// Texts reach the product as UTF-16: half the inputs are read as UTF-8 (what files and the wire
// give), the other half as raw UTF-16 units, so lone surrogates are tried too.
inline QString fuzzedText(FuzzedDataProvider& data, std::size_t maxLength) {
    if (data.ConsumeBool()) {
        const auto bytes = data.ConsumeRandomLengthString(maxLength);
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    const auto bytes = data.ConsumeRandomLengthString(maxLength * 2);
    return QString(reinterpret_cast<const QChar*>(bytes.data()), static_cast<qsizetype>(bytes.size() / 2));
}

// What a QString becomes once written as UTF-8 and read back.
inline QString throughUtf8(const QString& text) { return QString::fromStdString(text.toStdString()); }

} // namespace corvanta::fuzz
