/*
 * Shows the recordings waiting for upload as cards, with a day filter and a button that asks for
 * the whole queue to be uploaded. UploadQueue holds the last queue given by setQueue and rebuilds
 * every card in render, which also runs when the day is picked or cleared. Each QueueCard forwards
 * its remove click up as UploadQueue::removeRequested. While an upload runs, a timer turns a
 * spinner drawn into the upload button's icon, and the day is asked for through a calendar dialog
 * awaited as a coroutine.
 */
#include "features/sync/presentation/upload_queue.h"

#include "core/async/fire_and_forget.h"
#include "features/sync/presentation/card_column.h"
#include "features/sync/presentation/sync_lists.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/icons.h"
#include "ui/widgets/calendar_dialog.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/progress_spinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace corvanta {

namespace {

const QString removeTip = QStringLiteral("นำออกจากคิว");
const QString uploadingText = QStringLiteral("กำลังอัปโหลด");

// The dialog is held by a QPointer because its parent may be destroyed while the coroutine waits.
// In that case, or on cancel, the result is empty rather than a date.
QCoro::Task<std::optional<QDate>> askForDate(QWidget* parent, QDate first, QDate last, QDate initial) {
    QPointer<CalendarDialog> dialog = new CalendarDialog(first, last, initial, parent);
    dialog->setWindowTitle(QStringLiteral("ค้นหาจากวันที่"));
    const int answer = co_await openDialog(dialog.data());
    std::optional<QDate> chosen;
    if (dialog) {
        if (answer == QDialog::Accepted) chosen = dialog->selectedDate();
        dialog->deleteLater();
    }
    co_return chosen;
}

} // namespace

QueueCard::QueueCard(const Recording& recording, bool mayRemove, QWidget* parent)
    : QFrame(parent), m_recording(recording) {
    const auto colors = AppTheme::of(parent).colors();
    AppTheme::setRole(this, "card");
    // The status decides the look. Failed shows the error icon and text in the error role;
    // uploading fills the bar and locks the remove button; anything else reads as waiting.
    const bool failed = recording.syncStatus == SyncStatus::failed;
    const bool uploading = recording.syncStatus == SyncStatus::uploading;
    const double progress = recording.syncProgress.value_or(0.0);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 12, 12);
    layout->setSpacing(14);
    auto* icon = new QLabel(this);
    icon->setPixmap(failed ? iconPixmap(QStringLiteral("error"), colors.error, 26)
                           : iconPixmap(QStringLiteral("upload"), colors.primary, 26));
    layout->addWidget(icon, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    // A scanned code and a stored server message are shown as they are, never as markup.
    m_title = new QLabel(recording.trackingNumber, this);
    m_title->setTextFormat(Qt::PlainText);
    AppTheme::setRole(m_title, "strong");
    QString status;
    // A failed recording shows its stored error when there is one; an empty stored error falls
    // back to the generic failure text.
    if (failed)
        status = recording.syncError && !recording.syncError->isEmpty() ? *recording.syncError
                                                                         : QStringLiteral("อัปโหลดไม่สำเร็จ");
    else if (uploading)
        status = uploadingText;
    else
        status = QStringLiteral("รออัปโหลด");
    m_status = new QLabel(status, this);
    m_status->setTextFormat(Qt::PlainText);
    AppTheme::setRole(m_status, failed ? "error" : "muted");
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    m_bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                                        "QProgressBar::chunk { background: %2; border-radius: 3px; }")
                             .arg(colors.divider.name(), colors.primary.name()));
    // The bar fills only while uploading; the percentage always shows the stored progress.
    m_bar->setValue(uploading ? static_cast<int>(std::lround(std::clamp(progress, 0.0, 1.0) * 1000)) : 0);
    // A stored progress of 0.456 shows here as 46% and, while uploading, as 456 of the bar's 1000
    // steps. No stored progress shows 0%.
    m_percent = new QLabel(QString::number(std::lround(progress * 100)) + QLatin1Char('%'), this);
    AppTheme::setRole(m_percent, "muted");
    texts->addWidget(m_title);
    texts->addWidget(m_status);
    texts->addWidget(m_bar);
    texts->addWidget(m_percent);
    layout->addLayout(texts, 1);

    // Without the remove permission no button is built at all. While uploading, it is built
    // disabled, with the uploading text as its tooltip.
    if (mayRemove) {
        m_remove = new QToolButton(this);
        m_remove->setIcon(themedIcon(QStringLiteral("close"), uploading ? colors.disabledText : colors.mutedText, 22));
        m_remove->setIconSize(QSize(22, 22));
        AppTheme::setVariant(m_remove, "icon");
        m_remove->setToolTip(uploading ? uploadingText : removeTip);
        m_remove->setEnabled(!uploading);
        m_remove->setCursor(Qt::PointingHandCursor);
        // The card emits its own copy of the recording, so the receiver does not depend on the
        // card, which the next render deletes.
        connect(m_remove, &QToolButton::clicked, this, [this] { Q_EMIT removeRequested(m_recording); });
        layout->addWidget(m_remove, 0, Qt::AlignTop);
    }
}

QString QueueCard::title() const { return m_title->text(); }
QString QueueCard::statusText() const { return m_status->text(); }
QString QueueCard::percentText() const { return m_percent->text(); }
int QueueCard::barValue() const { return m_bar->value(); }

UploadQueue::~UploadQueue() = default;

// The date source is a callback, so today comes from the caller's clock; it bounds the date
// picker.
UploadQueue::UploadQueue(std::function<QDate()> today, QWidget* parent) : QWidget(parent), m_today(std::move(today)) {
    const auto colors = AppTheme::of(parent).colors();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 12, 0, 0);
    layout->setSpacing(10);

    m_controls = new QWidget(this);
    auto* controls = new QHBoxLayout(m_controls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(8);
    m_dateButton = new QPushButton(m_controls);
    m_dateButton->setObjectName(QStringLiteral("queueDateButton"));
    m_dateButton->setIcon(themedIcon(QStringLiteral("calendar"), colors.primary, 20));
    AppTheme::setVariant(m_dateButton, "outlined");
    m_dateButton->setCursor(Qt::PointingHandCursor);
    connect(m_dateButton, &QPushButton::clicked, this, &UploadQueue::pickDate);
    m_clearDate = new QToolButton(m_controls);
    m_clearDate->setIcon(themedIcon(QStringLiteral("close"), colors.mutedText, 20));
    m_clearDate->setToolTip(QStringLiteral("ล้างวันที่"));
    AppTheme::setVariant(m_clearDate, "icon");
    // Clearing the day drops the filter and rebuilds the cards from the stored queue; the queue
    // itself is not asked for again.
    connect(m_clearDate, &QToolButton::clicked, this, [this] {
        m_date.reset();
        render();
    });
    m_upload = new QPushButton(m_controls);
    m_upload->setObjectName(QStringLiteral("uploadQueueButton"));
    AppTheme::setVariant(m_upload, "filled");
    m_upload->setCursor(Qt::PointingHandCursor);
    connect(m_upload, &QPushButton::clicked, this, &UploadQueue::uploadRequested);
    controls->addWidget(m_dateButton);
    controls->addWidget(m_clearDate);
    controls->addStretch();
    controls->addWidget(m_upload);
    layout->addWidget(m_controls);

    m_column = std::make_unique<CardColumn>(emptyText, QStringLiteral("queueList"), this, layout);
    m_column->cards->setSpacing(10);

    // Each 60 ms tick turns the spinner 30 degrees, so one full turn takes 12 ticks, or 720 ms.
    m_spin.setInterval(60);
    connect(&m_spin, &QTimer::timeout, this, &UploadQueue::turnSpinner);
    render();
}

// Stores the queue and the flags as given, then renders. The chosen day stays, so the new queue is
// filtered by it too.
void UploadQueue::setQueue(std::vector<Recording> queue, bool uploading, bool mayUpload, bool mayRemove) {
    m_queue = std::move(queue);
    m_uploading = uploading;
    m_mayUpload = mayUpload;
    m_mayRemove = mayRemove;
    render();
}

bool UploadQueue::isEmptyShown() const { return !m_column->empty->isHidden(); }

void UploadQueue::render() {
    const auto colors = AppTheme::of(this).colors();
    // Old cards go first, through deleteLater, because a card's remove click can be what led to
    // this render.
    m_column->clear(m_cards);

    const auto shown = finishedOn(m_queue, m_date);
    const bool empty = shown.empty();
    // Also a chosen date that matches nothing leaves only the text: no date controls either.
    m_column->showCards(!empty);
    m_controls->setVisible(!empty);

    m_dateButton->setText(m_date ? m_date->toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("ค้นหาจากวันที่"));
    m_clearDate->setVisible(m_date.has_value());
    m_upload->setEnabled(m_mayUpload && !m_uploading);
    if (m_uploading) {
        m_upload->setText(uploadingText);
        // The timer starts only once. A render during an upload draws the next frame at once
        // instead of restarting the timer.
        if (!m_spin.isActive()) m_spin.start();
        turnSpinner();
    } else {
        m_spin.stop();
        m_upload->setText(QStringLiteral("อัปโหลดคิวทั้งหมด"));
        // The icon colour follows the enabled state set above, so it must come after setEnabled.
        m_upload->setIcon(themedIcon(QStringLiteral("upload"), m_upload->isEnabled() ? colors.onPrimary : colors.disabledText, 20));
    }

    // Cards are parented to the column's list widget and kept in m_cards, so the next render can
    // clear them.
    for (const auto& recording : shown) {
        auto* card = new QueueCard(recording, m_mayRemove, m_column->list);
        connect(card, &QueueCard::removeRequested, this, &UploadQueue::removeRequested);
        m_column->add(card);
        m_cards.append(card);
    }
}

void UploadQueue::turnSpinner() {
    // The angle wraps at 360: from 330, the next frame is 0.
    m_spinAngle = (m_spinAngle + 30) % 360;
    m_upload->setIcon(QIcon(ProgressSpinner::frame(m_spinAngle, AppTheme::of(this).colors().disabledText, 18)));
}

void UploadQueue::pickDate() {
    // m_picking stops a second click from opening a second dialog while the first is awaited.
    if (m_picking) return;
    m_picking = true;
    const QDate today = m_today();
    // Days from 1 January 2020 through tomorrow can be picked; the calendar opens on the chosen
    // day, or else on today.
    auto ask = askForDate(this, QDate(2020, 1, 1), today.addDays(1), m_date.value_or(today));
    // The result arrives with this widget as context, and any answer clears m_picking.
    QCoro::connect(std::move(ask), this, [this](std::optional<QDate> chosen) {
        m_picking = false;
        // Cancelling keeps the chosen day.
        if (chosen) {
            m_date = chosen;
            render();
        }
    });
}

} // namespace corvanta
