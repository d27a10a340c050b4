/*
 * Writes and reads the stored local-time text "yyyy-MM-ddTHH:mm:ss.zzz". Writing fills a fixed
 * character buffer by hand. Both readers share parseFields for the format and range checks.
 * IsoLocalTextReader adds a per-hour cache of the local UTC offset, so repeated reads skip a zone
 * lookup each.
 */
#include "features/library/domain/recording.h"

#include <array>

namespace corvanta {

namespace {

// Reads `count` decimal digits at `pos`; -1 when any is not a digit.
int digits(QStringView text, qsizetype pos, int count) {
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[pos + i].unicode();
        if (c < u'0' || c > u'9') return -1;
        // Builds the value left to right: "07" gives 0, then 7.
        value = value * 10 + (c - u'0');
    }
    return value;
}

void putDigits(std::array<char16_t, 23>& out, std::size_t pos, int value, int count) {
    // Fills from the right, so short values keep their leading zeros: month 7 in two digits writes
    // "07".
    for (int i = count - 1; i >= 0; --i) {
        out[pos + static_cast<std::size_t>(i)] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    }
}

} // namespace

QString toIsoLocalText(const QDateTime& time) {
    const auto local = time.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    // Invalid dates and years that four digits cannot hold fall back to Qt's own ISO text.
    if (!d.isValid() || d.year() < 0 || d.year() > 9999) return local.toString(Qt::ISODateWithMs);
    // Written by hand: this runs for every time column of every row written.
    std::array<char16_t, 23> out{u'0', u'0', u'0', u'0', u'-', u'0', u'0', u'-', u'0', u'0', u'T', u'0',
                                 u'0', u':', u'0', u'0', u':', u'0', u'0', u'.', u'0', u'0', u'0'};
    putDigits(out, 0, d.year(), 4);
    putDigits(out, 5, d.month(), 2);
    putDigits(out, 8, d.day(), 2);
    putDigits(out, 11, t.hour(), 2);
    putDigits(out, 14, t.minute(), 2);
    putDigits(out, 17, t.second(), 2);
    putDigits(out, 20, t.msec(), 3);
    // The buffer is always the full 23 characters, milliseconds included.
    return QString(reinterpret_cast<const QChar*>(out.data()), static_cast<qsizetype>(out.size()));
}

namespace {

// Splits "yyyy-MM-ddTHH:mm:ss" with an optional "." and 1 to 6 fraction digits.
bool parseFields(QStringView text, QDate& date, QTime& time) {
    if (text.size() < 19 || text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':' ||
        text[16] != u':')
        return false;
    const int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0) return false;
    int msec = 0;
    if (text.size() > 19) {
        const auto fraction = text.size() - 20;
        // A fraction needs the dot and 1 to 6 digits, but only the first three count: ".5" is 500
        // ms and ".123456" is 123 ms.
        if (text[19] != u'.' || fraction < 1 || fraction > 6) return false;
        for (qsizetype i = 0; i < fraction; ++i) {
            const int digit = digits(text, 20 + i, 1);
            if (digit < 0) return false;
            if (i < 3) msec += digit * (i == 0 ? 100 : i == 1 ? 10 : 1);
        }
    }
    date = QDate(year, month, day);
    time = QTime(hour, minute, second, msec);
    // Range checks happen here. A month of 13 or a February 30 passes the digit checks but fails
    // at this point.
    return date.isValid() && time.isValid();
}

} // namespace

QDateTime parseIsoLocalText(QStringView text) {
    QDate date;
    QTime time;
    if (!parseFields(text, date, time)) return {};
    return QDateTime(date, time, Qt::LocalTime);
}

QDateTime IsoLocalTextReader::read(QStringView text) {
    QDate date;
    QTime time;
    if (!parseFields(text, date, time)) return {};
    // One key per calendar hour: the Julian day times 24, plus the hour.
    const qint64 hourKey = date.toJulianDay() * 24 + time.hour();
    auto it = m_offsetByHour.find(hourKey);
    if (it == m_offsetByHour.end()) {
        const QDateTime probe(date, QTime(time.hour(), 0), Qt::LocalTime);
        // An hour the clock skips or repeats: no single offset, so every value converts itself.
        const QDateTime hourLater = probe.addSecs(3600);
        // The hour counts as steady when an hour later has the same offset and the clock shows the
        // next hour. Across a skipped or repeated hour one of these fails.
        const bool steady = probe.isValid() && hourLater.offsetFromUtc() == probe.offsetFromUtc() &&
                            hourLater.time().hour() == (time.hour() + 1) % 24;
        // A sentinel that no real offset in seconds can equal marks the hours without a steady
        // offset.
        it = m_offsetByHour.emplace(hourKey, steady ? probe.offsetFromUtc() : kNoSteadyOffset).first;
    }
    if (it->second == kNoSteadyOffset) return QDateTime(date, time, Qt::LocalTime);
    // In a steady hour this gives the same wall-clock fields and instant as a local QDateTime,
    // built without a zone lookup.
    return QDateTime(date, time, Qt::OffsetFromUTC, it->second);
}

} // namespace corvanta
