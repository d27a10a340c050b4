#pragma once

#include <QString>
#include <QStringList>

#include <exception>
#include <string>

namespace corvanta {

// Base of every failure the product raises. Operator-facing messages are the product's Thai
// texts; internal ones are English.
class AppError : public std::exception {
public:
    explicit AppError(QString message);
    [[nodiscard]] const QString& message() const noexcept { return m_message; }
    [[nodiscard]] const char* what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

class StateError : public AppError {
public:
    using AppError::AppError;
};

class FileSystemError : public AppError {
public:
    explicit FileSystemError(QString message, QString path = {});
    [[nodiscard]] const QString& path() const noexcept { return m_path; }

private:
    QString m_path;
};

class FormatError : public AppError {
public:
    using AppError::AppError;
};

class ProcessError : public AppError {
public:
    ProcessError(QString executable, QStringList arguments, QString message, int exitCode = -1);
    [[nodiscard]] const QString& executable() const noexcept { return m_executable; }
    [[nodiscard]] const QStringList& arguments() const noexcept { return m_arguments; }
    [[nodiscard]] int exitCode() const noexcept { return m_exitCode; }
    // The command as one line; an argument with white space or quotes is put in double quotes.
    [[nodiscard]] QString commandLine() const;

private:
    QString m_executable;
    QStringList m_arguments;
    int m_exitCode;
};

class HttpError : public AppError {
public:
    explicit HttpError(QString message, int statusCode = 0, QString body = {});
    [[nodiscard]] int statusCode() const noexcept { return m_statusCode; }
    [[nodiscard]] const QString& body() const noexcept { return m_body; }

private:
    int m_statusCode;
    QString m_body;
};

class TimeoutError : public AppError {
public:
    using AppError::AppError;
};

class CameraError : public AppError {
public:
    CameraError(QString code, QString description);
    [[nodiscard]] const QString& code() const noexcept { return m_code; }
    [[nodiscard]] const QString& description() const noexcept { return m_description; }

private:
    QString m_code;
    QString m_description;
};

class UnimplementedError : public AppError {
public:
    using AppError::AppError;
};

// The text an operator sees for any failure: an AppError's message, another exception's what().
[[nodiscard]] QString errorText(const std::exception_ptr& error);
[[nodiscard]] QString errorText(const std::exception& error);

} // namespace corvanta
