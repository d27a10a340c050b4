/*
 * Builds the widget for one row of the library page and keeps it in step with a Content value. The
 * constructor lays out a selection box, a play button, a column of text lines, two status icons, a
 * sync button and five action buttons. setContent refills all of them from the recording, its
 * selection, its compression job, the user's permissions and its reachability, and does nothing
 * when the content equals the last one. Buttons and the box read m_content when clicked, so a card
 * reused for another row reports the recording it shows now. Icon pixmaps come from one
 * process-wide cache, and the free functions give the shared style sheet, the kept-original text
 * and a theme-dependent green.
 */
#include "features/library/presentation/recording_card.h"

#include "features/library/presentation/recordings_format.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/icons.h"
#include "ui/widgets/elided_label.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvanta {

namespace {

constexpr int kIconSize = 20;
const QString kSeparator = QStringLiteral("  •  ");

// Every card shows the same few icons; drawing each from its SVG per card would cost more than
// the rest of the card.
QPixmap cachedPixmap(const QString& name, const QColor& color) {
    // Function-static, so one cache serves every card for the life of the process and nothing is
    // ever evicted. The key joins the icon name with the colour including alpha, so one icon in
    // two colours takes two entries.
    static QHash<QString, QPixmap> pixmaps;
    const auto key = name + color.name(QColor::HexArgb);
    auto found = pixmaps.constFind(key);
    // Drawn only on a miss; insert returns an iterator to the new entry, so the dereference below
    // is valid on both paths.
    if (found == pixmaps.constEnd()) found = pixmaps.insert(key, iconPixmap(name, color, kIconSize));
    // QPixmap is implicitly shared, so returning it by value does not copy the pixels.
    return *found;
}

// Each call wraps the cached pixmap in a fresh QIcon; only the pixmap is cached.
QIcon cachedIcon(const QString& name, const QColor& color) { return QIcon(cachedPixmap(name, color)); }

// Colours a label through its palette's WindowText role; the card style sheet sets a colour only
// for the weight and unreachable labels, so these palette colours are what the other labels show.
void setTextColor(QWidget* widget, const QColor& color) {
    auto palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

// Builds the grey details line: start time, duration, size, then the order and station segments,
// each joined by kSeparator. For example, durationSeconds 187 and fileSize 1536 give the segments
// "03:07" and "1.5 KB".
QString detailsOf(const Recording& r) {
    QString text = r.startedAt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) + kSeparator +
                   formatDuration(r.durationSeconds) + kSeparator + formatBytes(r.fileSize);
    // Added whenever the optional holds a value; an empty station name leaves its segment out.
    if (r.orderNumber) text += kSeparator + QStringLiteral("Order: ") + *r.orderNumber;
    if (!r.stationName.isEmpty()) text += kSeparator + QStringLiteral("สถานี ") + r.stationName;
    return text;
}

// Dereferences weightValue, so callers must check that it holds a value first, as setContent does.
// A value of 1.5 with no unit gives "1.500 kg", and a missing measurement time shows "-".
QString weightOf(const Recording& r) {
    return QStringLiteral("น้ำหนัก: ") + QString::number(*r.weightValue, 'f', 3) + u' ' +
           r.weightUnit.value_or(QStringLiteral("kg")) + kSeparator + QStringLiteral("อ่านเมื่อ ") +
           (r.weightMeasuredAt ? r.weightMeasuredAt->toString(QStringLiteral("HH:mm:ss")) : QStringLiteral("-"));
}

// The percentage has no decimals, so a progress of 0.426 shows 43%. The remaining time is
// truncated to whole seconds, so 95.7 s becomes 95 and shows as "01:35".
QString progressOf(const CompressionJobState& job) {
    QString text = QStringLiteral("บีบอัดไฟล์ ") + QString::number(job.progress * 100.0, 'f', 0) + u'%';
    if (job.remaining) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(*job.remaining).count();
        text += kSeparator + QStringLiteral("เหลือประมาณ ") + formatDuration(seconds);
    }
    return text;
}

} // namespace

// A size the job does not hold is shown as 0 bytes, that is "0.0 KB".
QString keptOriginalText(const CompressionJobState& job) {
    return QStringLiteral("ไม่ได้บีบอัด: ไฟล์ใหม่ไม่เล็กกว่าต้นฉบับ (") + formatBytes(job.originalSize.value_or(0)) +
           QStringLiteral(" → ") + formatBytes(job.compressedSize.value_or(0)) + QStringLiteral(") จึงเก็บต้นฉบับไว้");
}

// QString::arg with several arguments replaces %1, %2 and %3 by their numbers, not by where they
// sit in the string, so primary is %1, primaryContainer is %2 and error is %3.
QString recordingCardStyle(const QWidget* widget) {
    const auto colors = AppTheme::of(widget).colors();
    return QStringLiteral("QFrame#recordingCard { border-radius: 14px; }"
                          "QLabel#recordingWeight { color: %1; }"
                          "QLabel#recordingUnreachable { color: %3; }"
                          "QFrame#recordingCard QProgressBar { background: %2; border: none; border-radius: 3px; }"
                          "QFrame#recordingCard QProgressBar::chunk { background: %1; border-radius: 3px; }")
        .arg(colors.primary.name(), colors.primaryContainer.name(), colors.error.name());
}

// Returns a lighter green when the theme is dark and a darker green otherwise.
QColor successColor(const QWidget* widget) {
    return AppTheme::of(widget).brightness() == ThemeBrightness::dark ? QColor(0x81, 0xC9, 0x95) : QColor(0x1E, 0x7B, 0x34);
}

// Colours are read once here from the parent's theme. Only the sync button's icon is redrawn
// later, and only when its status changes.
RecordingCard::RecordingCard(QWidget* parent) : QFrame(parent) {
    AppTheme::setRole(this, "card");
    setObjectName(QStringLiteral("recordingCard"));
    const auto colors = AppTheme::of(parent).colors();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 10, 10);
    row->setSpacing(2);

    m_select = new QCheckBox(this);
    // Reads the uuid when clicked, not when connected, so a card refilled for another row emits
    // the uuid it shows now.
    connect(m_select, &QCheckBox::clicked, this,
            [this](bool checked) { Q_EMIT selectionToggled(m_content.recording.uuid, checked); });
    row->addWidget(m_select);
    m_play = iconButton(QStringLiteral("play"), colors.primary, QStringLiteral("เล่นวิดีโอ"), Action::play);
    row->addWidget(m_play);

    auto* text = new QVBoxLayout;
    text->setContentsMargins(8, 0, 8, 0);
    text->setSpacing(2);
    m_tracking = new QLabel(this);
    // Rows may come from another desk's registry: their text is never read as markup.
    m_tracking->setTextFormat(Qt::PlainText);
    AppTheme::setRole(m_tracking, "strong");
    m_tracking->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_details = new ElidedLabel(2, this);
    setTextColor(m_details, colors.mutedText);
    m_weight = new QLabel(this);
    m_weight->setTextFormat(Qt::PlainText);
    m_weight->setObjectName(QStringLiteral("recordingWeight"));
    m_path = new ElidedLabel(1, this);
    setTextColor(m_path, colors.mutedText);
    m_compressedPath = new ElidedLabel(1, this);
    setTextColor(m_compressedPath, successColor(parent));
    m_progress = new QProgressBar(this);
    // A range of 0 to 1000 gives per-mille steps; setContent scales the clamped fraction by 1000
    // to match.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);
    m_progressText = new QLabel(this);
    m_progressText->setTextFormat(Qt::PlainText);
    m_progressText->setWordWrap(true);
    AppTheme::setRole(m_progressText, "muted");
    m_error = new ElidedLabel(2, this);
    setTextColor(m_error, colors.error);
    m_unreachable = new QLabel(unreachableFileText, this);
    m_unreachable->setObjectName(QStringLiteral("recordingUnreachable"));
    // Hidden until setContent marks the clip as unreachable.
    m_unreachable->hide();
    // The order added here is the top-to-bottom order that lines() reports.
    for (auto* line : std::initializer_list<QWidget*>{m_tracking, m_details, m_weight, m_path, m_unreachable,
                                                      m_compressedPath, m_progress, m_progressText, m_error})
        text->addWidget(line);
    // A stretch factor of 1 lets the text column take the spare width, which keeps the icons and
    // buttons packed at the right.
    row->addLayout(text, 1);

    m_returned = new QLabel(this);
    m_returned->setPixmap(cachedPixmap(QStringLiteral("assignment_return"), colors.primary));
    m_returned->setToolTip(QStringLiteral("รับคืนสินค้า"));
    m_returned->setContentsMargins(8, 0, 8, 0);
    row->addWidget(m_returned);
    m_sync = new QToolButton(this);
    AppTheme::setVariant(m_sync, "icon");
    m_sync->setIconSize(QSize(kIconSize, kIconSize));
    // Emits only for localOnly. renderSyncButton also enables the button for uploaded, so a click
    // in that state does nothing.
    connect(m_sync, &QToolButton::clicked, this, [this] {
        if (m_content.recording.syncStatus == SyncStatus::localOnly)
            Q_EMIT actionRequested(Action::openFolder, m_content.recording);
    });
    row->addWidget(m_sync);
    m_compressed = new QLabel(this);
    m_compressed->setPixmap(cachedPixmap(QStringLiteral("archive"), successColor(parent)));
    m_compressed->setToolTip(QStringLiteral("บีบอัดไฟล์แล้ว"));
    m_compressed->setContentsMargins(8, 0, 8, 0);
    row->addWidget(m_compressed);
    m_share = iconButton(QStringLiteral("share"), colors.mutedText, QStringLiteral("แชร์ไฟล์"), Action::share);
    m_copy = iconButton(QStringLiteral("content_copy"), colors.mutedText, QStringLiteral("คัดลอกลิงก์/ตำแหน่งไฟล์"),
                        Action::copyPath);
    m_queue = iconButton(QStringLiteral("cloud_upload"), colors.mutedText, QStringLiteral("เข้าคิว Google Drive"),
                         Action::queueUpload);
    m_compress = iconButton(QStringLiteral("compress"), colors.mutedText, QStringLiteral("บีบอัดไฟล์วิดีโอ"),
                            Action::compress);
    m_delete = iconButton(QStringLiteral("delete"), colors.error, QStringLiteral("ลบ"), Action::remove);
    // Added left to right after the compressed icon, in the order shown here.
    for (auto* button : {m_share, m_copy, m_queue, m_compress, m_delete}) row->addWidget(button);
}

// Each button captures its fixed action; the recording sent with it is read from m_content when it
// is clicked.
QToolButton* RecordingCard::iconButton(const QString& icon, const QColor& color, const QString& tip, Action action) {
    auto* button = new QToolButton(this);
    AppTheme::setVariant(button, "icon");
    button->setIcon(cachedIcon(icon, color));
    button->setIconSize(QSize(kIconSize, kIconSize));
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QToolButton::clicked, this, [this, action] { Q_EMIT actionRequested(action, m_content.recording); });
    return button;
}

// openFolder is served by the sync button rather than a button of its own. nullptr is returned
// only for a value outside the enum.
QToolButton* RecordingCard::button(Action action) const {
    switch (action) {
    case Action::play: return m_play;
    case Action::openFolder: return m_sync;
    case Action::share: return m_share;
    case Action::copyPath: return m_copy;
    case Action::queueUpload: return m_queue;
    case Action::compress: return m_compress;
    case Action::remove: return m_delete;
    }
    return nullptr;
}

// m_filled makes the first call render even when the content equals a default-built Content. Later
// calls with equal content return early, which keeps re-renders of unchanged rows cheap.
void RecordingCard::setContent(const Content& content) {
    if (m_filled && content == m_content) return;
    m_filled = true;
    m_content = content;
    const auto& r = m_content.recording;
    const auto& can = m_content.permissions;
    // A job that exists in any other status counts as not compressing. That lets the kept-original
    // message and the error line below show.
    const bool compressing = content.job && content.job->status == CompressionStatus::compressing;

    m_select->setChecked(content.selected);
    m_tracking->setText(r.trackingNumber);
    m_details->setText(detailsOf(r));
    // The weight line is hidden rather than left blank when there is no weight, and lines() then
    // skips it.
    m_weight->setVisible(r.weightValue.has_value());
    if (r.weightValue) m_weight->setText(weightOf(r));
    m_path->setText(r.localPath);
    m_unreachable->setVisible(content.unreachable);
    // Both the compressed status and a stored path are needed; the compressed icon below needs
    // only the status.
    const bool compressedCopy = r.compressionStatus == CompressionStatus::compressed && r.compressedPath;
    m_compressedPath->setVisible(compressedCopy);
    // Sizes first: a long path is cut at its end, never the sizes.
    if (compressedCopy)
        m_compressedPath->setText(QStringLiteral("บีบอัดแล้ว ") + formatBytes(r.fileSize) + QStringLiteral(" → ") +
                                  formatBytes(r.compressedSize.value_or(0)) + kSeparator + *r.compressedPath);
    // The progress text label serves two uses: the live progress while compressing, or the
    // kept-original message after a finished job.
    const bool kept = !compressing && content.job && content.job->keptOriginal;
    m_progress->setVisible(compressing);
    m_progressText->setVisible(compressing || kept);
    if (kept) m_progressText->setText(keptOriginalText(*content.job));
    const bool failed = !compressing && content.job && content.job->error;
    m_error->setVisible(failed);
    if (compressing) {
        // Clamped before scaling, so a progress of 0.426 gives 426 and anything outside 0..1 pins
        // to 0 or 1000.
        m_progress->setValue(static_cast<int>(std::clamp(content.job->progress, 0.0, 1.0) * 1000));
        m_progressText->setText(progressOf(*content.job));
    } else if (failed) {
        m_error->setText(QStringLiteral("บีบอัดไม่สำเร็จ: ") + *content.job->error);
    }

    m_play->setVisible(can.contains(AppPermission::recordingsPlay));
    m_returned->setVisible(r.isReturnedProduct);
    // The sync button and the copy button share the copy-path permission.
    m_sync->setVisible(can.contains(AppPermission::recordingsCopyPath));
    // Called after m_content is replaced, because it reads the sync status from there.
    renderSyncButton();
    m_compressed->setVisible(r.compressionStatus == CompressionStatus::compressed);
    m_share->setVisible(can.contains(AppPermission::recordingsShare));
    m_copy->setVisible(can.contains(AppPermission::recordingsCopyPath));
    m_queue->setVisible(can.contains(AppPermission::recordingsQueueUpload));
    m_compress->setVisible(can.contains(AppPermission::recordingsCompress));
    // Only this clip's compress button is disabled while its job runs; it stays visible.
    m_compress->setEnabled(!compressing);
    m_delete->setVisible(can.contains(AppPermission::recordingsDelete));
}

// m_syncShown starts empty, so the first call always draws. After that a call redraws only when
// the status differs from the one last drawn. Defaults are a cloud_done icon, the status name as
// tooltip and a disabled button; each case changes only what differs.
void RecordingCard::renderSyncButton() {
    const auto status = m_content.recording.syncStatus;
    if (m_syncShown == status) return;
    m_syncShown = status;
    const auto colors = AppTheme::of(this).colors();
    QString icon = QStringLiteral("cloud_done");
    QColor color = colors.mutedText;
    QString tip = nameText(status);
    bool enabled = false;
    switch (status) {
    case SyncStatus::localOnly:
        icon = QStringLiteral("computer");
        tip = QStringLiteral("เปิดโฟลเดอร์ที่เก็บไฟล์");
        enabled = true;
        break;
    case SyncStatus::pending:
    case SyncStatus::uploading: icon = QStringLiteral("cloud_upload"); break;
    case SyncStatus::uploaded:
        color = successColor(this);
        enabled = true;
        break;
    case SyncStatus::failed: break;
    }
    // Disabled states draw in the theme's disabled-text colour instead of the chosen colour.
    m_sync->setIcon(cachedIcon(icon, enabled ? color : colors.disabledText));
    m_sync->setToolTip(tip);
    m_sync->setEnabled(enabled);
}

// Tests isHidden rather than isVisible, so the answer follows setContent even while the card or
// its window is not on screen. Tracking, details and path are always listed.
QStringList RecordingCard::lines() const {
    QStringList shown{m_tracking->text(), m_details->text()};
    if (!m_weight->isHidden()) shown << m_weight->text();
    shown << m_path->text();
    if (!m_unreachable->isHidden()) shown << m_unreachable->text();
    if (!m_compressedPath->isHidden()) shown << m_compressedPath->text();
    if (!m_progressText->isHidden()) shown << m_progressText->text();
    if (!m_error->isHidden()) shown << m_error->text();
    return shown;
}

} // namespace corvanta
