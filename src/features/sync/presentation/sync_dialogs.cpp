/*
 * Two small modal dialogs built from the theme's button variants: a yes-or-no confirmation and a
 * calendar date picker. Each ends through QDialog::accept or reject from its buttons, and the
 * caller reads the result afterwards through text() or selectedDate().
 */
#include "features/sync/presentation/sync_dialogs.h"

#include "ui/theme/app_theme.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvanta {

// The title is used twice, as the window title and as the heading label inside the dialog. The
// stretch before the buttons pushes cancel and confirm to the right edge.
ConfirmDialog::ConfirmDialog(const QString& title, const QString& text, const QString& cancelText,
                             const QString& confirmText, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(16);
    auto* heading = new QLabel(title, this);
    AppTheme::setRole(heading, "title");
    m_text = new QLabel(text, this);
    m_text->setWordWrap(true);
    auto* buttons = new QHBoxLayout;
    m_cancel = new QPushButton(cancelText, this);
    AppTheme::setVariant(m_cancel, "outlined");
    m_confirm = new QPushButton(confirmText, this);
    AppTheme::setVariant(m_confirm, "filled");
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    layout->addWidget(heading);
    layout->addWidget(m_text);
    layout->addLayout(buttons);
    // Cancel maps to Rejected and confirm to Accepted, so a caller compares the dialog's result
    // with QDialog::Accepted.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &QDialog::accept);
    setMinimumWidth(360);
}

QString ConfirmDialog::text() const { return m_text->text(); }

DatePickerDialog::DatePickerDialog(QDate first, QDate last, QDate initial, QWidget* parent) : QDialog(parent) {
    auto* layout = new QVBoxLayout(this);
    m_calendar = new QCalendarWidget(this);
    // Days outside first … last cannot be picked in the calendar, so the user cannot choose a day
    // beyond that range.
    m_calendar->setDateRange(first, last);
    m_calendar->setSelectedDate(initial);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("ยกเลิก"), this);
    AppTheme::setVariant(cancel, "outlined");
    auto* choose = new QPushButton(QStringLiteral("ตกลง"), this);
    AppTheme::setVariant(choose, "filled");
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(choose);
    layout->addWidget(m_calendar);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(choose, &QPushButton::clicked, this, &QDialog::accept);
    // Activating a day (a double-click or Enter in the calendar) accepts at once, the same as
    // pressing the confirm button.
    connect(m_calendar, &QCalendarWidget::activated, this, &QDialog::accept);
}

QDate DatePickerDialog::selectedDate() const { return m_calendar->selectedDate(); }

} // namespace corvanta
