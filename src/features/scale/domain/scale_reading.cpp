/*
 * Formats weights for display. formatFixedHalfAwayFromZero prints the exact decimal expansion of
 * the double, cuts it at the wanted place and rounds on the next digit, carrying by hand.
 * ScaleReading::format appends the unit name, and measuredTime gives the clock time of the
 * reading.
 */
#include "features/scale/domain/scale_reading.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace corvanta {

namespace {

// A double has at most 1074 fraction digits and 309 integer digits, so this precision prints
// its exact value; rounding is then done on the decimal digits.
constexpr int exactFractionDigits = 1074;

} // namespace

QString formatFixedHalfAwayFromZero(double value, int decimalPlaces) {
    decimalPlaces = std::clamp(decimalPlaces, 0, 20);
    if (!std::isfinite(value)) return QString::number(value);

    // Negative zero has its sign bit set but equals 0.0, so it prints without a minus.
    const bool negative = std::signbit(value) && value != 0.0;
    // 1500 chars holds the widest output: up to 309 integer digits, the point and 1074 fraction
    // digits.
    std::array<char, 1500> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                                      std::chars_format::fixed, exactFractionDigits);
    std::string exact(buffer.data(), result.ptr);

    const auto point = exact.find('.');
    std::string integerPart = exact.substr(0, point);
    std::string fraction = exact.substr(point + 1);
    // The fraction always has 1074 digits, so an index of 0..20 is in range. For example, 2.675 is
    // stored as 2.67499999…, so at 2 places the next digit is 4 and the result is "2.67".
    const bool roundUp = fraction[static_cast<std::size_t>(decimalPlaces)] >= '5';
    std::string digits = integerPart + fraction.substr(0, static_cast<std::size_t>(decimalPlaces));
    if (roundUp) {
        auto i = digits.size();
        while (i > 0) {
            --i;
            if (digits[i] == '9') {
                digits[i] = '0';
            } else {
                ++digits[i];
                break;
            }
            // A carry out of the first digit adds a digit: 9.5 at 0 places turns "9" into "0" and
            // then "10".
            if (i == 0) digits.insert(digits.begin(), '1');
        }
    }
    // The rounded digits keep the requested number of places at the end, so whatever stands before
    // them is the integer part.
    const auto integerDigits = digits.size() - static_cast<std::size_t>(decimalPlaces);
    std::string text = digits.substr(0, integerDigits);
    if (decimalPlaces > 0) text += '.' + digits.substr(integerDigits);
    if (negative) text.insert(text.begin(), '-');
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString ScaleReading::format(int decimalPlaces) const {
    return formatFixedHalfAwayFromZero(weight, decimalPlaces) + QLatin1Char(' ') + nameText(unit);
}

QString ScaleReading::measuredTime() const {
    return measuredAt.toString(QStringLiteral("HH:mm:ss"));
}

} // namespace corvanta
