#pragma once

// The registry's rows as libpq sees them; used by the PostgreSQL repository only.

#include "core/model/utf8.h"
#include "features/library/data/recording_outbox.h"
#include "features/library/domain/recording.h"

#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace pqxx {
class result;
class transaction_base;
} // namespace pqxx

namespace corvanta::registry {

// "SELECT <the columns RowReader reads> FROM recordings " (times as the library's text form).
extern const char* const kSelectColumns;
// The insert of one row, its parameters in the order `Values` builds them for `insert`.
extern const char* const kInsertColumns;


// One text per column, in the insert's order; the outbox keeps exactly this.
class Values {
public:
    Values& text(const QString& value) {
        m_values.emplace_back(utf8(value));
        return *this;
    }
    Values& text(const std::optional<QString>& value) { return value ? text(*value) : null(); }
    Values& integer(qint64 value) {
        m_values.emplace_back(std::to_string(value));
        return *this;
    }
    template <class I>
    Values& integer(const std::optional<I>& value) {
        return value ? integer(static_cast<qint64>(*value)) : null();
    }
    Values& real(const std::optional<double>& value) {
        if (!value) return null();
        m_values.emplace_back(QString::number(*value, 'g', 17).toStdString());
        return *this;
    }
    Values& boolean(bool value) {
        m_values.emplace_back(value ? "true" : "false");
        return *this;
    }
    Values& time(const QDateTime& value) { return text(toIsoLocalText(value)); }
    Values& time(const std::optional<QDateTime>& value) { return value ? time(*value) : null(); }
    Values& null() {
        m_values.emplace_back();
        return *this;
    }
    RegistryRowValues take() { return std::move(m_values); }

private:
    RegistryRowValues m_values;
};

// Runs `sql` with `values` as its parameters.
pqxx::result execute(pqxx::transaction_base& transaction, const std::string& sql, const RegistryRowValues& values);

// Every row of a query that selected kSelectColumns; a row without a value a Recording needs fails
// with a FormatError.
[[nodiscard]] std::shared_ptr<std::vector<Recording>> readAll(const pqxx::result& result);

} // namespace corvanta::registry
