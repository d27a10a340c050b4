#pragma once

#include "core/platform/app_folders.h"

#include <QString>

#include <memory>

class QLockFile;

namespace corvanta {

// One running program per user and data folder: a second one would write into the first one's
// captures and take them for left-overs. Held for as long as the object lives; a program that was
// killed leaves a lock the next start takes over.
class StationLock final {
public:
    static constexpr auto alreadyRunningMessage =
        "Corvanta เปิดอยู่แล้วในบัญชีผู้ใช้นี้ กรุณาใช้หน้าต่างที่เปิดอยู่ "
        "(เปิดซ้ำไม่ได้ เพื่อไม่ให้รบกวนวิดีโอที่กำลังบันทึก)";

    ~StationLock();
    StationLock(const StationLock&) = delete;
    StationLock& operator=(const StationLock&) = delete;

    // The lock of `folders`' data folder, or none when another running program holds it. Creates
    // nothing but the data folder and the lock file in it. A data folder that cannot be written
    // gives a lock that holds nothing: start-up then reports that folder itself.
    [[nodiscard]] static std::unique_ptr<StationLock> claim(const AppFolders& folders);
    [[nodiscard]] static QString lockFilePath(const AppFolders& folders);

private:
    explicit StationLock(std::unique_ptr<QLockFile> lock);
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace corvanta
