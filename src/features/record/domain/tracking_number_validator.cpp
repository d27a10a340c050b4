#include "features/record/domain/tracking_number_validator.h"

namespace corvanta {

std::optional<QString> TrackingNumberValidator::normalize(const QString& text) const {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.size() < minLength || trimmed.size() > maxLength) return std::nullopt;
    return trimmed;
}

} // namespace corvanta
