/*
 * Converts a UserAccount to and from its stored JSON object. Reading is strict about the three
 * text fields, which throw FormatError when absent or not strings. It is lenient about
 * permissions: an absent or null entry gives an empty set, and items that are not text or name no
 * known value are skipped. Writing always emits all four keys in the same order.
 */
#include "features/auth/domain/user_account.h"

#include "core/errors/app_error.h"

#include <nlohmann/json.hpp>

namespace corvanta {

namespace {

// Throws FormatError naming the key when the key is missing or holds anything other than a JSON
// string, including a number or null.
QString requiredText(const nlohmann::ordered_json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        throw FormatError(QStringLiteral("A stored user account has no text under \"%1\"").arg(QLatin1String(key)));
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

UserAccount UserAccount::fromJson(const nlohmann::ordered_json& object) {
    UserAccount account;
    // A null "permissions" is treated like an absent one, leaving the set empty instead of failing
    // the whole account.
    if (const auto it = object.find("permissions"); it != object.end() && !it->is_null()) {
        if (!it->is_array()) throw FormatError(QStringLiteral("A stored user account has permissions that are not a list"));
        for (const auto& item : *it) {
            // Non-text items are skipped rather than rejected, so one bad item does not lose the
            // account's other permissions.
            if (!item.is_string()) continue;
            if (const auto permission = tryFromName<AppPermission>(item.get_ref<const std::string&>()))
                account.permissions.insert(*permission);
        }
    }
    account.username = requiredText(object, "username");
    account.passwordHash = requiredText(object, "passwordHash");
    account.passwordSalt = requiredText(object, "passwordSalt");
    return account;
}

nlohmann::ordered_json UserAccount::toJson() const {
    auto names = nlohmann::ordered_json::array();
    // Names are written in the order the set yields its values, not in any order stored earlier.
    for (const auto permission : permissions.values()) names.push_back(std::string(nameOf(permission)));
    nlohmann::ordered_json object;
    object["username"] = username.toStdString();
    object["passwordHash"] = passwordHash.toStdString();
    object["passwordSalt"] = passwordSalt.toStdString();
    object["permissions"] = std::move(names);
    return object;
}

} // namespace corvanta
