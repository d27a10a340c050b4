#pragma once

#include "features/updates/domain/update_check_result.h"

#include <QMap>
#include <QString>

namespace corvanta {

// A manifest is a few lines; a station reads no more than this of one, and the release command
// signs nothing larger.
inline constexpr qint64 largestUpdateManifestBytes = 64 * 1024;

// Reads the published manifest: CSV as a spreadsheet exports it, the first non-blank row holding
// the keys and the second the values. Keys are trimmed (a leading byte-order mark dropped),
// values trimmed, a later column wins over an earlier one with the same key.
// Throws FormatError "ไม่พบข้อมูลเวอร์ชัน" when fewer than two non-blank rows remain.
[[nodiscard]] QMap<QString, QString> parseUpdateManifest(const QString& text);

// One to four whole numbers of up to nine digits, separated by dots: nothing else may reach an
// installer's file name.
[[nodiscard]] bool isPlainVersion(const QString& version);

// The manifest's values as a check result, once its signature has been verified. Refuses with a
// FormatError a manifest without `latest_version`, `sha256`, `length` or `expires`, a version that
// is not plain, a digest that is not 64 hexadecimal digits, a length that is not a positive number,
// and a manifest whose `expires` (ISO 8601, e.g. 2027-03-31T00:00:00Z) lies before `now`.
[[nodiscard]] UpdateCheckResult readSignedManifest(const QMap<QString, QString>& values, const QString& currentVersion,
                                                   const QDateTime& now);

} // namespace corvanta
