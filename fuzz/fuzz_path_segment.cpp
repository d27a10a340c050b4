// A tracking number becomes one folder of the library: whatever it holds, the segment stays one
// level inside the folder, is never empty, "." or "..", and is safe on Windows.
#include "fuzz_check.h"

#include "features/library/domain/recording_storage.h"

#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    const QString text = corvanta::fuzz::fuzzedText(data, 300);
    const QString segment = corvanta::sanitizePathSegment(text);

    FUZZ_CHECK(!segment.isEmpty());
    FUZZ_CHECK(segment != QLatin1String(".") && segment != QLatin1String(".."));
    FUZZ_CHECK(segment.size() <= 80);
    for (const QChar c : segment) {
        FUZZ_CHECK(c.unicode() >= 0x20);
        FUZZ_CHECK(!QStringLiteral("<>:\"/\\|?*").contains(c));
    }
    FUZZ_CHECK(!segment.endsWith(QLatin1Char('.')) && !segment.endsWith(QLatin1Char(' ')));
    for (qsizetype i = 0; i < segment.size(); ++i) {
        if (segment.at(i).isHighSurrogate()) {
            FUZZ_CHECK(i + 1 < segment.size() && segment.at(i + 1).isLowSurrogate());
            ++i;
        } else {
            FUZZ_CHECK(!segment.at(i).isLowSurrogate());
        }
    }

    const QString root = QStringLiteral("/library/2026/01/02");
    const QString joined = QDir::cleanPath(QDir(root).filePath(segment));
    FUZZ_CHECK(joined == root + QLatin1Char('/') + segment);

    FUZZ_CHECK(corvanta::sanitizePathSegment(segment) == segment);
    return 0;
}
