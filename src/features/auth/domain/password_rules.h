#pragma once

#include <QString>

#include <optional>

namespace corvanta {

// What a new password must be, wherever one is set: a new account, an account's password set on
// the users page, or a password changed by its own account.
inline constexpr int minimumPasswordLength = 8;
inline const QString shortPasswordMessage = QStringLiteral("รหัสผ่านต้องมีอย่างน้อย 8 ตัวอักษร");
inline const QString commonPasswordMessage =
    QStringLiteral("รหัสผ่านนี้ใช้กันมากและเดาได้ง่าย กรุณาตั้งรหัสผ่านอื่น");

// Whether `password` is one of the most used passwords (any letter case, spaces around ignored).
[[nodiscard]] bool isCommonPassword(const QString& password);

// Why `password` cannot be set, for the operator; none when it can.
[[nodiscard]] std::optional<QString> passwordProblem(const QString& password);

} // namespace corvanta
