#pragma once

#include "features/scale/domain/scale_reading.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace corvanta {

// Cuts the text a scale sends into lines and parses each. Line ends are any run of CR and LF; a
// tail without a line end waits for the next chunk unless it grows past `maximumTail`
// characters, when it is parsed whole so that data without any line ends is still read.
class ScaleLineSplitter final {
public:
    static constexpr qsizetype maximumTail = 128;

    // Readings from the lines that `chunk` completes, in order; lines that are no weight are dropped.
    [[nodiscard]] QList<ScaleReading> push(const QString& chunk, ScaleWeightUnit defaultUnit);
    [[nodiscard]] const QString& buffer() const { return m_buffer; }
    void clear() { m_buffer.clear(); }

    // ASCII, each byte above 127 becoming U+FFFD.
    [[nodiscard]] static QString decode(const QByteArray& bytes);

private:
    QString m_buffer;
};

} // namespace corvanta
