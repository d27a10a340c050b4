// The downloaded manifest: keys and values, or a FormatError; keys and values come back trimmed.
#include "fuzz_check.h"

#include "core/errors/app_error.h"
#include "features/updates/domain/update_manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
    QMap<QString, QString> manifest;
    try {
        manifest = corvanta::parseUpdateManifest(text);
    } catch (const corvanta::FormatError&) {
        return 0;
    }
    for (auto it = manifest.cbegin(); it != manifest.cend(); ++it) {
        FUZZ_CHECK(it.key() == it.key().trimmed());
        FUZZ_CHECK(it.value() == it.value().trimmed());
    }
    return 0;
}
