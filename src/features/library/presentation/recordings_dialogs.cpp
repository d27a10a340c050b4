/*
 * Provides the library's confirmation dialogs. A base dialog lays out a title, a body layout and a
 * row with cancel and confirm buttons. Cancel rejects, and confirm accepts and is the default
 * button. Each subclass only adds widgets to body(): the trash dialog a count line, the compress
 * dialog a scrolling list of the clips, and the upload dialog an unchecked compress-first box. The
 * compress dialog also keeps each row's text in m_rows so it can be read back.
 */
#include "features/library/presentation/recordings_dialogs.h"

#include "features/library/presentation/recordings_format.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/icons.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace corvanta {

namespace {

// Plain text, because the line may carry a row's file path, wrapped so that long paths break
// instead of widening the dialog.
QLabel* mutedLine(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText); // a row's path, never markup
    label->setText(text);
    AppTheme::setRole(label, "muted");
    label->setWordWrap(true);
    return label;
}

} // namespace

// The title appears twice: as the window title and as a large wrapping label at the top.
RecordingsDialog::RecordingsDialog(const QString& title, const QString& confirmText, const QString& confirmIcon,
                                   QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(title);
    setMinimumWidth(420);
    const auto colors = AppTheme::of(parent).colors();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 18);
    layout->setSpacing(14);
    m_title = new QLabel(title, this);
    AppTheme::setRole(m_title, "title");
    m_title->setWordWrap(true);
    layout->addWidget(m_title);
    m_body = new QVBoxLayout;
    m_body->setSpacing(8);
    // A stretch factor of 1 gives the body any extra height, so the buttons stay at the bottom.
    layout->addLayout(m_body, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = new QPushButton(QStringLiteral("ยกเลิก"), this);
    AppTheme::setVariant(m_cancel, "outlined");
    m_confirm = new QPushButton(confirmText, this);
    AppTheme::setVariant(m_confirm, "filled");
    // An empty icon name leaves the confirm button without an icon; the trash dialog relies on
    // that.
    if (!confirmIcon.isEmpty()) {
        m_confirm->setIcon(paddedButtonIcon(iconPixmap(confirmIcon, colors.onPrimary, 18), 6));
        // The icon area is wider than the 18-pixel glyph to leave room for the padding given to
        // paddedButtonIcon.
        m_confirm->setIconSize(QSize(24, 18));
    }
    // As the default button, confirm is what Enter presses.
    m_confirm->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &QDialog::accept);
}

QString RecordingsDialog::title() const { return m_title->text(); }

TrashConfirmDialog::TrashConfirmDialog(int count, QWidget* parent)
    : RecordingsDialog(QStringLiteral("ย้ายคลิปไปถังขยะ?"), QStringLiteral("ย้ายไปถังขยะ"), QString(), parent) {
    // The count is put into the sentence with arg.
    m_text = mutedLine(QStringLiteral("คลิปจำนวน %1 รายการจะถูกย้ายออกจากรายการหลัก").arg(count), this);
    body()->addWidget(m_text);
}

QString TrashConfirmDialog::text() const { return m_text->text(); }

// The title's count is the number of recordings passed in.
CompressDialog::CompressDialog(const std::vector<Recording>& recordings, QWidget* parent)
    : RecordingsDialog(QStringLiteral("บีบอัดวิดีโอ %1 รายการ").arg(recordings.size()), QStringLiteral("ยืนยันบีบอัด"),
                       QStringLiteral("compress"), parent) {
    auto* scroll = new QScrollArea(this);
    body()->addWidget(scroll);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // 72 pixels per clip, capped at 280: two clips ask for 144, five for 280 instead of 360.
    scroll->setMinimumHeight(std::min<int>(72 * static_cast<int>(recordings.size()), 280));
    // Makes both the scroll area and its inner viewport widget transparent, so the list takes the
    // dialog's background.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    const auto colors = AppTheme::of(parent).colors();
    auto* list = new QWidget(scroll);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    for (const auto& r : recordings) {
        // Shows "W×H" when a width is known, with a missing height shown as 0 (1920 and no height
        // give "1920×0"); without a width it shows "-".
        const QString resolution = r.resolutionWidth ? QStringLiteral("%1×%2").arg(*r.resolutionWidth).arg(
                                                           r.resolutionHeight.value_or(0))
                                                     : QStringLiteral("-");
        const QStringList lines{r.trackingNumber, QStringLiteral("ไฟล์: ") + r.localPath,
                                QStringLiteral("ขนาด: ") + formatBytes(r.fileSize) +
                                    QStringLiteral("  •  Resolution: ") + resolution};
        // Kept as the same strings the labels get, so rows() reports exactly what is on screen.
        m_rows << lines;
        auto* row = new QHBoxLayout;
        auto* icon = new QLabel(list);
        icon->setPixmap(iconPixmap(QStringLiteral("video_file"), colors.primary, 28));
        row->addWidget(icon, 0, Qt::AlignTop);
        auto* text = new QVBoxLayout;
        text->setSpacing(2);
        auto* tracking = new QLabel(list);
        tracking->setTextFormat(Qt::PlainText);
        tracking->setText(lines[0]);
        AppTheme::setRole(tracking, "strong");
        text->addWidget(tracking);
        text->addWidget(mutedLine(lines[1], list));
        text->addWidget(mutedLine(lines[2], list));
        row->addLayout(text, 1);
        rows->addLayout(row);
    }
    // The trailing stretch keeps short lists at the top of the scroll area.
    rows->addStretch();
    scroll->setWidget(list);
}

UploadQueueDialog::UploadQueueDialog(int count, QWidget* parent)
    : RecordingsDialog(QStringLiteral("ยืนยันอัปโหลด %1 รายการ").arg(count), QStringLiteral("เพิ่มเข้าคิว"),
                       QStringLiteral("cloud"), parent) {
    auto* row = new QHBoxLayout;
    body()->addLayout(row);
    m_compressFirst = new QCheckBox(this);
    // Starts unchecked, so uploading without compression is the default answer.
    m_compressFirst->setChecked(false);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    auto* label = new QLabel(QStringLiteral("บีบอัดไฟล์ก่อนอัปโหลด"), this);
    AppTheme::setRole(label, "strong");
    // As the box's buddy, the label gives its mnemonic to the box.
    label->setBuddy(m_compressFirst);
    text->addWidget(label);
    text->addWidget(mutedLine(QStringLiteral("ลดขนาดไฟล์ก่อนนำส่ง Google Drive"), this));
    row->addWidget(m_compressFirst, 0, Qt::AlignTop);
    row->addLayout(text, 1);
}

} // namespace corvanta
