#pragma once

#include <QString>

#include <string>

namespace corvanta {

// Text for the libraries that take std::string (SQLite, JSON, libpq): always UTF-8.
[[nodiscard]] inline std::string utf8(const QString& text) { return text.toStdString(); }

} // namespace corvanta
