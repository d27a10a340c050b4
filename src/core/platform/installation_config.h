#pragma once

#include "core/platform/app_folders.h"

#include <QString>

namespace corvanta {

// What belongs to the installation rather than to a user, read from one INI file
// (see corvanta.conf.example). Nothing secret has a built-in value.
struct InstallationConfig {
    QString sourcePath; // the file it was read from; empty when none was found

    QString initialAdminPassword; // [accounts] initial_admin_password
    QString cameraBackend = QStringLiteral("platform"); // [camera] backend: platform | simulated
    // Simulated camera only: device names separated by '|' ("none": no camera at all), and
    // "<id>:<code>" pairs (comma-separated) for devices that refuse to open with that error code.
    QString simulatedCameraDevices;     // [camera] simulated_devices
    QString simulatedCameraOpenFailure; // [camera] simulated_open_failure
    QString simulatedMicrophone;        // [camera] simulated_microphone: "none" for a desk without one
    QString overlayFontFile;      // [overlay] font_file
    QString googleClientId;       // [google] client_id
    QString googleClientSecret;   // [google] client_secret
    QString googleAuthEndpoint = QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth");
    QString googleTokenEndpoint = QStringLiteral("https://oauth2.googleapis.com/token");
    QString googleDriveApi = QStringLiteral("https://www.googleapis.com/drive/v3");
    QString googleUploadApi = QStringLiteral("https://www.googleapis.com/upload/drive/v3");
    QString googleSheetsApi = QStringLiteral("https://sheets.googleapis.com/v4");
    QString updateManifestUrl;    // [update] manifest_url
    // Ed25519 keys that may sign the update manifest (base64 of the raw 32 bytes, comma-separated);
    // empty: the station makes no update check at all.
    QString updatePublicKeys;     // [update] public_keys
    // A shared recordings registry on a PostgreSQL server (postgresql://user@host[:port]/db); empty:
    // the station's own SQLite library. The password never sits here: see libraryPasswordFile.
    QString libraryDatabaseUrl;   // [library] database_url
    // A .pgpass-style file (host:port:db:user:password, readable by its owner only), used when the
    // platform's secret store holds no password for the registry.
    QString libraryPasswordFile;  // [library] password_file

    [[nodiscard]] bool usesSimulatedCamera() const { return cameraBackend == QLatin1String("simulated"); }

    // A font file with both Latin and Thai glyphs for the platform.
    [[nodiscard]] static QString defaultOverlayFontFile();

    // $CORVANTA_CONFIG, else corvanta.conf beside the program, else in the per-user config folder;
    // empty when none exists.
    [[nodiscard]] static QString locate(const AppFolders& folders);
    // Reads the file (blocking; call it off the UI thread). A missing file gives the defaults.
    [[nodiscard]] static InstallationConfig read(const QString& path);

    bool operator==(const InstallationConfig&) const = default;
};

} // namespace corvanta
