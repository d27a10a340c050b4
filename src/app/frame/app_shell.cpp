/*
 * Frames a route's page with navigation buttons built twice, once in a vertical rail and once in a
 * bottom bar, and shows one of the two depending on the width. The visible items and the marked
 * one are fixed at construction from the router's auth state and location. Clicks on items and
 * outside requests all go through goTo, which awaits the leave hooks for the current location
 * before it tells the router to move.
 */
#include "app/frame/app_shell.h"

#include "app/router.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/icons.h"
#include "core/async/fire_and_forget.h"
#include "core/errors/app_error.h"
#include "core/container/route_leave_hooks.h"
#include "features/auth/domain/auth_controller.h"

#include <QFrame>
#include <QPointer>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvanta {

AppShell::AppShell(std::shared_ptr<RouteLeaveHooks> leaveHooks, std::shared_ptr<AppRouter> router, QWidget* page,
                   QWidget* parent)
    : QWidget(parent), m_leaveHooks(std::move(leaveHooks)), m_router(std::move(router)), m_page(page) {
    // Both must be set before buildBar, which reads m_items and m_selected.
    m_items = visibleNavigationItems(m_router->auth());
    m_selected = selectedNavigationIndex(m_items, m_router->location());

    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    auto* columns = new QHBoxLayout;
    columns->setSpacing(0);
    m_rail = buildBar(true, m_railButtons);
    m_divider = new QFrame(this);
    m_divider->setFixedWidth(1);
    m_divider->setStyleSheet(QStringLiteral("background: %1;").arg(AppTheme::of(parent).colors().divider.name()));
    m_page->setParent(this);
    columns->addWidget(m_rail);
    columns->addWidget(m_divider);
    columns->addWidget(m_page, 1);
    rows->addLayout(columns, 1);
    m_bottomBar = buildBar(false, m_barButtons);
    rows->addWidget(m_bottomBar);
    // Before the first resize event, the mode is taken from the parent's width, or from the
    // shell's own width when it has no parent.
    updateMode(parent ? parent->width() : width());
}

QWidget* AppShell::buildBar(bool rail, std::vector<QToolButton*>& buttons) {
    const auto colors = AppTheme::of(parentWidget()).colors();
    auto* bar = new QWidget(this);
    AppTheme::setRole(bar, "rail");
    bar->setAttribute(Qt::WA_StyledBackground, true);
    QBoxLayout* layout = rail ? static_cast<QBoxLayout*>(new QVBoxLayout(bar)) : new QHBoxLayout(bar);
    layout->setContentsMargins(rail ? 8 : 4, rail ? 16 : 4, rail ? 8 : 4, rail ? 16 : 4);
    layout->setSpacing(rail ? 8 : 0);
    // The bottom bar always marks an item: the first one when nothing matched.
    const auto marked = rail ? m_selected : std::optional<std::size_t>(m_selected.value_or(0));
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const auto& item = m_items[i];
        auto* button = new QToolButton(bar);
        AppTheme::setRole(button, "railItem");
        button->setObjectName(QStringLiteral("nav:") + item.path);
        button->setText(item.label);
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(24, 24));
        button->setMinimumWidth(rail ? 80 : 64);
        button->setCursor(Qt::PointingHandCursor);
        // Comparing the optional with i: when m_selected is empty, no rail button is checked.
        const bool checked = marked == i;
        button->setChecked(checked);
        button->setIcon(themedIcon(checked ? item.selectedIcon : item.icon,
                                   checked ? colors.primary : colors.mutedText, 24));
        connect(button, &QToolButton::clicked, this, [this, i, button, checked] {
            button->setChecked(checked); // the look follows the location, not the click
            fireAndForget(goTo(m_items[i].path));
        });
        layout->addWidget(button, 0, rail ? Qt::AlignHCenter : Qt::Alignment());
        buttons.push_back(button);
    }
    if (rail) layout->addStretch();
    return bar;
}

void AppShell::addStatus(QWidget* forRail, QWidget* forBar) {
    if (forRail) {
        forRail->setParent(m_rail);
        m_rail->layout()->addWidget(forRail);
        // Status widgets are added after the rail's trailing stretch, so they sit at its foot.
        m_rail->layout()->setAlignment(forRail, Qt::AlignHCenter);
    }
    if (forBar) {
        forBar->setParent(m_bottomBar);
        m_bottomBar->layout()->addWidget(forBar);
    }
}

std::optional<std::size_t> AppShell::markedIndex() const {
    const auto& buttons = m_showsRail ? m_railButtons : m_barButtons;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // Returns the first checked button of the visible set; checked states are set only at
        // build time and restored on click, so they reflect the location.
        if (buttons[i]->isChecked()) return i;
    }
    return std::nullopt;
}

QToolButton* AppShell::itemButton(std::size_t index) const {
    const auto& buttons = m_showsRail ? m_railButtons : m_barButtons;
    return index < buttons.size() ? buttons[index] : nullptr;
}

void AppShell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateMode(event->size().width());
}

void AppShell::updateMode(int width) {
    // With railBreakpoint 960, a width of 960 shows the rail and 959 shows the bottom bar.
    m_showsRail = width >= railBreakpoint;
    m_rail->setVisible(m_showsRail);
    m_divider->setVisible(m_showsRail);
    m_bottomBar->setVisible(!m_showsRail);
}

QCoro::Task<> AppShell::goTo(QString path) {
    // Already at the path: nothing runs, not even the leave hooks.
    if (m_router->location() == path) co_return;
    // The router and hooks are copied into locals and the shell is watched through a QPointer,
    // because the shell may be deleted while the coroutine is suspended.
    QPointer<AppShell> self(this);
    auto router = m_router;
    auto hooks = m_leaveHooks;
    try {
        auto leaving = hooks->leave(router->location());
        co_await std::move(leaving);
    } catch (...) {
        // Stay where we are (the camera could not be released); the window says why.
        if (self) Q_EMIT self->navigationFailed(errorText(std::current_exception()));
        co_return;
    }
    if (!self) co_return; // the frame went away meanwhile
    // Reached only when the hooks finished without throwing and the shell still exists; a throw
    // emits navigationFailed and leaves the location as it was.
    router->go(path);
}

} // namespace corvanta
