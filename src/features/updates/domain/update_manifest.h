#pragma once

#include <QMap>
#include <QString>

namespace corvanta {

// Reads the published manifest: CSV as a spreadsheet exports it, the first non-blank row holding
// the keys and the second the values. Keys are trimmed (a leading byte-order mark dropped),
// values trimmed, a later column wins over an earlier one with the same key.
// Throws FormatError "ไม่พบข้อมูลเวอร์ชัน" when fewer than two non-blank rows remain.
[[nodiscard]] QMap<QString, QString> parseUpdateManifest(const QString& text);

} // namespace corvanta
