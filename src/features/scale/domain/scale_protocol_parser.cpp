#include "features/scale/domain/scale_protocol_parser.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <string>

namespace corvanta {

namespace {

// White space as JavaScript-style expressions and trimming understand it (the scales' line
// format was defined against those rules), spelled out because PCRE's own \s differs.
constexpr auto whiteSpaceClass =
    "[\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]";

bool isWhiteSpace(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x09 && u <= 0x0D) || u == 0x20 || u == 0xA0 || u == 0x1680 || (u >= 0x2000 && u <= 0x200A) ||
           u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F || u == 0x3000 || u == 0xFEFF;
}

QStringView trimmed(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhiteSpace(text[begin])) ++begin;
    while (end > begin && isWhiteSpace(text[end - 1])) --end;
    return text.mid(begin, end - begin);
}

// Case-insensitive unit words written as ASCII classes: PCRE's Unicode case folding would also
// accept the Kelvin sign for "k" and the long s for "s".
const QRegularExpression& weightExpression() {
    static const QRegularExpression expression(
        QStringLiteral("([-+]?%1*[0-9]+(?:[.,][0-9]+)?)%1*([kK][gG]|[kK][gG][sS]|[gG]|[lL][bB]|[lL][bB][sS])?")
            .arg(QLatin1String(whiteSpaceClass)));
    return expression;
}

// A decimal number with an optional sign; white space may surround it but may not follow the sign.
std::optional<double> parseNumber(QStringView text) {
    text = trimmed(text);
    if (text.isEmpty()) return std::nullopt;
    bool negative = false;
    if (text.front() == QLatin1Char('+') || text.front() == QLatin1Char('-')) {
        negative = text.front() == QLatin1Char('-');
        text = text.mid(1);
    }
    std::string ascii;
    ascii.reserve(static_cast<std::size_t>(text.size()));
    bool seenPoint = false;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            ascii.push_back(static_cast<char>(c.unicode()));
        } else if (c == QLatin1Char('.') && !seenPoint && !ascii.empty()) {
            seenPoint = true;
            ascii.push_back('.');
        } else {
            return std::nullopt;
        }
    }
    if (ascii.empty() || ascii.back() == '.') return std::nullopt;
    double value = 0.0;
    const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // An overflowing digit run is no usable weight.
    if (result.ec != std::errc() || !std::isfinite(value)) return std::nullopt;
    return negative ? -value : value;
}

ScaleWeightUnit unitOf(QStringView word, ScaleWeightUnit defaultUnit) {
    const QString lower = word.toString().toLower();
    if (lower == QLatin1String("g")) return ScaleWeightUnit::g;
    if (lower == QLatin1String("lb") || lower == QLatin1String("lbs")) return ScaleWeightUnit::lb;
    if (lower == QLatin1String("kg") || lower == QLatin1String("kgs")) return ScaleWeightUnit::kg;
    return defaultUnit;
}

} // namespace

const ScaleProtocolParser& ScaleProtocolParser::shared() {
    static const ScaleProtocolParser parser;
    return parser;
}

std::optional<ScaleReading> ScaleProtocolParser::parse(const QString& line, ScaleWeightUnit defaultUnit) const {
    const QStringView text = trimmed(line);
    if (text.isEmpty()) return std::nullopt;

    // Earlier numbers (station numbers, counters, tare) are ignored: the last match counts.
    QRegularExpressionMatch last;
    auto matches = weightExpression().globalMatch(text);
    while (matches.hasNext()) last = matches.next();
    if (!last.hasMatch()) return std::nullopt;

    QString number = last.captured(1);
    number.remove(QLatin1Char(' '));
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    const auto weight = parseNumber(number);
    if (!weight) return std::nullopt;

    return ScaleReading{
        .weight = *weight,
        .unit = unitOf(last.capturedView(2), defaultUnit),
        .measuredAt = QDateTime::currentDateTime(),
        .stable = text.toString().toUpper().contains(QLatin1String("ST")),
    };
}

} // namespace corvanta
