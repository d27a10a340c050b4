#pragma once

#include "features/auth/app_permission.h"

#include <QWidget>

class QLabel;

namespace corvanta {

class AuthController;

// Shows `page` when the signed-in user holds `permission`, otherwise the refusal text.
// Follows the sign-in state while it is shown.
class PermissionPage final : public QWidget {
    Q_OBJECT
public:
    static inline const QString refusalText = QStringLiteral("คุณไม่มีสิทธิ์เข้าถึงฟังก์ชันนี้");

    PermissionPage(AuthController& auth, AppPermission permission, QWidget* page, QWidget* parent = nullptr);
    [[nodiscard]] bool isShowingPage() const;

private:
    void render();

    AuthController& m_auth;
    AppPermission m_permission;
    QWidget* m_page;
    QLabel* m_refusal;
};

// A settings tab's content or, when not allowed, "คุณไม่มีสิทธิ์ " and the permission's label.
class PermissionTab final : public QWidget {
    Q_OBJECT
public:
    PermissionTab(AppPermission permission, bool allowed, QWidget* content, QWidget* parent = nullptr);
    [[nodiscard]] static QString refusalFor(AppPermission permission);
    [[nodiscard]] bool isAllowed() const { return m_allowed; }
    // The refusal text when not allowed; empty otherwise.
    [[nodiscard]] QString refusal() const;

private:
    bool m_allowed;
    QLabel* m_refusal = nullptr;
};

} // namespace corvanta
