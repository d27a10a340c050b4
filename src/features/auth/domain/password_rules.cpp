/*
 * Checks a proposed password against a minimum length and a fixed list of common passwords, and
 * returns the message to show when it fails. passwordProblem tests the length first and only then
 * calls isCommonPassword, which normalises the input and looks for an exact match in the list.
 */
#include "features/auth/domain/password_rules.h"

#include <algorithm>
#include <string_view>

namespace corvanta {

namespace {

// The most used passwords of 8 characters or more (shorter ones fail on length), from the
// published breach lists, plus the patterns a Thai keyboard and a shop's desk make likely.
// Lower case.
constexpr std::string_view commonPasswords[] = {
        "000000000", "00000000", "1111111111", "111111111", "11111111", "11223344", "112233445566",
        "12121212", "123123123", "12341234", "1234512345", "1234554321", "123456123", "1234567890",
        "123456789", "12345678", "1234567891", "12345678910", "123456789a", "123456789q", "12345678a",
        "123456abc", "123abc123", "123qwe123", "123qweasd", "1q2w3e4r", "1q2w3e4r5t", "1q2w3e4r5t6y",
        "1qaz2wsx", "1qaz2wsx3edc", "22222222", "55555555", "654321654321", "66666666", "77777777",
        "87654321", "88888888", "987654321", "99999999", "a1234567", "a12345678", "a123456789",
        "aa123456", "aaaaaaaa", "abc12345", "abc123456", "abcd1234", "abcdefgh", "admin123",
        "admin1234", "administrator", "asdfasdf", "asdfghjk", "asdfghjkl", "baseball", "basketball",
        "changeme", "charlie1", "computer", "corvanta", "dragon123", "football", "iloveyou",
        "iloveyou1", "jennifer", "letmein1", "letmein123", "michelle", "monkey123", "mustang1",
        "p@ssw0rd", "p@ssword", "packing1", "packing123", "pass1234", "passw0rd", "password",
        "password1", "password12", "password123", "password1234", "princess", "q1w2e3r4",
        "q1w2e3r4t5", "qazwsxedc", "qq123456", "qwe12345", "qwer1234", "qwerty12", "qwerty123",
        "qwerty1234", "qwertyui", "qwertyuiop", "sawasdee", "shopee123", "starwars", "sunshine",
        "superman", "thailand", "thailand1", "welcome1", "welcome123", "whatever", "zaq12wsx",
        "zxcvbnm1", "zxcvbnm123", "zxcvbnmm", "ๆๆๆๆๆๆๆๆ", "ๅ/-ภถุึคต", "ฟหกดเ้่าส", "ๅ/-ภถุึค",
        "ๆไำพะัีร", "ๆไำพะัีรนย", "ฟหกดเ้่า", "ผปแอิืทม", "iloveyou123", "lazada123", "password!",
        "abc123abc"};

} // namespace

// Trims surrounding whitespace and lower-cases the input before matching, so "  PassWord " matches
// the entry "password". List entries must therefore be lower case with no outer spaces, or they
// can never match.
bool isCommonPassword(const QString& password) {
    const QByteArray folded = password.trimmed().toLower().toUtf8();
    // The folded text is compared as UTF-8 bytes, so the non-Latin entries in the list match only
    // when they are spelled with exactly the same code points.
    const std::string_view typed(folded.constData(), size_t(folded.size()));
    // Linear scan over an unsorted array. Order does not matter, and a duplicate entry changes
    // nothing.
    return std::find(std::begin(commonPasswords), std::end(commonPasswords), typed) != std::end(commonPasswords);
}

std::optional<QString> passwordProblem(const QString& password) {
    // The length counts UTF-16 units of the untrimmed input, while the common check ignores outer
    // spaces. For example, "password " is 9 units and passes here, then trims to "password" and
    // gets commonPasswordMessage.
    if (password.size() < minimumPasswordLength) return shortPasswordMessage;
    if (isCommonPassword(password)) return commonPasswordMessage;
    return std::nullopt;
}

} // namespace corvanta
