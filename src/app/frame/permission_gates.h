#pragma once

#include "features/auth/domain/app_permission.h"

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
    [[nodiscard]] QWidget* content() const { return m_page; }
    [[nodiscard]] QLabel* refusalLabel() const { return m_refusal; }

private:
    void render();

    AuthController& m_auth;
    AppPermission m_permission;
    QWidget* m_page;
    QLabel* m_refusal;
};

} // namespace corvanta
