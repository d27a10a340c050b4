#pragma once

#include "features/library/domain/recording.h"

#include <QDate>
#include <QFrame>
#include <QList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace corvanta {

struct CardColumn;

// One entry of the upload queue: its status, the stored progress and the remove button.
class QueueCard final : public QFrame {
    Q_OBJECT
public:
    QueueCard(const Recording& recording, bool mayRemove, QWidget* parent);

    [[nodiscard]] const Recording& recording() const { return m_recording; }
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString statusText() const;
    [[nodiscard]] QLabel* statusLabel() const { return m_status; }
    [[nodiscard]] QString percentText() const;
    // 0 … 1000.
    [[nodiscard]] int barValue() const;
    // Absent when the operator may not remove.
    [[nodiscard]] QToolButton* removeButton() const { return m_remove; }

Q_SIGNALS:
    void removeRequested(const Recording& recording);

private:
    Recording m_recording;
    QLabel* m_title;
    QLabel* m_status;
    QLabel* m_percent;
    QProgressBar* m_bar;
    QToolButton* m_remove = nullptr;
};

// The upload tab: the queue, filtered to one finish day when a date is chosen, with the button
// that starts a pass.
class UploadQueue final : public QWidget {
    Q_OBJECT
public:
    static inline const QString emptyText = QStringLiteral("ยังไม่มีรายการในคิวอัปโหลด");

    // `today` gives the current local day (the picker ends the day after it).
    UploadQueue(std::function<QDate()> today, QWidget* parent);
    ~UploadQueue() override;

    void setQueue(std::vector<Recording> queue, bool uploading, bool mayUpload, bool mayRemove);

    [[nodiscard]] std::optional<QDate> selectedDate() const { return m_date; }
    [[nodiscard]] bool isEmptyShown() const;
    [[nodiscard]] QPushButton* uploadButton() const { return m_upload; }
    [[nodiscard]] QPushButton* dateButton() const { return m_dateButton; }
    [[nodiscard]] QToolButton* clearDateButton() const { return m_clearDate; }
    [[nodiscard]] QList<QueueCard*> cards() const { return m_cards; }

Q_SIGNALS:
    void uploadRequested();
    void removeRequested(const Recording& recording);

private:
    void render();
    void pickDate();
    void turnSpinner();

    std::function<QDate()> m_today;
    std::vector<Recording> m_queue;
    bool m_uploading = false;
    bool m_mayUpload = false;
    bool m_mayRemove = false;
    std::optional<QDate> m_date;
    bool m_picking = false;

    QWidget* m_controls;
    QPushButton* m_upload;
    QPushButton* m_dateButton;
    QToolButton* m_clearDate;
    std::unique_ptr<CardColumn> m_column;
    QList<QueueCard*> m_cards;
    QTimer m_spin;
    int m_spinAngle = 0;
};

} // namespace corvanta
