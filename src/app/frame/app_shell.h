#pragma once

#include "app/frame/navigation_items.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>

class QButtonGroup;
class QHBoxLayout;
class QToolButton;

namespace corvanta {

class AppRouter;
class RouteLeaveHooks;

// The frame around a page: a navigation rail at 960 px and wider, a bottom bar below that.
class AppShell final : public QWidget {
    Q_OBJECT
public:
    static constexpr int railBreakpoint = 960;

    AppShell(std::shared_ptr<RouteLeaveHooks> leaveHooks, std::shared_ptr<AppRouter> router, QWidget* page,
             QWidget* parent = nullptr);

    [[nodiscard]] bool showsRail() const { return m_showsRail; }
    [[nodiscard]] QWidget* page() const { return m_page; }
    [[nodiscard]] const std::vector<NavigationItem>& items() const { return m_items; }
    // The item the rail or bar marks; none when nothing is marked.
    [[nodiscard]] std::optional<std::size_t> markedIndex() const;
    // The button of item `index` in the visible bar or rail.
    [[nodiscard]] QToolButton* itemButton(std::size_t index) const;

    // Puts a status sign (the recording badge) at the foot of the rail and the end of the bar.
    void addStatus(QWidget* forRail, QWidget* forBar);

    // Navigates to `path`; leaving the settings releases the camera first.
    [[nodiscard]] QCoro::Task<> goTo(QString path);

Q_SIGNALS:
    // A navigation could not happen (for example the camera would not close).
    void navigationFailed(const QString& message);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildBar(bool rail, std::vector<QToolButton*>& buttons);
    void updateMode(int width);

    std::shared_ptr<RouteLeaveHooks> m_leaveHooks;
    std::shared_ptr<AppRouter> m_router;
    std::vector<NavigationItem> m_items;
    std::optional<std::size_t> m_selected;
    QWidget* m_page = nullptr;
    QWidget* m_rail = nullptr;
    QWidget* m_divider = nullptr;
    QWidget* m_bottomBar = nullptr;
    std::vector<QToolButton*> m_railButtons;
    std::vector<QToolButton*> m_barButtons;
    bool m_showsRail = true;
};

} // namespace corvanta
