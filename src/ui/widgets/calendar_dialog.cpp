/*
 * Builds a modal date picker: a calendar limited to a date range, with cancel and confirm buttons
 * under it. Confirm and activating a day both accept the dialog, and cancel rejects it. The caller
 * then reads selectedDate.
 */
#include "ui/widgets/calendar_dialog.h"

#include "ui/theme/app_theme.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvanta {

CalendarDialog::CalendarDialog(QDate first, QDate last, QDate initial, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("เลือกวันที่"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    m_calendar = new QCalendarWidget(this);
    m_calendar->setDateRange(first, last);
    m_calendar->setSelectedDate(initial);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setGridVisible(false);
    layout->addWidget(m_calendar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("ยกเลิก"), this);
    AppTheme::setVariant(cancel, "outlined");
    auto* confirm = new QPushButton(QStringLiteral("ตกลง"), this);
    AppTheme::setVariant(confirm, "filled");
    // As the default button, confirm is what Enter triggers in the dialog.
    confirm->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    // A double click or Enter on a day accepts at once; selectedDate then returns that day.
    connect(m_calendar, &QCalendarWidget::activated, this, &QDialog::accept);
}

// Returns the calendar's current selection whatever the outcome, so callers check the dialog's
// result before using it.
QDate CalendarDialog::selectedDate() const { return m_calendar->selectedDate(); }

} // namespace corvanta
