// The stored settings text: read, or refused with a FormatError; what was read writes back to a
// text that reads as the same record.
#include "fuzz_check.h"

#include "core/errors/app_error.h"
#include "features/settings/domain/app_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
    corvanta::AppSettings settings;
    try {
        settings = corvanta::AppSettings::fromJsonText(text);
    } catch (const corvanta::FormatError&) {
        return 0;
    }
    const auto again = corvanta::AppSettings::fromJsonText(settings.toJsonText());
    FUZZ_CHECK(again == settings);
    return 0;
}
