/*
 * Declares the gated permissions, their names for the enum_names helpers, the label lookup and a
 * bit-mask set of permissions. An enumerator's underlying value is its bit position in
 * AppPermissionSet, so the enumerator order, the names array and the mask layout must agree. A new
 * permission therefore needs a name at the same index, a bigger array size and a case in
 * permissionLabel.
 */
#pragma once

#include "core/model/enum_names.h"

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace corvanta {

// One value per gated function. The declaration order is the order of every permission list.
enum class AppPermission {
    // Values run from 0 (recordView) to 21 (userManagement); each is shifted into the 32-bit mask,
    // so no more than 32 enumerators fit.
    recordView,
    recordStartStop,
    recordReturnedProduct,
    recordingsView,
    recordingsPlay,
    recordingsShare,
    recordingsCopyPath,
    recordingsQueueUpload,
    recordingsCompress,
    recordingsDelete,
    syncView,
    syncGoogleSignIn,
    syncUpload,
    syncShareLink,
    syncRemoteDelete,
    settingsView,
    settingsGeneral,
    settingsCamera,
    settingsScale,
    settingsCompression,
    settingsAutoDelete,
    userManagement,
};

// Names are by index: names[i] spells the enumerator whose value is i, and the array size of 22
// equals the enumerator count.
template <>
struct EnumNames<AppPermission> {
    static constexpr std::array<std::string_view, 22> names{
        "recordView",         "recordStartStop",     "recordReturnedProduct", "recordingsView",
        "recordingsPlay",     "recordingsShare",     "recordingsCopyPath",    "recordingsQueueUpload",
        "recordingsCompress", "recordingsDelete",    "syncView",              "syncGoogleSignIn",
        "syncUpload",         "syncShareLink",       "syncRemoteDelete",      "settingsView",
        "settingsGeneral",    "settingsCamera",      "settingsScale",         "settingsCompression",
        "settingsAutoDelete", "userManagement",
    };
};

// The Thai label shown in the permission table and in refusal texts.
[[nodiscard]] QString permissionLabel(AppPermission permission);

// A set of permissions that always lists its members in declaration order.
class AppPermissionSet final {
public:
    constexpr AppPermissionSet() = default;
    // Duplicates in the list fold into one bit, and an empty list gives the empty set.
    constexpr AppPermissionSet(std::initializer_list<AppPermission> permissions) {
        for (const auto permission : permissions) m_bits |= bit(permission);
    }

    [[nodiscard]] constexpr bool contains(AppPermission permission) const { return (m_bits & bit(permission)) != 0; }
    [[nodiscard]] constexpr bool isEmpty() const { return m_bits == 0; }
    [[nodiscard]] int size() const;
    // Members in declaration order.
    [[nodiscard]] std::vector<AppPermission> values() const;

    constexpr void insert(AppPermission permission) { m_bits |= bit(permission); }
    constexpr void remove(AppPermission permission) { m_bits &= ~bit(permission); }

    // Compares only the mask, so two sets are equal when they hold the same permissions, however
    // they were built.
    bool operator==(const AppPermissionSet&) const = default;

private:
    // For example settingsView (15) gives 0x8000.
    static constexpr std::uint32_t bit(AppPermission permission) {
        return std::uint32_t{1} << static_cast<unsigned>(permission);
    }

    // Bit n set means the permission with value n is a member.
    std::uint32_t m_bits = 0;
};

namespace detail {
// A constant expression, so allAppPermissions is built at compile time and works in other
// constexpr code.
constexpr AppPermissionSet everyPermission() {
    AppPermissionSet all;
    for (const auto permission : allValues<AppPermission>()) all.insert(permission);
    return all;
}
} // namespace detail

// Every permission, in declaration order.
inline constexpr AppPermissionSet allAppPermissions = detail::everyPermission();

} // namespace corvanta
