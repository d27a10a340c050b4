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

// Whether a code has a carrier's tracking-label shape: a letter prefix, then at least eight
// digits ("SPXTH0123456789", "TH1234567890A"). Order numbers of the marketplaces start with
// digits, so a code of this shape scanned into the order field is a tracking label.
[[nodiscard]] bool looksLikeTrackingNumber(const QString& code);

} // namespace corvanta
