#pragma once

#include "features/auth/domain/app_permission.h"

#include <nlohmann/json_fwd.hpp>

#include <QString>

namespace corvanta {

// One local account: its sign-in name, the salted SHA-256 of its password and what it may do.
struct UserAccount {
    QString username;
    QString passwordHash; // "pbkdf2-sha256$<rounds>$<hex>"; older entries: 64 hex digits of SHA-256
    QString passwordSalt; // 32 hex digits (16 random bytes); older entries: a version-4 UUID
    AppPermissionSet permissions;

    // Throws FormatError when a name, hash or salt is not a text. Permission names that match no
    // value are dropped.
    [[nodiscard]] static UserAccount fromJson(const nlohmann::ordered_json& object);
    [[nodiscard]] nlohmann::ordered_json toJson() const;

    bool operator==(const UserAccount&) const = default;
};

} // namespace corvanta
