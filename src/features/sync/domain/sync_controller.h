#pragma once

#include "core/model/state_controller.h"
#include "features/auth/domain/app_permission.h"
#include "features/library/domain/recording.h"
#include "features/sync/domain/sync_state.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>

namespace corvanta {

class AppLogger;
class AuthController;
class Clock;
class GoogleDriveService;
class RecordingRepository;
class SettingsController;

// The cloud-sync screen's state holder: restores the Google session on first use, signs in and out,
// uploads the queue (recordings "pending" or "failed") one at a time while writing each one's
// progress and outcome to the database, and deletes uploaded files from Drive. Every operation
// first checks the signed-in operator's permission.
class SyncController final : public StateController<SyncState> {
    Q_OBJECT
public:
    static inline const QString noPermissionMessage = QStringLiteral("คุณไม่มีสิทธิ์ใช้งานฟังก์ชันนี้");
    static inline const QString notSignedInMessage = QStringLiteral("กรุณาเข้าสู่ระบบ Google ก่อนอัปโหลด");
    static inline const QString driveFullMessage =
        QStringLiteral("พื้นที่ Google Drive เต็ม กรุณาเพิ่มพื้นที่ Google One หรือลบไฟล์ที่ไม่จำเป็น");
    static inline const QString secretStoreUnavailableMessage =
        QStringLiteral("ที่เก็บรหัสลับของระบบยังไม่พร้อมใช้งาน กรุณาปลดล็อกแล้วกดเข้าสู่ระบบอีกครั้ง");
    // The list on screen is refreshed at most this often while an upload reports progress.
    static constexpr qint64 refreshIntervalMs = 300;

    struct Collaborators {
        std::shared_ptr<GoogleDriveService> google;
        std::shared_ptr<RecordingRepository> repository;
        std::shared_ptr<AuthController> auth;
        std::shared_ptr<SettingsController> settings; // the shop's and station's names
        std::shared_ptr<Clock> clock;
        std::shared_ptr<AppLogger> logger;
        // Called after rows changed (the recent list reloads).
        std::function<void()> recordingsChanged;
    };

    // Starts the session restore without waiting for it.
    explicit SyncController(Collaborators collaborators);

    // When the stored token could not be read at the restore (the secret store was locked or not
    // up yet), tries it again first and opens the browser only when there is none to use.
    [[nodiscard]] QCoro::Task<> signIn();
    // Refused while a pass runs.
    [[nodiscard]] QCoro::Task<> signOut();
    // One pass over the queue as it stands at the start. A failed upload is stored on its recording
    // and the pass goes on; a failing read of the queue or write of a failure ends the pass and is
    // passed on.
    [[nodiscard]] QCoro::Task<> uploadPending();
    // Deletes the recording's Drive file and clears its Drive fields; failures are passed on.
    [[nodiscard]] QCoro::Task<> deleteRemote(Recording recording);

    // The text shown for a failure: Drive's full-quota answer and an unavailable secret store in
    // the operator's words, else the failure's own message.
    [[nodiscard]] static QString friendlyError(const std::exception_ptr& error);

private:
    [[nodiscard]] QCoro::Task<> restoreSession();
    // The stored token again, after the secret store was unavailable; true when it gave a session.
    [[nodiscard]] QCoro::Task<bool> retryStoredToken();
    [[nodiscard]] bool hasPermission(AppPermission permission);
    [[nodiscard]] QCoro::Task<> runPass();
    [[nodiscard]] QCoro::Task<> uploadOne(Recording recording, QString shopName, QString stationName,
                                          std::shared_ptr<GoogleDriveService> google,
                                          std::shared_ptr<RecordingRepository> repository);
    void recordingsChanged();

    Collaborators m_with;
    // The last restore could not read the stored token, which is still there.
    bool m_storedTokenUnread = false;
};

} // namespace corvanta
