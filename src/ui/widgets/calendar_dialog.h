#pragma once

#include <QDate>
#include <QDialog>

class QCalendarWidget;

namespace corvanta {

// A calendar between `first` and `last`, opened on `initial`. Accepted with the chosen day by its
// confirm button or by activating a day (double click, Enter).
class CalendarDialog final : public QDialog {
    Q_OBJECT
public:
    CalendarDialog(QDate first, QDate last, QDate initial, QWidget* parent);

    [[nodiscard]] QDate selectedDate() const;
    [[nodiscard]] QCalendarWidget* calendar() const { return m_calendar; }

private:
    QCalendarWidget* m_calendar;
};

} // namespace corvanta
