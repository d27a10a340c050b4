/*
 * Gives each permission its display label and gives AppPermissionSet its counting and listing
 * operations, both built on the set's 32-bit mask with one bit per permission. size counts the set
 * bits. values walks the enumerators in declaration order and keeps those the set contains, so its
 * order follows the enum and not the order of insertion.
 */
#include "features/auth/domain/app_permission.h"

#include <bit>

namespace corvanta {

QString permissionLabel(AppPermission permission) {
    switch (permission) {
    case AppPermission::recordView: return QStringLiteral("หน้าบันทึกวิดีโอ");
    case AppPermission::recordStartStop: return QStringLiteral("เริ่มและหยุดการบันทึก");
    case AppPermission::recordReturnedProduct: return QStringLiteral("ระบุสถานะรับคืนสินค้า");
    case AppPermission::recordingsView: return QStringLiteral("ดูรายการวิดีโอ");
    case AppPermission::recordingsPlay: return QStringLiteral("เล่นวิดีโอ");
    case AppPermission::recordingsShare: return QStringLiteral("แชร์วิดีโอ");
    case AppPermission::recordingsCopyPath: return QStringLiteral("คัดลอกตำแหน่งไฟล์");
    case AppPermission::recordingsQueueUpload: return QStringLiteral("ส่งวิดีโอเข้าคิวอัปโหลด");
    case AppPermission::recordingsCompress: return QStringLiteral("บีบอัดวิดีโอ");
    case AppPermission::recordingsDelete: return QStringLiteral("ลบวิดีโอในเครื่อง");
    case AppPermission::syncView: return QStringLiteral("เข้าหน้า Google Drive Sync");
    case AppPermission::syncGoogleSignIn: return QStringLiteral("เชื่อมต่อหรือออกจาก Google");
    case AppPermission::syncUpload: return QStringLiteral("อัปโหลดวิดีโอไป Google Drive");
    case AppPermission::syncShareLink: return QStringLiteral("เปิดหรือแชร์ลิงก์ Google Drive");
    case AppPermission::syncRemoteDelete: return QStringLiteral("ลบวิดีโอจาก Google Drive");
    case AppPermission::settingsView: return QStringLiteral("เข้าหน้าตั้งค่า");
    case AppPermission::settingsGeneral: return QStringLiteral("แก้ไขตั้งค่าทั่วไปและอัปเดตโปรแกรม");
    case AppPermission::settingsCamera: return QStringLiteral("แก้ไขตั้งค่ากล้องและการบันทึก");
    case AppPermission::settingsScale: return QStringLiteral("แก้ไขตั้งค่าเครื่องชั่ง");
    case AppPermission::settingsCompression: return QStringLiteral("แก้ไขตั้งค่าการบีบอัดวิดีโอ");
    case AppPermission::settingsAutoDelete: return QStringLiteral("แก้ไขตั้งค่าลบวิดีโออัตโนมัติ");
    case AppPermission::userManagement: return QStringLiteral("จัดการผู้ใช้และสิทธิ์");
    }
    // Reached only for a value that is not one of the enumerators, such as an integer cast to the
    // enum; the caller then gets an empty label.
    return {};
}

// Each permission owns exactly one bit, so the popcount is the member count; for example
// {recordView, syncView} sets bits 0 and 10 and gives 2.
int AppPermissionSet::size() const { return std::popcount(m_bits); }

// Always one pass over allValues, however few members the set has; an empty set gives an empty
// vector.
std::vector<AppPermission> AppPermissionSet::values() const {
    std::vector<AppPermission> result;
    for (const auto permission : allValues<AppPermission>()) {
        if (contains(permission)) result.push_back(permission);
    }
    return result;
}

} // namespace corvanta
