#pragma once

#include <QString>

#include <optional>

namespace corvanta {

// Turns what the scanner typed into a tracking number: trimmed, 6 to 40 characters inclusive.
// The character set and case are the record screen's business, not this rule's.
struct TrackingNumberValidator {
    int minLength = 6;
    int maxLength = 40;

    [[nodiscard]] std::optional<QString> normalize(const QString& text) const;
};

// The one instance every caller shares.
inline constexpr TrackingNumberValidator trackingNumberValidator{};

} // namespace corvanta
