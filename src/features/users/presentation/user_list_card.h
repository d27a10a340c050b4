#pragma once

#include "features/auth/domain/user_account.h"

#include <QFrame>
#include <QList>

#include <optional>

class QToolButton;
class QVBoxLayout;

namespace corvanta {

// The account list: a header with the add-person button, then one line per account with its
// number of permissions; the selected account's line is highlighted.
class UserListCard final : public QFrame {
    Q_OBJECT
public:
    explicit UserListCard(QWidget* parent = nullptr);

    void setAccounts(const QList<UserAccount>& users, const std::optional<QString>& selectedUsername);

    [[nodiscard]] QToolButton* addButton() const { return m_add; }
    [[nodiscard]] int lineCount() const { return static_cast<int>(m_lines.size()); }
    [[nodiscard]] QWidget* line(int index) const { return m_lines.at(static_cast<std::size_t>(index)); }
    // What a line reads: the name, and the count under it.
    [[nodiscard]] QString lineName(int index) const;
    [[nodiscard]] QString lineCountText(int index) const;
    [[nodiscard]] bool isLineSelected(int index) const;

Q_SIGNALS:
    void addRequested();
    void accountChosen(const QString& username);

private:
    QToolButton* m_add;
    QVBoxLayout* m_linesLayout;
    std::vector<QWidget*> m_lines;
};

} // namespace corvanta
