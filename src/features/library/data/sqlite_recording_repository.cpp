/*
 * Stores and reads Recording rows in the SQLite recordings table for SqliteRecordingRepository,
 * handing each statement to AppDatabase::run as a lambda. Writes go through Binder, which numbers
 * parameters from 1 in call order and binds NULL for an absent optional. Reads go through
 * SqliteQuery, which prepares on the raw sqlite3 handle and steps each row into SqliteRowReader.
 * The reader checks each column's storage type and throws FormatError naming the row's uuid when a
 * value does not fit. Every query here skips rows that have a deleted_at, and each write that
 * stamps a time takes it from m_now before the lambda is queued.
 */
#include "features/library/data/sqlite_recording_repository.h"

#include "core/model/utf8.h"
#include "core/database/app_database.h"
#include "core/errors/app_error.h"
#include "features/library/data/recording_columns.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace corvanta {

namespace {

// The columns a Recording is read from, in the order `readRow` expects them.
constexpr const char* kSelectColumns =
    "SELECT uuid, tracking_number, order_number, file_name, local_path, started_at, finished_at, "
    "duration_seconds, file_size, sha256, recording_status, is_returned, sync_status, fps, audio_enabled, "
    "camera_id, camera_name, resolution_width, resolution_height, weight_value, weight_unit, "
    "weight_measured_at, compressed_path, compressed_size, compression_status, compressed_at, sync_progress, "
    "sync_error, drive_file_id, drive_url, share_url, uploaded_at, google_account_email FROM recordings ";

// The 28 placeholders follow this column list, ending with created_at and updated_at. Binder
// numbers parameters by how many calls came before, so writeRecordingColumns must bind exactly
// this many values in exactly this order.
constexpr const char* kInsert =
    "INSERT INTO recordings (uuid, tracking_number, order_number, file_name, local_path, started_at, finished_at, "
    "duration_seconds, resolution_width, resolution_height, fps, audio_enabled, camera_id, camera_name, "
    "weight_value, weight_unit, weight_measured_at, file_size, sha256, recording_status, is_returned, "
    "sync_status, compressed_path, compressed_size, compression_status, compressed_at, created_at, updated_at) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

} // namespace

// Walks the tracking number index backwards from the newest finish: no sort, no table scan.
const char* const kLatestByTrackingCondition =
    "WHERE tracking_number = ? AND deleted_at IS NULL ORDER BY finished_at DESC LIMIT 1";

namespace {

// Positional binding with NULL for an absent value.
class Binder {
public:
    // Holds only a reference, so the statement must outlive the Binder.
    explicit Binder(SQLite::Statement& statement) : m_statement(statement) {}

    Binder& text(const QString& value) {
        // The pre-increment sends the first bind to parameter 1, since SQLite numbers parameters
        // from 1. Every call, null() included, uses up exactly one position.
        m_statement.bind(++m_index, utf8(value));
        return *this;
    }
    Binder& text(const std::optional<QString>& value) {
        if (value) return text(*value);
        return null();
    }
    Binder& integer(qint64 value) {
        m_statement.bind(++m_index, static_cast<int64_t>(value));
        return *this;
    }
    template <class I>
    Binder& integer(const std::optional<I>& value) {
        if (value) return integer(static_cast<qint64>(*value));
        return null();
    }
    // Stored as INTEGER 1 or 0, which SqliteRowReader::flag reads back as true only for exactly 1.
    Binder& boolean(bool value) { return integer(value ? 1 : 0); }
    Binder& real(double value) {
        m_statement.bind(++m_index, value);
        return *this;
    }
    Binder& real(const std::optional<double>& value) {
        if (value) return real(*value);
        return null();
    }
    // Times go in as their toIsoLocalText form, the text that parsedTime reads back; no time is
    // bound as a number here.
    Binder& time(const QDateTime& value) { return text(toIsoLocalText(value)); }
    Binder& time(const std::optional<QDateTime>& value) {
        if (value) return time(*value);
        return null();
    }
    Binder& null() {
        // Binding with only an index binds SQL NULL to that position.
        m_statement.bind(++m_index);
        return *this;
    }

private:
    SQLite::Statement& m_statement;
    // Counts the parameters bound so far. After text(a).text(b) it is 2, and the next bind goes to
    // ?3.
    int m_index = 0;
};

// Reads one row into a Recording; a required column without a value of its type fails the row.
class SqliteRowReader {
public:
    // Reads from a statement it does not own; SqliteQuery steps it and finalizes it.
    explicit SqliteRowReader(sqlite3_stmt* statement) : m_statement(statement) {}

    // Fills `r` where it lies: moving a finished Recording into a long listing costs as much as
    // reading it.
    void read(Recording& r) { readRecordingColumns(*this, r); }

    // What readRecordingColumns asks of a row.
    bool flag(int column) const {
        // Only an INTEGER cell equal to 1 is true. NULL, 0, 2 and a TEXT '1' all read as false.
        return type(column) == SQLITE_INTEGER && sqlite3_column_int64(m_statement, column) == 1;
    }
    bool requiredFlag(int column, const char* name) const {
        // Only NULL fails here; any other value that is not INTEGER 1 falls through to flag and
        // reads as false.
        if (type(column) == SQLITE_NULL) fail(column, name);
        return flag(column);
    }
    int type(int column) const { return sqlite3_column_type(m_statement, column); }

    // Marked [[noreturn]], so each check can call it and then carry on as if the value were valid.
    [[noreturn]] void fail(int column, const char* name) const {
        // Column 0 is uuid in kSelectColumns, so the message names the failing row; a NULL uuid
        // shows as '?'.
        const auto* uuid = sqlite3_column_text(m_statement, 0);
        throw FormatError(QStringLiteral("Recording %1 has no valid value in column %2 (found %3).")
                              .arg(uuid ? QString::fromUtf8(reinterpret_cast<const char*>(uuid)) : QStringLiteral("?"),
                                   QLatin1String(name), typeName(type(column))));
    }

    static QString typeName(int type) {
        switch (type) {
        case SQLITE_NULL: return QStringLiteral("NULL");
        case SQLITE_INTEGER: return QStringLiteral("INTEGER");
        case SQLITE_FLOAT: return QStringLiteral("REAL");
        case SQLITE_TEXT: return QStringLiteral("TEXT");
        // The only storage type left after the four above is SQLITE_BLOB.
        default: return QStringLiteral("BLOB");
        }
    }

    // Columns that hold the same few values row after row (the desk's camera, the Drive account)
    // share the previous row's text instead of decoding and allocating it again.
    std::optional<QString> optionalRepeatedText(int column, const char* name) const {
        const int t = type(column);
        if (t == SQLITE_NULL) return std::nullopt;
        if (t != SQLITE_TEXT) fail(column, name);
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column));
        auto& last = m_lastText[static_cast<std::size_t>(column)];
        // Decodes only when nothing is cached yet or the bytes differ from the last row's for this
        // column; otherwise it returns the cached QString, and that copy shares its data. Example:
        // three rows with the same camera_name decode it once. The bytes are copied into
        // last.bytes because SQLite's pointer is only good until the next step.
        if (last.text.isNull() || std::string_view(bytes, size) != last.bytes) {
            last.bytes.assign(bytes, size);
            last.text = textAt(column);
        }
        return last.text;
    }

    QString textAt(int column) const {
        // sqlite3_column_text is called before sqlite3_column_bytes, the order SQLite documents
        // for the byte count to describe the returned text.
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        return QString::fromUtf8(bytes, sqlite3_column_bytes(m_statement, column));
    }

    QString requiredText(int column, const char* name) const {
        // Only TEXT passes, so an INTEGER or BLOB in a text column fails the row instead of being
        // converted.
        if (type(column) != SQLITE_TEXT) fail(column, name);
        return textAt(column);
    }
    std::optional<QString> optionalText(int column, const char* name) const {
        const int t = type(column);
        if (t == SQLITE_NULL) return std::nullopt;
        if (t != SQLITE_TEXT) fail(column, name);
        return textAt(column);
    }
    qint64 requiredInteger(int column, const char* name) const {
        if (type(column) != SQLITE_INTEGER) fail(column, name);
        // The type was checked to be INTEGER just above, so no conversion happens here.
        return sqlite3_column_int64(m_statement, column);
    }
    std::optional<qint64> optionalInteger(int column, const char* name) const {
        const int t = type(column);
        if (t == SQLITE_NULL) return std::nullopt;
        if (t != SQLITE_INTEGER) fail(column, name);
        return sqlite3_column_int64(m_statement, column);
    }
    // SQLite hands back a whole REAL as an INTEGER; both are reals here.
    std::optional<double> optionalReal(int column, const char* name) const {
        const int t = type(column);
        if (t == SQLITE_NULL) return std::nullopt;
        if (t != SQLITE_FLOAT && t != SQLITE_INTEGER) fail(column, name);
        return sqlite3_column_double(m_statement, column);
    }
    QDateTime parsedTime(int column, const char* name) const {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        const int size = sqlite3_column_bytes(m_statement, column);
        // Stored times are ASCII; widen without a UTF-8 decoder.
        char16_t buffer[32];
        // Empty text, or text longer than the 32-slot buffer, fails before the copy, so the loop
        // below never writes past the buffer.
        if (size <= 0 || size > 32) fail(column, name);
        // Each byte is widened on its own. Going through unsigned char keeps a byte above 127 from
        // becoming negative.
        for (int i = 0; i < size; ++i) buffer[i] = static_cast<unsigned char>(bytes[i]);
        auto time = m_times.read(QStringView(buffer, size));
        // Text that m_times cannot turn into a valid QDateTime fails the row instead of yielding
        // an invalid time.
        if (!time.isValid()) fail(column, name);
        return time;
    }
    QDateTime requiredTime(int column, const char* name) const {
        if (type(column) != SQLITE_TEXT) fail(column, name);
        return parsedTime(column, name);
    }
    std::optional<QDateTime> optionalTime(int column, const char* name) const {
        const int t = type(column);
        if (t == SQLITE_NULL) return std::nullopt;
        if (t != SQLITE_TEXT) fail(column, name);
        return parsedTime(column, name);
    }

    // A status column: read straight from the stored bytes, no text made per row.
    template <class E>
    E requiredStatus(int column, const char* name) const {
        if (type(column) != SQLITE_TEXT) fail(column, name);
        return statusAt<E>(column);
    }
    template <class E>
    E optionalStatus(int column, const char* name) const {
        const int t = type(column);
        // Unlike requiredStatus, a NULL status is not an error here: it becomes the enum's
        // value-initialised value.
        if (t == SQLITE_NULL) return E{};
        if (t != SQLITE_TEXT) fail(column, name);
        return statusAt<E>(column);
    }
    template <class E>
    E statusAt(int column) const {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column));
        // The name is matched straight from SQLite's bytes, with E{} passed as fromName's second
        // argument.
        return fromName<E>(std::string_view(bytes, size), E{});
    }

    // The few texts of the unit column are shared, not allocated once per row.
    QString vocabularyText(int column, const char* name) const {
        // Function-local statics are built once; returning one hands out a shared copy instead of
        // allocating a new string.
        static const QString known[] = {QStringLiteral("kg"), QStringLiteral("g"), QStringLiteral("lb")};
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        const int size = sqlite3_column_bytes(m_statement, column);
        // Example: a stored 'kg' equals known[0], which is returned. A stored 'oz' matches none of
        // them and is decoded by requiredText, which checks the type again.
        const QLatin1String text(bytes, size);
        for (const auto& candidate : known) {
            if (candidate == text) return candidate;
        }
        return requiredText(column, name);
    }
    QString requiredVocabulary(int column, const char* name) const {
        if (type(column) != SQLITE_TEXT) fail(column, name);
        return vocabularyText(column, name);
    }
    std::optional<QString> optionalVocabulary(int column, const char* name) const {
        const int t = type(column);
        if (t == SQLITE_NULL) return std::nullopt;
        if (t != SQLITE_TEXT) fail(column, name);
        return vocabularyText(column, name);
    }

private:
    // Cache slot for optionalRepeatedText: the raw bytes the next row is compared against, and
    // their decoded text.
    struct LastText {
        std::string bytes;
        QString text;
    };

    sqlite3_stmt* m_statement;
    // Mutable because the const reading methods parse through it.
    mutable IsoLocalTextReader m_times;
    // One slot per column of kSelectColumns, which selects 33 columns. Indexing by column number
    // relies on that count.
    mutable std::array<LastText, 33> m_lastText;
};

// Runs a query straight on the C interface: rows are read column by column without the wrapper's
// per-column objects (a full library listing reads millions of cells). Errors are the access
// layer's own exception.
class SqliteQuery {
public:
    // Borrows the raw handle from db, so the SQLite::Database must stay open for as long as this
    // object lives.
    SqliteQuery(SQLite::Database& db, const std::string& sql) : m_db(db.getHandle()) {
        const int rc = sqlite3_prepare_v2(m_db, sql.c_str(), static_cast<int>(sql.size()), &m_statement, nullptr);
        // When prepare fails, the constructor throws, so the destructor never runs.
        if (rc != SQLITE_OK) throw SQLite::Exception(m_db, rc);
    }
    // Copying is deleted below because two copies would finalize the same statement.
    ~SqliteQuery() { sqlite3_finalize(m_statement); }
    SqliteQuery(const SqliteQuery&) = delete;
    SqliteQuery& operator=(const SqliteQuery&) = delete;

    void bindText(int index, const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary string such as the result of
        // utf8() may be gone before the first step.
        check(sqlite3_bind_text(m_statement, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    }
    void bindInteger(int index, qint64 value) { check(sqlite3_bind_int64(m_statement, index, value)); }

    std::vector<Recording> readAll() {
        std::vector<Recording> rows;
        SqliteRowReader reader(m_statement);
        for (;;) {
            const int rc = sqlite3_step(m_statement);
            // SQLITE_DONE ends the loop. Any code other than SQLITE_ROW, a busy database included,
            // throws SQLite::Exception, and the rows read so far are dropped.
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) throw SQLite::Exception(m_db, rc);
            // The Recording is default-constructed inside the vector and filled in place. If read
            // throws, the exception leaves readAll with that row only partly filled.
            reader.read(rows.emplace_back());
        }
        return rows;
    }

private:
    void check(int rc) const {
        if (rc != SQLITE_OK) throw SQLite::Exception(m_db, rc);
    }

    // Borrowed from the SQLite::Database; used only to build error exceptions.
    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
};

} // namespace

SqliteRecordingRepository::SqliteRecordingRepository(std::shared_ptr<AppDatabase> database,
                                                     std::function<QDateTime()> now)
    : m_database(std::move(database)), m_now(std::move(now)) {
    // Calling an empty std::function would throw, so a missing clock is replaced with the current
    // local time.
    if (!m_now) m_now = [] { return QDateTime::currentDateTime(); };
}

// Called on the caller's side, before anything is queued, so the stamp records when the call was
// made, not when the worker runs it.
QString SqliteRecordingRepository::nowText() const { return toIsoLocalText(m_now()); }

QCoro::Task<> SqliteRecordingRepository::insert(Recording r) {
    const auto now = nowText();
    // r is moved into the lambda, which runs later on the database worker. The task that run gives
    // back is returned unchanged.
    return m_database->run([r = std::move(r), now](SQLite::Database& db) {
        SQLite::Statement statement(db, kInsert);
        Binder binder(statement);
        writeRecordingColumns(binder, r, now);
        statement.exec();
    });
}

QCoro::Task<std::vector<Recording>> SqliteRecordingRepository::getRecent(int limit) {
    // The rows travel back behind a pointer: a future hands its result out by copy.
    auto query = m_database->run([limit](SQLite::Database& db) {
        // A negative limit becomes a negative LIMIT, which SQLite treats as no limit. A limit of
        // zero yields no rows.
        SqliteQuery q(db, std::string(kSelectColumns) + "WHERE deleted_at IS NULL ORDER BY finished_at DESC LIMIT ?");
        q.bindInteger(1, limit);
        return std::make_shared<std::vector<Recording>>(q.readAll());
    });
    const auto rows = co_await std::move(query);
    co_return std::move(*rows);
}

QCoro::Task<std::vector<Recording>> SqliteRecordingRepository::getByUuids(QStringList uuids) {
    auto query = m_database->run([uuids](SQLite::Database& db) {
        // An empty list gives 'IN (NULL)', which matches no row, so the statement stays valid and
        // returns nothing. Example: three uuids give '?,?,?', bound to 1, 2 and 3 below.
        std::string placeholders = uuids.isEmpty() ? "NULL" : "?";
        for (qsizetype i = 1; i < uuids.size(); ++i) placeholders += ",?";
        SqliteQuery q(db, std::string(kSelectColumns) + "WHERE deleted_at IS NULL AND uuid IN (" + placeholders +
                        ") ORDER BY finished_at DESC");
        for (qsizetype i = 0; i < uuids.size(); ++i) q.bindText(static_cast<int>(i + 1), utf8(uuids[i]));
        return std::make_shared<std::vector<Recording>>(q.readAll());
    });
    const auto rows = co_await std::move(query);
    co_return std::move(*rows);
}

QCoro::Task<> SqliteRecordingRepository::softDelete(QString uuid, QString newLocalPath) {
    const auto now = nowText();
    return m_database->run([uuid, newLocalPath, now](SQLite::Database& db) {
        SQLite::Statement statement(
            db, "UPDATE recordings SET local_path = ?, deleted_at = ?, updated_at = ? WHERE uuid = ?");
        // deleted_at and updated_at get the same stamp. The row stays in the table, but every
        // query here skips it from now on.
        Binder(statement).text(newLocalPath).text(now).text(now).text(uuid);
        statement.exec();
    });
}

QCoro::Task<> SqliteRecordingRepository::markDeleted(QString uuid) {
    const auto now = nowText();
    return m_database->run([uuid, now](SQLite::Database& db) {
        SQLite::Statement statement(
            db, "UPDATE recordings SET recording_status = ?, updated_at = ?, deleted_at = ? WHERE uuid = ?");
        // Unlike softDelete, local_path is left as it is and the stored status becomes deleted.
        Binder(statement).text(nameText(StoredRecordingStatus::deleted)).text(now).text(now).text(uuid);
        statement.exec();
    });
}

QCoro::Task<std::vector<Recording>> SqliteRecordingRepository::getExpiredBefore(QDateTime cutoff) {
    const auto cutoffText = toIsoLocalText(cutoff);
    auto query = m_database->run([cutoffText](SQLite::Database& db) {
        // The comparison is inclusive, so a recording that finished exactly at the cutoff is
        // returned; rows come oldest first. The cutoff is compared as text in the same
        // toIsoLocalText form the writes store.
        SqliteQuery q(db, std::string(kSelectColumns) + "WHERE deleted_at IS NULL AND finished_at <= ? ORDER BY finished_at ASC");
        q.bindText(1, utf8(cutoffText));
        return std::make_shared<std::vector<Recording>>(q.readAll());
    });
    const auto rows = co_await std::move(query);
    co_return std::move(*rows);
}

QCoro::Task<std::vector<Recording>> SqliteRecordingRepository::getUnderPath(QString path) {
    // Compared as text, not with LIKE, so '%' and '_' in folder names match only themselves.
    QString folder = path;
    while (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))) folder.chop(1);
    // Example: '/data/rec//' is trimmed to '/data/rec'. It then matches '/data/rec',
    // '/data/rec/a.mp4' and '/data/rec\a.mp4', but not '/data/records/a.mp4'. The size check keeps
    // a one-character path such as '/' from being trimmed to nothing.
    const std::string exact = utf8(folder);
    const std::string slash = utf8(folder + QLatin1Char('/'));
    const std::string backslash = utf8(folder + QLatin1Char('\\'));
    auto query = m_database->run([exact, slash, backslash](SQLite::Database& db) {
        // ?1, ?2 and ?3 are numbered parameters. Each is used more than once in the condition but
        // bound only once below.
        SqliteQuery q(db, std::string(kSelectColumns) +
                        "WHERE deleted_at IS NULL AND (local_path = ?1 OR substr(local_path, 1, length(?2)) = ?2 "
                        "OR substr(local_path, 1, length(?3)) = ?3) ORDER BY finished_at ASC");
        q.bindText(1, exact);
        q.bindText(2, slash);
        q.bindText(3, backslash);
        return std::make_shared<std::vector<Recording>>(q.readAll());
    });
    const auto rows = co_await std::move(query);
    co_return std::move(*rows);
}

QCoro::Task<std::vector<Recording>> SqliteRecordingRepository::getByCompressionStatus(CompressionStatus status) {
    const auto statusText = nameText(status);
    auto query = m_database->run([statusText](SQLite::Database& db) {
        SqliteQuery q(db, std::string(kSelectColumns) +
                        "WHERE deleted_at IS NULL AND compression_status = ? ORDER BY finished_at ASC");
        q.bindText(1, utf8(statusText));
        return std::make_shared<std::vector<Recording>>(q.readAll());
    });
    const auto rows = co_await std::move(query);
    co_return std::move(*rows);
}

QCoro::Task<std::optional<Recording>> SqliteRecordingRepository::getLatestByTrackingNumber(QString trackingNumber) {
    const std::string code = utf8(trackingNumber);
    auto query = m_database->run([code](SQLite::Database& db) {
        // The condition ends in LIMIT 1, so the vector holds at most one row: the newest by
        // finished_at.
        SqliteQuery q(db, std::string(kSelectColumns) + kLatestByTrackingCondition);
        q.bindText(1, code);
        return std::make_shared<std::vector<Recording>>(q.readAll());
    });
    const auto rows = co_await std::move(query);
    if (rows->empty()) co_return std::nullopt;
    co_return std::move(rows->front());
}

QCoro::Task<> SqliteRecordingRepository::updateCompression(CompressionStatus status, QString uuid,
                                                           std::optional<QString> compressedPath,
                                                           std::optional<qint64> compressedSize) {
    const auto now = nowText();
    return m_database->run([status, uuid, compressedPath, compressedSize, now](SQLite::Database& db) {
        SQLite::Statement statement(db, "UPDATE recordings SET compression_status = ?, compressed_path = ?, "
                                        "compressed_size = ?, compressed_at = ?, updated_at = ? WHERE uuid = ?");
        Binder binder(statement);
        binder.text(nameText(status)).text(compressedPath).integer(compressedSize);
        // compressed_at is stamped only for a finished compression; any other status clears it. An
        // absent path or size also binds NULL, which clears that column.
        if (status == CompressionStatus::compressed) {
            binder.text(now);
        } else {
            binder.null();
        }
        binder.text(now).text(uuid);
        statement.exec();
    });
}

QCoro::Task<> SqliteRecordingRepository::updateSyncStatus(QStringList uuids, SyncStatus status) {
    // No statement for an empty list, but the same answer as every other operation on a database
    // that is not open.
    if (uuids.isEmpty()) return m_database->run([](SQLite::Database&) {});
    const auto now = nowText();
    return m_database->run([uuids, status, now](SQLite::Database& db) {
        std::string sql = "UPDATE recordings SET sync_status = ?, sync_error = NULL, "
                          "sync_progress = CASE WHEN ? = 'pending' THEN 0 ELSE sync_progress END, "
                          "updated_at = ? WHERE uuid IN (";
        // Example: two uuids give 'IN (?,?)' and five parameters in all: status, status, now,
        // uuid1, uuid2.
        for (qsizetype i = 0; i < uuids.size(); ++i) sql += i == 0 ? "?" : ",?";
        sql += ")";
        SQLite::Statement statement(db, sql);
        Binder binder(statement);
        // The status is bound twice: once as the new value, and once for the CASE, which resets
        // sync_progress to 0 only when the status name equals 'pending'.
        binder.text(nameText(status)).text(nameText(status)).text(now);
        for (const auto& uuid : uuids) binder.text(uuid);
        statement.exec();
    });
}

QCoro::Task<> SqliteRecordingRepository::updateUploadProgress(QString uuid, double progress) {
    // NaN would be stored as NULL; it means no progress yet.
    const double limited = std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0);
    const auto now = nowText();
    return m_database->run([uuid, limited, now](SQLite::Database& db) {
        SQLite::Statement statement(db, "UPDATE recordings SET sync_status = ?, sync_progress = ?, sync_error = NULL, "
                                        "updated_at = ? WHERE uuid = ?");
        // Each progress report also sets the status to uploading and clears any earlier error.
        Binder(statement).text(nameText(SyncStatus::uploading)).real(limited).text(now).text(uuid);
        statement.exec();
    });
}

QCoro::Task<> SqliteRecordingRepository::markUploaded(QString uuid, QString driveFileId, QString driveUrl,
                                                      QString shareUrl, QString googleAccountEmail) {
    const auto now = nowText();
    return m_database->run([uuid, driveFileId, driveUrl, shareUrl, googleAccountEmail, now](SQLite::Database& db) {
        // Progress is set to 1.0 in the SQL itself, and uploaded_at and updated_at get the same
        // stamp.
        SQLite::Statement statement(db, "UPDATE recordings SET sync_status = ?, sync_progress = 1.0, sync_error = NULL, "
                                        "drive_file_id = ?, drive_url = ?, share_url = ?, google_account_email = ?, "
                                        "uploaded_at = ?, updated_at = ? WHERE uuid = ?");
        Binder(statement)
            .text(nameText(SyncStatus::uploaded))
            .text(driveFileId)
            .text(driveUrl)
            .text(shareUrl)
            .text(googleAccountEmail)
            .text(now)
            .text(now)
            .text(uuid);
        statement.exec();
    });
}

QCoro::Task<> SqliteRecordingRepository::markUploadFailed(QString uuid, QString error) {
    const auto now = nowText();
    return m_database->run([uuid, error, now](SQLite::Database& db) {
        SQLite::Statement statement(
            db, "UPDATE recordings SET sync_status = ?, sync_error = ?, updated_at = ? WHERE uuid = ?");
        // Only status, error and updated_at change; the stored progress and any Drive fields stay
        // as they are.
        Binder(statement).text(nameText(SyncStatus::failed)).text(error).text(now).text(uuid);
        statement.exec();
    });
}

QCoro::Task<> SqliteRecordingRepository::markRemoteDeleted(QString uuid) {
    const auto now = nowText();
    return m_database->run([uuid, now](SQLite::Database& db) {
        // Puts the row back to localOnly and clears every Drive field. sync_progress becomes NULL
        // rather than 0.
        SQLite::Statement statement(db, "UPDATE recordings SET sync_status = ?, sync_progress = NULL, sync_error = NULL, "
                                        "drive_file_id = NULL, drive_url = NULL, share_url = NULL, uploaded_at = NULL, "
                                        "google_account_email = NULL, updated_at = ? WHERE uuid = ?");
        Binder(statement).text(nameText(SyncStatus::localOnly)).text(now).text(uuid);
        statement.exec();
    });
}

} // namespace corvanta
