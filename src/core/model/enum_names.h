/*
 * Converts stored enumerations to and from their names through the EnumNames table each type
 * specialises, where index i holds the name of the enumerator whose underlying value is i.
 */
#pragma once

#include <QString>

#include <array>
#include <optional>
#include <string_view>

namespace corvanta {

// Every stored enumeration has one name table; stored texts are these names.
template <class E>
struct EnumNames;

template <class E>
[[nodiscard]] constexpr std::string_view nameOf(E value) {
    // For JournalKind, clipSaved has the value 1 and gives names[1], "clipSaved".
    return EnumNames<E>::names[static_cast<std::size_t>(value)];
}

template <class E>
[[nodiscard]] QString nameText(E value) {
    const auto name = nameOf(value);
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

template <class E>
[[nodiscard]] constexpr std::optional<E> tryFromName(std::string_view text) {
    const auto& names = EnumNames<E>::names;
    // The comparison is exact and case-sensitive; no match gives nullopt.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == text) return static_cast<E>(i);
    }
    return std::nullopt;
}

// The first value, in declaration order, whose name equals `text`; otherwise `fallback`.
template <class E>
[[nodiscard]] constexpr E fromName(std::string_view text, E fallback) {
    return tryFromName<E>(text).value_or(fallback);
}

template <class E>
[[nodiscard]] E fromName(const QString& text, E fallback) {
    // The converted std::string lives until this call returns, so the view stays valid.
    return fromName<E>(std::string_view(text.toStdString()), fallback);
}

template <class E>
[[nodiscard]] constexpr auto allValues() {
    std::array<E, EnumNames<E>::names.size()> values{};
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<E>(i);
    return values;
}

} // namespace corvanta
