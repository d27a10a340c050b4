// The downloaded manifest: keys and values, or a FormatError; keys and values come back trimmed.
// What the signed-manifest reader accepts has a plain version (nothing else may reach a file name),
// a positive length and a 64-digit digest.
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
    try {
        const auto result = corvanta::readSignedManifest(manifest, QStringLiteral("1.0"),
                                                         QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC));
        FUZZ_CHECK(corvanta::isPlainVersion(result.latestVersion));
        FUZZ_CHECK(!result.latestVersion.contains(QLatin1Char('/')) && !result.latestVersion.contains(QLatin1Char('\\')));
        FUZZ_CHECK(result.length > 0);
        FUZZ_CHECK(result.sha256.size() == 64);
    } catch (const corvanta::FormatError&) {
    }
    return 0;
}
