/*
 * Turns raw scale bytes into text and cuts the buffered text into lines for the shared protocol
 * parser. Text without a line end stays in m_buffer across push calls.
 */
#include "features/scale/data/scale_line_splitter.h"

#include "features/scale/domain/scale_protocol_parser.h"

#include <utility>

namespace corvanta {

namespace {

bool isLineEnd(QChar c) {
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

} // namespace

QString ScaleLineSplitter::decode(const QByteArray& bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        *out++ = value > 127 ? QChar(QChar::ReplacementCharacter) : QChar(char16_t(value));
    }
    return text;
}

QList<ScaleReading> ScaleLineSplitter::push(const QString& chunk, ScaleWeightUnit defaultUnit) {
    const auto& parser = ScaleProtocolParser::shared();
    QList<ScaleReading> readings;
    m_buffer.append(chunk);

    // Every piece before the last run of line ends is a complete line; the rest is the new tail.
    qsizetype pieceStart = 0;
    qsizetype i = 0;
    const qsizetype size = m_buffer.size();
    while (i < size) {
        if (!isLineEnd(m_buffer[i])) {
            ++i;
            continue;
        }
        const QString line = m_buffer.mid(pieceStart, i - pieceStart);
        while (i < size && isLineEnd(m_buffer[i])) ++i;
        pieceStart = i;
        if (auto reading = parser.parse(line, defaultUnit)) readings.append(*reading);
    }
    // Only the consumed pieces are removed; the tail after the last line end stays for the next
    // chunk.
    m_buffer.remove(0, pieceStart);

    // A tail over 128 characters with no line end is parsed whole, and the buffer starts empty
    // again.
    if (m_buffer.size() > maximumTail) {
        const QString line = std::exchange(m_buffer, QString());
        if (auto reading = parser.parse(line, defaultUnit)) readings.append(*reading);
    }
    return readings;
}

} // namespace corvanta
