#pragma once

#include "features/auth/domain/app_permission.h"

#include <nlohmann/json_fwd.hpp>

#include <QString>

namespace corvanta {

// One local account: its sign-in name, the salted SHA-256 of its password and what it may do.
struct UserAccount {
    QString username;
    QString passwordHash; // 64 lower-case hexadecimal digits
    QString passwordSalt; // a random version-4 UUID, 36 characters
    AppPermissionSet permissions;

    // Throws FormatError when a name, hash or salt is not a text. Permission names that match no
    // value are dropped.
    [[nodiscard]] static UserAccount fromJson(const nlohmann::ordered_json& object);
    [[nodiscard]] nlohmann::ordered_json toJson() const;

    bool operator==(const UserAccount&) const = default;
};

} // namespace corvanta
