#pragma once

#include "core/errors/app_error.h"

#include <exception>
#include <optional>
#include <utility>

namespace corvanta {

// The state of an asynchronous value: loading, data or error. Loading and error keep the last
// value so screens can go on showing it.
template <class T>
class AsyncValue {
public:
    enum class Kind { loading, data, error };

    AsyncValue() = default;

    [[nodiscard]] static AsyncValue loading(std::optional<T> previous = std::nullopt) {
        return AsyncValue(Kind::loading, std::move(previous), nullptr);
    }
    [[nodiscard]] static AsyncValue data(T value) { return AsyncValue(Kind::data, std::move(value), nullptr); }
    [[nodiscard]] static AsyncValue error(std::exception_ptr error, std::optional<T> previous = std::nullopt) {
        return AsyncValue(Kind::error, std::move(previous), std::move(error));
    }

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] bool isLoading() const { return m_kind == Kind::loading; }
    [[nodiscard]] bool hasError() const { return m_kind == Kind::error; }
    [[nodiscard]] bool hasValue() const { return m_value.has_value(); }
    // The current or last value; none while nothing has loaded yet.
    [[nodiscard]] const std::optional<T>& value() const { return m_value; }
    [[nodiscard]] const std::exception_ptr& errorValue() const { return m_error; }
    [[nodiscard]] QString errorMessage() const { return errorText(m_error); }

    // Keeps the current value, now loading again.
    [[nodiscard]] AsyncValue toLoading() const { return loading(m_value); }

    bool operator==(const AsyncValue& other) const {
        return m_kind == other.m_kind && m_value == other.m_value && m_error == other.m_error;
    }

private:
    AsyncValue(Kind kind, std::optional<T> value, std::exception_ptr error)
        : m_kind(kind), m_value(std::move(value)), m_error(std::move(error)) {}

    Kind m_kind = Kind::loading;
    std::optional<T> m_value;
    std::exception_ptr m_error;
};

} // namespace corvanta
