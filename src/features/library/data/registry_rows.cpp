/*
 * Holds the SQL text for reading and writing registry rows and turns results into Recordings.
 * execute binds a RegistryRowValues vector as libpq text parameters, with NULL for an absent
 * value. readAll feeds each result row through one RowReader, which implements the accessors
 * readRecordingColumns calls by column position and then reads station_name from the last column.
 */
#include "features/library/data/registry_rows.h"

#include "core/model/utf8.h"
#include "core/errors/app_error.h"
#include "features/library/data/recording_columns.h"

#include <pqxx/pqxx>

#include <cstdlib>
#include <string_view>

namespace corvanta::registry {

// Times are selected as text in local ISO form with milliseconds and no zone
// (YYYY-MM-DDTHH24:MI:SS.MS), which RowReader hands to IsoLocalTextReader. The select lists 34
// columns, with uuid at 0 and station_name at 33, and ends with a space so a caller can append a
// WHERE or ORDER BY.
#define CORVANTA_TIME(column) "to_char(" column ", 'YYYY-MM-DD\"T\"HH24:MI:SS.MS')"

// The columns a Recording is read from, in the order `RowReader` expects them.
const char* const kSelectColumns =
    "SELECT uuid, tracking_number, order_number, file_name, local_path, " CORVANTA_TIME("started_at") ", "
    CORVANTA_TIME("finished_at") ", duration_seconds, file_size, sha256, recording_status, is_returned, sync_status, "
    "fps, audio_enabled, camera_id, camera_name, resolution_width, resolution_height, weight_value, weight_unit, "
    CORVANTA_TIME("weight_measured_at") ", compressed_path, compressed_size, compression_status, "
    CORVANTA_TIME("compressed_at") ", sync_progress, sync_error, drive_file_id, drive_url, share_url, "
    CORVANTA_TIME("uploaded_at") ", google_account_email, station_name FROM recordings ";

#undef CORVANTA_TIME

// $1 to $28 follow the order of writeRecordingColumns, whose last two are created_at and
// updated_at from now. station_name is $29, so a values vector must hold 29 entries with the
// station last.
const char* const kInsertColumns =
    "INSERT INTO recordings (uuid, tracking_number, order_number, file_name, local_path, started_at, finished_at, "
    "duration_seconds, resolution_width, resolution_height, fps, audio_enabled, camera_id, camera_name, "
    "weight_value, weight_unit, weight_measured_at, file_size, sha256, recording_status, is_returned, "
    "sync_status, compressed_path, compressed_size, compression_status, compressed_at, created_at, updated_at, "
    "station_name) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, $18, $19, "
    "$20, $21, $22, $23, $24, $25, $26, $27, $28, $29)";

namespace {

// Parameters as libpq takes them: a null pointer is NULL.
std::vector<const char*> pointers(const RegistryRowValues& values) {
    std::vector<const char*> result;
    result.reserve(values.size());
    // The pointers point into values, so values must outlive their use; execute keeps both alive
    // for the whole call.
    for (const auto& value : values) result.push_back(value ? value->c_str() : nullptr);
    return result;
}

} // namespace

pqxx::result execute(pqxx::transaction_base& transaction, const std::string& sql, const RegistryRowValues& values) {
    const auto parameters = pointers(values);
    return transaction.exec_params(sql, pqxx::prepare::make_dynamic_params(parameters));
}

namespace {

// Reads one row into a Recording; a required column without a value of its type fails the row.
class RowReader {
public:
    void read(const pqxx::row& row, Recording& r) {
        m_row = &row;
        readRecordingColumns(*this, r);
        r.stationName = requiredText(33, "station_name");
    }

    // What readRecordingColumns asks of a row. The server keeps each column's type, so only a
    // missing value can fail here.
    QString requiredText(int column, const char* name) const {
        if (isNull(column)) fail(name);
        return textAt(column);
    }
    std::optional<QString> optionalText(int column, const char*) const {
        if (isNull(column)) return std::nullopt;
        return textAt(column);
    }
    std::optional<QString> optionalRepeatedText(int column, const char* name) const { return optionalText(column, name); }
    std::optional<QString> optionalVocabulary(int column, const char* name) const { return optionalText(column, name); }
    qint64 requiredInteger(int column, const char* name) const {
        if (isNull(column)) fail(name);
        return std::strtoll((*m_row)[column].c_str(), nullptr, 10);
    }
    std::optional<qint64> optionalInteger(int column, const char*) const {
        if (isNull(column)) return std::nullopt;
        return std::strtoll((*m_row)[column].c_str(), nullptr, 10);
    }
    std::optional<double> optionalReal(int column, const char*) const {
        if (isNull(column)) return std::nullopt;
        return std::strtod((*m_row)[column].c_str(), nullptr);
    }
    // PostgreSQL's text for true is "t", so NULL or any other text reads as false; requiredFlag
    // differs only in failing on NULL.
    bool flag(int column) const { return !isNull(column) && view(column) == "t"; }
    bool requiredFlag(int column, const char* name) const {
        if (isNull(column)) fail(name);
        return flag(column);
    }
    QDateTime requiredTime(int column, const char* name) {
        if (isNull(column)) fail(name);
        const auto time = m_times.read(QString::fromLatin1((*m_row)[column].c_str()));
        // A value that is present but not in the expected form fails the row just as a missing one
        // does.
        if (!time.isValid()) fail(name);
        return time;
    }
    std::optional<QDateTime> optionalTime(int column, const char* name) {
        if (isNull(column)) return std::nullopt;
        // A present but unreadable time still fails the row through requiredTime; only NULL gives
        // none.
        return requiredTime(column, name);
    }
    // A status text that names no value reads as the first value.
    template <class E>
    E requiredStatus(int column, const char*) const {
        return fromName<E>(view(column), E{});
    }
    template <class E>
    E optionalStatus(int column, const char* name) const {
        // Behaves exactly as requiredStatus; NULL gets no separate handling here.
        return requiredStatus<E>(column, name);
    }

private:
    [[nodiscard]] bool isNull(int column) const { return (*m_row)[column].is_null(); }
    [[nodiscard]] std::string_view view(int column) const {
        const auto field = (*m_row)[column];
        return {field.c_str(), field.size()};
    }

    [[noreturn]] void fail(const char* name) const {
        // The message names the row by column 0, the uuid, so a bad row reports which recording it
        // is.
        throw FormatError(QStringLiteral("Recording %1 has no valid value in column %2.")
                              .arg(QString::fromUtf8((*m_row)[0].c_str()), QLatin1String(name)));
    }

    QString textAt(int column) const {
        const auto field = (*m_row)[column];
        return QString::fromUtf8(field.c_str(), static_cast<qsizetype>(field.size()));
    }

    const pqxx::row* m_row = nullptr;
    IsoLocalTextReader m_times;
};

} // namespace

std::shared_ptr<std::vector<Recording>> readAll(const pqxx::result& result) {
    auto rows = std::make_shared<std::vector<Recording>>();
    rows->reserve(result.size());
    RowReader reader;
    // emplace_back makes the slot before read fills it; a failing row throws out of readAll, so
    // the caller gets no partial list.
    for (const auto& row : result) reader.read(row, rows->emplace_back());
    return rows;
}

} // namespace corvanta::registry
