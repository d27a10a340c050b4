/*
 * Builds the error types' stored data and turns any exception into operator-facing text. AppError
 * keeps the message both as a QString and as a UTF-8 copy, so what() can return a pointer that
 * lives as long as the error.
 */
#include "core/errors/app_error.h"

#include <algorithm>

namespace corvanta {

AppError::AppError(QString message) : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}

FileSystemError::FileSystemError(QString message, QString path)
    : AppError(std::move(message)), m_path(std::move(path)) {}

ProcessError::ProcessError(QString executable, QStringList arguments, QString message, int exitCode)
    : AppError(std::move(message)), m_executable(std::move(executable)), m_arguments(std::move(arguments)),
      m_exitCode(exitCode) {}

QString ProcessError::commandLine() const {
    const auto quoted = [](const QString& part) {
        // An argument gets quotes when it is empty or holds white space or a quote: say "hi"
        // becomes "say \"hi\"", and an empty argument becomes "".
        const bool plain = !part.isEmpty() && std::none_of(part.begin(), part.end(), [](QChar c) {
            return c.isSpace() || c == u'"' || c == u'\'';
        });
        if (plain) return part;
        QString escaped = part;
        // Backslashes are doubled before quotes are escaped, so an existing backslash cannot be
        // read as escaping an added quote.
        escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
        return u'"' + escaped + u'"';
    };
    QStringList parts{quoted(m_executable)};
    for (const auto& argument : m_arguments) parts << quoted(argument);
    return parts.join(u' ');
}

HttpError::HttpError(QString message, int statusCode, QString body)
    : AppError(std::move(message)), m_statusCode(statusCode), m_body(std::move(body)) {}

CameraError::CameraError(QString code, QString description)
    : AppError(description.isEmpty() ? code : description), m_code(std::move(code)),
      m_description(std::move(description)) {}

QString errorText(const std::exception& error) {
    if (const auto* app = dynamic_cast<const AppError*>(&error)) return app->message();
    return QString::fromUtf8(error.what());
}

QString errorText(const std::exception_ptr& error) {
    if (!error) return {};
    // Rethrowing is the only way to see what the pointer holds; an exception not derived from
    // std::exception gets a fixed text.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return errorText(e);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace corvanta
