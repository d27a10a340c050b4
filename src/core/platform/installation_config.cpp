/*
 * Finds and reads the installation's INI configuration into an InstallationConfig. locate picks
 * the file: the environment variable first, then two fixed folders. read starts from the built-in
 * defaults and overrides each field whose key holds non-blank text, reading it through QSettings.
 * It then re-reads the two file-path keys straight from the text, so their backslashes survive. An
 * empty path gives the defaults, but a named file that does not exist throws.
 */
#include "core/platform/installation_config.h"

#include "core/errors/app_error.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <tuple>
#include <optional>
#include <QFile>

namespace corvanta {

QString InstallationConfig::defaultOverlayFontFile() {
#ifdef Q_OS_WIN
    // The Windows folder is not always on C:.
    const QString windows = QDir::fromNativeSeparators(qEnvironmentVariable("WINDIR", QStringLiteral("C:/Windows")));
    return windows + QStringLiteral("/Fonts/tahoma.ttf");
#else
    return QStringLiteral("/usr/share/fonts/truetype/tlwg/Loma.ttf");
#endif
}

QString InstallationConfig::locate(const AppFolders& folders) {
    const auto fromEnvironment = qEnvironmentVariable("CORVANTA_CONFIG");
    // A set variable wins even when no file exists there; read then throws for that path.
    if (!fromEnvironment.isEmpty()) return fromEnvironment;
    for (const auto& candidate : {folders.programFolder + QStringLiteral("/corvanta.conf"),
                                  folders.userConfig + QStringLiteral("/corvanta.conf")}) {
        // The program folder is tried before the per-user folder, so a file beside the program
        // hides the user's own.
        if (QFileInfo::exists(candidate)) return candidate;
    }
    return {};
}

namespace {

// A value as written in the file. QSettings reads a backslash as an escape, so a Windows path
// written the Windows way ("C:\\Windows\\Fonts\\tahoma.ttf") would lose its separators.
std::optional<QString> writtenValue(const QString& path, const QString& section, const QString& key) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return std::nullopt;
    QString current;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // A bracketed line switches the current section; keys that come before the first header
        // belong to an empty section.
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            current = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const auto equals = line.indexOf(QLatin1Char('='));
        // Only the first matching line counts; lines without '=' and keys of other sections are
        // passed over.
        if (current != section || equals < 0 || line.left(equals).trimmed() != key) continue;
        QString value = line.mid(equals + 1).trimmed();
        // Surrounding double quotes are stripped, e.g. "C:\Fonts\x.ttf" gives C:\Fonts\x.ttf; a
        // single quote character alone is kept.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return std::nullopt;
}

} // namespace

InstallationConfig InstallationConfig::read(const QString& path) {
    InstallationConfig config;
    config.overlayFontFile = defaultOverlayFontFile();
    // An empty path means locate found nothing: the defaults are returned and sourcePath stays
    // empty.
    if (path.isEmpty()) return config;
    if (!QFileInfo::exists(path))
        throw FileSystemError(QStringLiteral("The installation configuration %1 does not exist").arg(path), path);
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        throw FormatError(QStringLiteral("The installation configuration %1 cannot be read").arg(path));
    config.sourcePath = path;
    const auto take = [&ini](const char* key, QString& field) {
        const auto value = ini.value(QLatin1String(key));
        if (value.isValid()) {
            // A value with commas reads as a list; join it back into the text that was written.
            const auto text = value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(','))
                                                                       : value.toString();
            // Blank or whitespace-only values leave the default in place, so an empty key cannot
            // clear, say, an endpoint.
            if (!text.trimmed().isEmpty()) field = text.trimmed();
        }
    };
    take("accounts/initial_admin_password", config.initialAdminPassword);
    take("camera/backend", config.cameraBackend);
    take("camera/simulated_devices", config.simulatedCameraDevices);
    take("camera/simulated_open_failure", config.simulatedCameraOpenFailure);
    take("camera/simulated_microphone", config.simulatedMicrophone);
    take("overlay/font_file", config.overlayFontFile);
    take("google/client_id", config.googleClientId);
    take("google/client_secret", config.googleClientSecret);
    take("google/auth_endpoint", config.googleAuthEndpoint);
    take("google/token_endpoint", config.googleTokenEndpoint);
    take("google/drive_api", config.googleDriveApi);
    take("google/upload_api", config.googleUploadApi);
    take("google/sheets_api", config.googleSheetsApi);
    take("update/manifest_url", config.updateManifestUrl);
    take("update/public_keys", config.updatePublicKeys);
    take("library/database_url", config.libraryDatabaseUrl);
    take("library/password_file", config.libraryPasswordFile);
    // File paths are taken as written, backslashes and all.
    for (const auto& [section, key, field] : {std::tuple{"overlay", "font_file", &config.overlayFontFile},
                                              std::tuple{"library", "password_file", &config.libraryPasswordFile}}) {
        // The file is opened again for each key; a key the text scan cannot find keeps what
        // QSettings gave.
        const auto written = writtenValue(path, QLatin1String(section), QLatin1String(key));
        if (written && !written->isEmpty()) *field = *written;
    }
    return config;
}

} // namespace corvanta
