/*
 * Turns the manifest's CSV text into a key-value map and then into a checked UpdateCheckResult.
 * csvRows tokenizes the text and parseUpdateManifest pairs the first two non-blank rows as keys
 * and values. readSignedManifest, meant for a verified manifest, then requires and validates the
 * fields an installer download depends on.
 */
#include "features/updates/domain/update_manifest.h"

#include "core/errors/app_error.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

namespace corvanta {

namespace {

// Fields separated by commas; a field may be quoted, with "" standing for one quote inside it;
// rows end with CR LF, LF or CR (inside quotes those are part of the field).
QList<QStringList> csvRows(const QString& text) {
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    // Records that the current row has content, so a last row with no closing line break is still
    // kept, even one that is only an empty quoted field such as "".
    bool rowStarted = false;
    const auto endField = [&] {
        row.append(field);
        field.clear();
    };
    const auto endRow = [&] {
        endField();
        rows.append(row);
        row.clear();
        rowStarted = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Inside quotes, a doubled quote is one literal quote and a single quote closes
                // the field. A quote that never closes takes the rest of the text, line breaks
                // included, into the field.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field.append(c);
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field.append(c);
            }
            continue;
        }
        // A quote in the middle of an unquoted field also opens quoting, so ab"c" reads as abc.
        if (c == QLatin1Char('"')) {
            quoted = true;
            rowStarted = true;
        } else if (c == QLatin1Char(',')) {
            endField();
            rowStarted = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR LF is consumed as one break. Every break ends a row, even an empty one, so empty
            // lines become one-field empty rows that the caller drops as blank.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) ++i;
            endRow();
        } else {
            field.append(c);
            rowStarted = true;
        }
    }
    if (rowStarted || !field.isEmpty()) endRow();
    return rows;
}

bool isBlank(const QStringList& row) {
    for (const auto& field : row) {
        if (!field.trimmed().isEmpty()) return false;
    }
    return true;
}

} // namespace

QMap<QString, QString> parseUpdateManifest(const QString& text) {
    QList<QStringList> rows;
    for (auto& row : csvRows(text)) {
        if (!isBlank(row)) rows.append(std::move(row));
    }
    // Blank rows are dropped first, so leading empty lines do not shift which row holds the keys.
    if (rows.size() < 2) throw FormatError(QStringLiteral("ไม่พบข้อมูลเวอร์ชัน"));
    QMap<QString, QString> values;
    const auto& header = rows[0];
    const auto& valueRow = rows[1];
    // Values beyond the header's length are ignored. A missing value becomes an empty string,
    // which readSignedManifest treats as absent for its required keys. Rows after the second are
    // never read.
    for (qsizetype column = 0; column < header.size(); ++column) {
        QString key = header[column];
        // Only the first byte-order mark found in a key is removed, wherever it sits.
        const auto mark = key.indexOf(QChar(0xFEFF));
        if (mark >= 0) key.remove(mark, 1);
        values.insert(key.trimmed(), column < valueRow.size() ? valueRow[column].trimmed() : QString());
    }
    return values;
}

bool isPlainVersion(const QString& version) {
    // Anchored at the very end: "$" would also take a version that ends in a line break.
    static const QRegularExpression plain(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,9}(\\.[0-9]{1,9}){0,3}")));
    // The nine-digit cap keeps every part well within the 64-bit numbers that versionParts
    // compares. Leading zeros, as in 01.2, still pass.
    return plain.match(version).hasMatch();
}

UpdateCheckResult readSignedManifest(const QMap<QString, QString>& values, const QString& currentVersion,
                                     const QDateTime& now) {
    const auto incomplete = [] { return FormatError(QStringLiteral("ข้อมูลเวอร์ชันไม่ครบหรือไม่ถูกต้อง ไม่อนุญาตให้อัปเดต")); };
    // All four required keys must be present before any is parsed; download_url and release_notes
    // are optional and read as empty when missing.
    for (const auto* key : {"latest_version", "sha256", "length", "expires"}) {
        if (values.value(QLatin1String(key)).isEmpty()) throw incomplete();
    }
    const QString version = values.value(QStringLiteral("latest_version"));
    if (!isPlainVersion(version)) throw FormatError(QStringLiteral("หมายเลขเวอร์ชันไม่ถูกต้อง ไม่อนุญาตให้อัปเดต"));
    static const QRegularExpression hexDigest(QRegularExpression::anchoredPattern(QStringLiteral("[0-9A-Fa-f]{64}")));
    const QString digest = values.value(QStringLiteral("sha256"));
    bool lengthRead = false;
    const qint64 length = values.value(QStringLiteral("length")).toLongLong(&lengthRead);
    const QDateTime expires = QDateTime::fromString(values.value(QStringLiteral("expires")), Qt::ISODate);
    // toLongLong fails for text such as "12 bytes". Zero or negative lengths get the same message
    // as a missing field.
    if (!hexDigest.match(digest).hasMatch() || !lengthRead || length < 1 || !expires.isValid()) throw incomplete();
    // A manifest that expires exactly at now is still accepted; only an expiry strictly before now
    // refuses it.
    if (expires < now) throw FormatError(QStringLiteral("ข้อมูลเวอร์ชันหมดอายุแล้ว ไม่อนุญาตให้อัปเดต"));
    return {
        .currentVersion = currentVersion,
        .latestVersion = version,
        .sha256 = digest.toUpper(),
        .downloadUrl = values.value(QStringLiteral("download_url")),
        .releaseNotes = values.value(QStringLiteral("release_notes")),
        .length = length,
        .expires = expires,
    };
}

} // namespace corvanta
