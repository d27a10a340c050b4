#pragma once

#include <QString>

namespace corvanta {

// What a new password must be, wherever one is set: by the users page or by its own account.
inline constexpr int minimumPasswordLength = 6;
inline const QString shortPasswordMessage = QStringLiteral("รหัสผ่านต้องมีอย่างน้อย 6 ตัวอักษร");

[[nodiscard]] inline bool isLongEnoughPassword(const QString& password) {
    return password.size() >= minimumPasswordLength;
}

} // namespace corvanta
