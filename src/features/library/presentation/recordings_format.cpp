/*
 * Turns byte counts and second counts into short display strings, with one decimal for sizes and
 * colon-separated fields for durations.
 */
#include "features/library/presentation/recordings_format.h"

#include <cmath>

namespace corvanta {

namespace {

// Tenths are exact in binary at a tie (x.x5 of a power-of-two unit), so std::round decides it.
QString oneDecimal(double value) {
    // Rounds once to whole tenths, then prints the integer and fractional digits separately: 0.25
    // gives 2.5 tenths, which rounds to 3, so "0.3"; -0.25 gives "-0.3".
    const auto tenths = static_cast<qint64>(std::round(value * 10.0));
    const auto sign = tenths < 0 ? QStringLiteral("-") : QString();
    const auto magnitude = tenths < 0 ? -tenths : tenths;
    return sign + QString::number(magnitude / 10) + u'.' + QString::number(magnitude % 10);
}

} // namespace

QString formatBytes(qint64 bytes) {
    constexpr qint64 mebibyte = 1048576;
    // 26004685 bytes is about 24.80 MiB and prints "24.8 MB"; 1536 bytes prints "1.5 KB".
    if (bytes >= mebibyte) return oneDecimal(static_cast<double>(bytes) / mebibyte) + QStringLiteral(" MB");
    return oneDecimal(static_cast<double>(bytes) / 1024.0) + QStringLiteral(" KB");
}

QString formatDuration(qint64 seconds) {
    // 187 s gives 0 h, 3 min, 7 s, so "03:07"; 3725 s gives "1:02:05", with hours not zero-padded.
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds / 60) % 60;
    const qint64 rest = seconds % 60;
    const auto twoDigits = [](qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    if (hours < 1) return twoDigits(minutes) + u':' + twoDigits(rest);
    return QString::number(hours) + u':' + twoDigits(minutes) + u':' + twoDigits(rest);
}

} // namespace corvanta
