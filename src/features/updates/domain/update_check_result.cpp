/*
 * Orders dotted version strings by their first four numeric parts.
 */
#include "features/updates/domain/update_check_result.h"

#include <QStringList>

#include <array>

namespace corvanta {

namespace {

// Parts past the fourth are ignored and an unreadable part becomes 0: "1.2" gives {1,2,0,0},
// "1.x.3" gives {1,0,3,0}.
std::array<qlonglong, 4> versionParts(const QString& version) {
    std::array<qlonglong, 4> parts{};
    const auto pieces = version.split(QLatin1Char('.'));
    for (int i = 0; i < 4 && i < pieces.size(); ++i) {
        bool ok = false;
        const auto value = pieces[i].toLongLong(&ok);
        parts[static_cast<std::size_t>(i)] = ok ? value : 0;
    }
    return parts;
}

} // namespace

int UpdateCheckResult::compareVersions(const QString& a, const QString& b) {
    const auto left = versionParts(a);
    const auto right = versionParts(b);
    for (std::size_t i = 0; i < left.size(); ++i) {
        // The first part that differs decides, compared as numbers, so "1.10" is newer than "1.9".
        if (left[i] != right[i]) return left[i] > right[i] ? 1 : -1;
    }
    return 0;
}

} // namespace corvanta
