/*
 * Draws whole 32-bit words from Qt's system generator and copies only as many leading bytes as
 * were requested.
 */
#include "core/platform/secure_random.h"

#include <QRandomGenerator>

#include <cstring>
#include <vector>

namespace corvanta {

QByteArray secureRandomBytes(qsizetype count) {
    // Rounds up to whole words: 5 bytes need (5 + 3) / 4 = 2 words, and 3 of those 8 bytes are
    // never copied.
    std::vector<quint32> words(size_t((count + 3) / 4));
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    QByteArray bytes(count, Qt::Uninitialized);
    std::memcpy(bytes.data(), words.data(), size_t(count));
    // The word buffer is zeroed before it is freed, so the drawn bytes remain only in the returned
    // array.
    std::fill(words.begin(), words.end(), 0u);
    return bytes;
}

} // namespace corvanta
