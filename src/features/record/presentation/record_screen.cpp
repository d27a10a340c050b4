/*
 * The recording page: it places a camera preview card and a control card, wires their fields and
 * buttons to the scan desk and recording services, and redraws both from the services' states.
 * Each observed controller's changed signal, and a one-second ticker while the page is visible,
 * calls render, which hands one snapshot of session, preview, recording, settings, scale and clock
 * to both cards. Scans come from the tracking field, or from the order field when it receives a
 * tracking-like code, and go to ScanDesk::submit; the desk's parcelDone then clears the order
 * field. Focus moves are recorded in m_pendingFocus and applied on a later event-loop turn,
 * retried until the target field is enabled.
 */
#include "features/record/presentation/record_screen.h"

#include "features/record/domain/waiting_clips.h"

#include "ui/theme/app_theme.h"
#include "core/async/clock.h"
#include "core/async/fire_and_forget.h"
#include "core/logging/app_logger.h"
#include "core/platform/media_permission_service.h"
#include "features/auth/domain/auth_controller.h"
#include "features/record/domain/scan_desk.h"
#include "features/record/domain/tracking_number_validator.h"
#include "features/record/presentation/camera_preview_card.h"
#include "features/record/domain/camera_preview_controller.h"
#include "features/record/domain/camera_session_controller.h"
#include "features/record/presentation/control_card.h"
#include "features/record/domain/recording_controller.h"
#include "features/library/domain/evidence_alerts.h"
#include "features/library/domain/recording_registry_events.h"
#include "features/scale/domain/scale_controller.h"
#include "features/settings/domain/settings_controller.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace corvanta {

namespace {

// In the narrow column the preview gets this minimum height, against 280 beside the controls in
// the wide arrangement.
constexpr int kNarrowPreviewHeight = 380;

// A line under the heading that appears only while there is something to say.
QLabel* wrappedNotice(const QString& name, const char* role, QWidget* parent) {
    // Starts hidden and wraps; its show function sets the text and visibility.
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    AppTheme::setRole(label, role);
    label->setWordWrap(true);
    label->hide();
    return label;
}

} // namespace

RecordScreen::RecordScreen(Services services, QWidget* parent) : QWidget(parent), m_services(services) {
    setObjectName(QStringLiteral("recordScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 24);
    layout->setSpacing(4);
    auto* title = new QLabel(QStringLiteral("Corvanta"), this);
    m_title = title;
    AppTheme::setRole(title, "headline");
    auto* subtitle = new QLabel(QStringLiteral("บันทึกวิดีโอหลักฐานการแพ็กลงเครื่องโดยตรง"), this);
    AppTheme::setRole(subtitle, "muted");
    m_subtitle = subtitle;
    subtitle->setWordWrap(true);
    layout->addWidget(title);
    layout->addWidget(subtitle);
    m_backlog = new QLabel(this);
    m_backlog->setTextFormat(Qt::PlainText); // scanned codes and error texts, never markup
    m_backlog->setObjectName(QStringLiteral("registryBacklog"));
    AppTheme::setRole(m_backlog, "muted");
    m_backlog->hide();
    layout->addWidget(m_backlog);
    m_held = new QLabel(this);
    m_held->setTextFormat(Qt::PlainText); // scanned codes and error texts, never markup
    m_held->setObjectName(QStringLiteral("heldScans"));
    AppTheme::setRole(m_held, "strong");
    m_held->hide();
    layout->addWidget(m_held);
    m_waiting = wrappedNotice(QStringLiteral("waitingClips"), "strong", this);
    layout->addWidget(m_waiting);
    m_evidence = wrappedNotice(QStringLiteral("evidenceAlert"), "error", this);
    layout->addWidget(m_evidence);
    layout->addSpacing(12);

    // The two cards are created once and moved between m_bodyLayout and m_columnLayout by arrange.
    m_preview = new CameraPreviewCard(this);
    m_preview->setBandFontFile(services.bandFontFile);
    m_control = new ControlCard(this);

    // m_body holds the side-by-side wide arrangement and m_scroll the stacked narrow column;
    // arrange keeps exactly one of them visible.
    m_body = new QWidget(this);
    m_bodyLayout = new QHBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(20);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The column never scrolls sideways; setWidgetResizable fits it to the viewport's width, so
    // only vertical scrolling remains.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_scroll->viewport()->setAutoFillBackground(false);
    m_column = new QWidget;
    m_column->setObjectName(QStringLiteral("recordColumn"));
    m_column->setStyleSheet(QStringLiteral("QWidget#recordColumn { background: transparent; }"));
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setContentsMargins(0, 0, 0, 0);
    m_columnLayout->setSpacing(16);
    m_scroll->setWidget(m_column);
    layout->addWidget(m_body, 1);
    layout->addWidget(m_scroll, 1);
    m_wide = false; // so that the first arrangement runs
    // The page starts wide; the first resizeEvent below wideLayoutWidth moves the cards into the
    // scrolling column.
    arrange(true);

    auto* order = orderField();
    auto* tracking = trackingField();
    connect(order, &QLineEdit::returnPressed, this, &RecordScreen::handleOrderEntered);
    // Every stop (scanned, pressed or the time limit's) leaves empty fields for the next parcel.
    connect(&m_services.desk, &ScanDesk::parcelDone, this, &RecordScreen::prepareNextParcel);
    connect(&m_services.desk, &ScanDesk::heldChanged, this, &RecordScreen::showHeldScans);
    // The current count is pulled once, so the notice is right before the desk's first signal.
    showHeldScans(m_services.desk.heldCount());
    connect(tracking, &QLineEdit::returnPressed, this, &RecordScreen::handleScan);
    // One button both starts and stops: while recording it stops, otherwise it acts as a scan of
    // the tracking field, which does nothing if that field is empty.
    connect(m_control->startStopButton(), &QPushButton::clicked, this, [this] {
        if (m_drawn.status == RecordingStatus::recording) {
            fireAndForget(m_services.recording.stopRecording(),
                          &m_services.logger);
        } else {
            handleScan();
        }
    });
    // clicked is emitted only for a user click, not for setChecked, so the cards redrawing the box
    // from state don't echo back into the recording controller.
    connect(m_control->returnedProductBox(), &QCheckBox::clicked, this, [this](bool checked) {
        m_services.recording.setReturnedProduct(checked);
    });
    connect(m_preview, &CameraPreviewCard::retryRequested, this, [this] {
        fireAndForget(m_services.session.retry(), &m_services.logger);
    });
    connect(m_preview, &CameraPreviewCard::openCameraPermissionRequested, this, [this] {
        fireAndForget(m_services.mediaPermissions.openSystemSettings(MediaPermissionTarget::camera),
                      &m_services.logger);
    });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape works wherever the focus is inside this page, including while typing in either field.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &RecordScreen::selectTrackingField);

    // Every observed controller redraws the whole page on any change.
    const auto observe = [this](ControllerBase& controller) {
        connect(&controller, &ControllerBase::changed, this, &RecordScreen::render);
    };
    observe(m_services.recording);
    auto& registry = m_services.registry;
    connect(&registry, &RecordingRegistryEvents::backlogChanged, this, &RecordScreen::showBacklog);
    showBacklog(registry.backlog());
    connect(&m_services.waiting, &ControllerBase::changed, this, &RecordScreen::showWaitingClips);
    showWaitingClips();
    connect(&m_services.evidence, &ControllerBase::changed, this, &RecordScreen::showEvidenceAlert);
    showEvidenceAlert();
    observe(m_services.session);
    observe(m_services.preview);
    observe(m_services.scale);
    observe(m_services.settings);
    observe(m_services.auth);

    // Only the clocks move with the ticker; it runs while the page is shown.
    m_ticker.setInterval(1000);
    connect(&m_ticker, &QTimer::timeout, this, &RecordScreen::render);
    // One render at construction draws the initial state before any signal arrives.
    render();
}

RecordScreen::~RecordScreen() = default;

QLineEdit* RecordScreen::orderField() const { return m_control->orderField(); }

QLineEdit* RecordScreen::trackingField() const { return m_control->trackingField(); }

void RecordScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The ticker keeps the shown clock moving; hideEvent stops it.
    m_ticker.start();
    render();
    // Only the first showing moves the focus to the order field; later showings leave the focus
    // where it was.
    if (!m_shownOnce) {
        m_shownOnce = true;
        restoreOrderFocus();
    }
}

void RecordScreen::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_ticker.stop();
}

void RecordScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Crossing wideLayoutWidth either way rearranges the cards; resizes that stay on one side do
    // nothing, since arrange returns early for the current mode.
    arrange(width() >= wideLayoutWidth);
    // Below compactHeight the title and subtitle hide and the control card is told to compact
    // itself.
    const bool compact = height() < compactHeight;
    m_title->setVisible(!compact);
    m_subtitle->setVisible(!compact);
    m_control->setCompact(compact);
}

void RecordScreen::arrange(bool wide) {
    if (wide == m_wide) return;
    m_wide = wide;
    // Moving the cards between layouts must not lose the scanner's focus.
    auto* focused = focusWidget();
    if (wide) {
        m_preview->setMinimumHeight(280);
        // Stretch 3 to 2 gives the preview three fifths of the row's width.
        m_bodyLayout->addWidget(m_preview, 3);
        m_bodyLayout->addWidget(m_control, 2);
    } else {
        m_preview->setMinimumHeight(kNarrowPreviewHeight);
        m_columnLayout->addWidget(m_preview);
        m_columnLayout->addWidget(m_control);
    }
    m_body->setVisible(wide);
    m_scroll->setVisible(!wide);
    // Reparenting hides a widget, so both cards are shown again explicitly.
    m_preview->show();
    m_control->show();
    // Focus is put back only when the move took it away and the widget can still take it.
    if (focused && focused != focusWidget() && focused->isEnabled()) focused->setFocus(Qt::OtherFocusReason);
}

void RecordScreen::showBacklog(int count) {
    // Rows kept on this desk while the shared registry cannot be reached; none: no line at all.
    m_backlog->setText(QStringLiteral("คลิปที่รอส่งเข้าคลังกลาง: %1 รายการ").arg(count));
    m_backlog->setVisible(count > 0);
}

void RecordScreen::showHeldScans(int count) {
    // Scans are never dropped while a clip is saved; the operator sees they were taken.
    m_held->setText(QStringLiteral("รับสแกนไว้แล้ว %1 รายการ จะทำต่อทันทีที่บันทึกคลิปก่อนหน้าเสร็จ").arg(count));
    m_held->setVisible(count > 0);
}

void RecordScreen::showWaitingClips() {
    // Kept on this PC, not lost: the operator knows the clips exist and need no new scan.
    const int count = m_services.waiting.state().waiting;
    m_waiting->setText(
        QStringLiteral("คลิปที่รอบันทึกลงโฟลเดอร์บันทึก: %1 คลิป เก็บไว้ในเครื่องแล้ว จะบันทึกให้เองเมื่อโฟลเดอร์บันทึกพร้อม")
            .arg(count));
    m_waiting->setVisible(count > 0);
}

void RecordScreen::showEvidenceAlert() {
    // Only the check at start sees these; nobody else would hear of a clip changed or gone.
    const auto& found = m_services.evidence.state();
    QStringList parts;
    // Only non-zero counts are named; with both present, the two parts are joined into one
    // sentence.
    if (found.altered > 0) parts << QStringLiteral("คลิปที่ถูกแก้ไข %1 คลิป").arg(found.altered);
    if (found.missing > 0) parts << QStringLiteral("คลิปที่หายไป %1 คลิป").arg(found.missing);
    m_evidence->setText(QStringLiteral("การตรวจหลักฐานตอนเปิดโปรแกรมพบ%1 กรุณาแจ้งผู้ดูแลระบบให้ตรวจสอบ")
                            .arg(parts.join(QStringLiteral(" และ"))));
    m_evidence->setVisible(found.any());
}

void RecordScreen::render() {
    auto& recording = m_services.recording;
    const auto& session = m_services.session.state();
    const auto& settings = m_services.settings.state();
    const auto& scale = m_services.scale.state();
    const auto& auth = m_services.auth.state();
    const auto now = m_services.clock.now();
    // m_drawn keeps the recording state as last drawn, so the start/stop button acts on what the
    // operator saw on screen.
    m_drawn = recording.state();

    m_preview->render({.session = session,
                       .preview = m_services.preview.preview(),
                       .recording = m_drawn,
                       .settings = settings,
                       .reading = scale.reading,
                       .now = now});
    m_control->render({.recording = m_drawn,
                       .session = session,
                       .scale = scale,
                       .settings = settings,
                       .canStartStop = auth.has(AppPermission::recordStartStop),
                       .canEditOrder = auth.has(AppPermission::recordReturnedProduct)});
    // A focus that waited for its field to be enabled again (the order field after a stop).
    if (m_pendingFocus != FocusTarget::none) QTimer::singleShot(0, this, &RecordScreen::applyPendingFocus);
}

void RecordScreen::handleScan() {
    // Without start/stop permission the field's text is left as it is.
    if (!m_services.auth.state().has(AppPermission::recordStartStop)) return;
    const QString scanned = trackingField()->text().trimmed();
    // The field is cleared before submitting, so the next scan always starts in an empty field,
    // even when this one was blank.
    trackingField()->clear();
    restoreScannerFocus();
    if (scanned.isEmpty()) return;
    // The order text is passed untrimmed; submitScan drops it when order numbers are not taken.
    submitScan(scanned, orderField()->text());
}

void RecordScreen::handleOrderEntered() {
    const QString entered = orderField()->text().trimmed();
    // A tracking label scanned into the order field is the parcel's scan, not its order number.
    if (takesOrderNumbers() && looksLikeTrackingNumber(entered)) {
        orderField()->clear();
        restoreScannerFocus();
        submitScan(entered, QString());
        return;
    }
    // A real order number stays in its field while the focus moves on to the tracking field for
    // the scan.
    restoreScannerFocus();
}

void RecordScreen::submitScan(const QString& code, const QString& orderNumber) {
    if (!m_services.auth.state().has(AppPermission::recordStartStop)) return;
    // isReturnedProduct is read from the recording state at submission, so the box as set before
    // the scan goes with that parcel.
    m_services.desk.submit({.code = code,
                            .orderNumber = takesOrderNumbers() ? orderNumber : QString(),
                            .isReturnedProduct = m_services.recording.state().isReturnedProduct});
}

void RecordScreen::prepareNextParcel() {
    orderField()->clear();
    restoreOrderFocus();
}

bool RecordScreen::takesOrderNumbers() const {
    // Order numbers count only when the shop's setting is on and the signed-in user holds
    // recordReturnedProduct.
    return m_services.settings.state().useOrderNumbers &&
           m_services.auth.state().has(AppPermission::recordReturnedProduct);
}

void RecordScreen::restoreScannerFocus() { requestFocus(FocusTarget::tracking); }

void RecordScreen::restoreOrderFocus() { requestFocus(FocusTarget::order); }

void RecordScreen::requestFocus(FocusTarget target) {
    m_pendingFocus = target;
    // Only the latest request is kept; the zero-time timer applies it after the current event has
    // been handled.
    QTimer::singleShot(0, this, &RecordScreen::applyPendingFocus);
}

void RecordScreen::applyPendingFocus() {
    // A hidden page keeps the request: showEvent calls render, and render schedules it again.
    if (m_pendingFocus == FocusTarget::none || !isVisible()) return;
    QLineEdit* field = trackingField();
    if (m_pendingFocus == FocusTarget::order) {
        // An operator who may not type order numbers, or a shop without them, scans straight
        // away: the scanner field takes the focus the order field can never have.
        if (takesOrderNumbers()) field = orderField();
    }
    // A field disabled for now (the order field while a stop is under way) gets the focus
    // as soon as a later state enables it again.
    if (!field->isEnabled()) return;
    // Cleared only once the focus is really given, so every render retries it until the field is
    // enabled.
    m_pendingFocus = FocusTarget::none;
    field->setFocus(Qt::OtherFocusReason);
}

void RecordScreen::selectTrackingField() {
    // Escape drops any pending request, so a later render cannot move the focus away from the
    // tracking field.
    m_pendingFocus = FocusTarget::none;
    trackingField()->setFocus(Qt::ShortcutFocusReason);
    // With its text selected, the next scan replaces what the field held.
    trackingField()->selectAll();
}

} // namespace corvanta
