// The stored user list: read, or refused with a FormatError; the accounts read write back to a
// list that reads as the same accounts.
#include "fuzz_check.h"

#include "core/errors/app_error.h"
#include "features/auth/domain/user_account.h"

#include <nlohmann/json.hpp>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
    QList<corvanta::UserAccount> users;
    try {
        users = corvanta::decodeUserList(text);
    } catch (const corvanta::FormatError&) {
        return 0;
    }
    auto json = nlohmann::ordered_json::array();
    for (const auto& user : users) json.push_back(user.toJson());
    const auto again = corvanta::decodeUserList(QString::fromStdString(json.dump()));
    FUZZ_CHECK(again == users);
    return 0;
}
