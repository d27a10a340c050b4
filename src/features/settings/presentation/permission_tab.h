#pragma once

#include "features/auth/domain/app_permission.h"

#include <QWidget>

class QLabel;

namespace corvanta {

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
