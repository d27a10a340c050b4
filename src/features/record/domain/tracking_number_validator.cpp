/*
 * Checks scanned text by its length after trimming and, to spot carrier labels, also matches the
 * same trimmed text against a pattern of letters, then digits, then a short tail.
 */
#include "features/record/domain/tracking_number_validator.h"

#include <QRegularExpression>

namespace corvanta {

std::optional<QString> TrackingNumberValidator::normalize(const QString& text) const {
    const QString trimmed = text.trimmed();
    // With the defaults the bounds are 6 to 40, so a five-character code is refused and a
    // six-character one passes.
    if (trimmed.isEmpty() || trimmed.size() < minLength || trimmed.size() > maxLength) return std::nullopt;
    return trimmed;
}

bool looksLikeTrackingNumber(const QString& code) {
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z]{2,6}[0-9]{8,}[A-Za-z0-9]{0,4}$"));
    const QString trimmed = code.trimmed();
    return trackingNumberValidator.normalize(trimmed).has_value() && shape.match(trimmed).hasMatch();
}

} // namespace corvanta
