/*
 * Each render picks one of five stacked faces from the camera session and sets the top-left badge,
 * the evidence band and the clock over it. The band, badge and clock are children of the card that
 * sit outside its layout, so placeOverlays sets their positions by hand after every render and
 * every resize. The band appears only while recording with a tracking number. When a band font is
 * set, the band's lines follow how the clip's band is laid out at the camera's frame size.
 */
#include "features/record/presentation/camera_preview_card.h"

#include "core/errors/app_error.h"
#include "features/record/data/video_overlay_service.h"
#include "features/record/domain/camera_preview.h"
#include "features/record/domain/evidence_band.h"
#include "features/record/domain/evidence_band_request.h"
#include "features/record/domain/recording_state.h"
#include "features/record/presentation/camera_preview_faces.h"
#include "features/record/presentation/evidence_preview_bar.h"
#include "features/record/presentation/video_frame_widget.h"
#include "features/settings/domain/app_settings.h"
#include "features/scale/domain/scale_reading.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace corvanta {

namespace {

constexpr int kInset = 16;
const QColor kRecRed(0xFF, 0x4D, 0x4F);

} // namespace

// A null pointer gives an empty text. Rethrowing lets the exception's type pick the message. A
// CameraError whose code is exactly "CameraNotFound", or contains "AccessDenied", gets a fixed
// text. Any other CameraError shows its description, or its code when the description is empty.
// Every other exception gets a prefixed text built from errorText.
QString cameraErrorMessage(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const CameraError& camera) {
        if (camera.code() == QLatin1String("CameraNotFound")) return QStringLiteral("ไม่พบกล้องที่เชื่อมต่ออยู่");
        if (camera.code().contains(QLatin1String("AccessDenied"))) return QStringLiteral("Windows ไม่อนุญาตให้ใช้กล้อง");
        return camera.description().isEmpty() ? camera.code() : camera.description();
    } catch (...) {
        return QStringLiteral("เปิดกล้องไม่สำเร็จ: ") + errorText(error);
    }
}

CameraPreviewCard::CameraPreviewCard(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("cameraPreviewCard"));
    stylePicturePanel(this);
    setMinimumHeight(280);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_faces = new QStackedWidget(this);
    m_loading = panelSpinner(m_faces);
    m_errorPanel = new CameraErrorPanel(m_faces);
    m_idle = new IdleCameraPlaceholder(m_faces);
    m_opening = panelSpinner(m_faces);
    m_video = new VideoFrameWidget(m_faces);
    m_video->setCornerRadius(picturePanelRadius);
    // The order added must match the Face enum, because render uses the enum's value as the stack
    // index: loading 0, error 1, idle 2, opening 3, live 4.
    for (auto* face : {m_loading, static_cast<QWidget*>(m_errorPanel), m_idle, m_opening, static_cast<QWidget*>(m_video)})
        m_faces->addWidget(face);
    layout->addWidget(m_faces);

    // Created after the stack, so these widgets start above it. placeOverlays raises them again on
    // every call.
    m_evidenceBar = new EvidencePreviewBar(this);
    m_evidenceBar->setCornerRadius(picturePanelRadius);
    m_evidenceBar->hide();
    m_badge = new OverlayBadge(this);
    m_clock = new QLabel(this);
    m_clock->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_clock->setStyleSheet(QStringLiteral("color: white; font-size: 15px; font-weight: 600; background: transparent;"));
    auto* shadow = new QGraphicsDropShadowEffect(m_clock);
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 1);
    shadow->setColor(QColor(0, 0, 0, 160));
    m_clock->setGraphicsEffect(shadow);

    // The error face's buttons are passed on as the card's own signals, so the page only needs to
    // connect to the card.
    connect(m_errorPanel->permissionButton(), &QPushButton::clicked, this,
            &CameraPreviewCard::openCameraPermissionRequested);
    connect(m_errorPanel->retryButton(), &QPushButton::clicked, this, &CameraPreviewCard::retryRequested);
}

CameraPreviewCard::~CameraPreviewCard() = default;

// Until this is called, m_bandFont stays null and the band shows the evidence items as they are.
void CameraPreviewCard::setBandFontFile(const QString& fontFile) { m_bandFont = std::make_unique<BandFont>(fontFile); }

// The checks run in priority order: loading beats an error, an error beats a closed camera, and an
// active session with no preview object shows the opening spinner rather than the video.
void CameraPreviewCard::render(const Inputs& in) {
    const auto& session = in.session;
    if (session.isLoading()) {
        m_face = Face::loading;
    } else if (session.hasError()) {
        m_face = Face::error;
        m_errorPanel->setMessage(cameraErrorMessage(session.errorValue()));
    } else if (!session.value() || !session.value()->isActive) {
        m_face = Face::idle;
    } else if (!in.preview) {
        m_face = Face::opening;
    } else {
        m_face = Face::live;
    }
    // Only the live face follows the camera's frames; the others cost nothing per frame.
    m_video->setPreview(m_face == Face::live ? in.preview : nullptr);
    m_faces->setCurrentIndex(static_cast<int>(m_face));

    const bool recording = in.recording.status == RecordingStatus::recording;
    // This is worked out apart from the face, so an active session whose preview has not arrived
    // yet already shows "LIVE PREVIEW".
    const bool cameraOpen = session.value() && session.value()->isActive;
    if (recording)
        m_badge->setBadge(QStringLiteral("REC"), kRecRed);
    else
        m_badge->setBadge(cameraOpen ? QStringLiteral("LIVE PREVIEW") : QStringLiteral("CAMERA OFF"), Qt::white);

    const bool withBar = recording && in.recording.trackingNumber.has_value();
    if (withBar) {
        const auto items = evidencePreviewItems(in.settings, *in.recording.trackingNumber, in.recording.orderNumber,
                                                in.reading, in.now, in.recording.isReturnedProduct);
        // This is the fallback when no band font is set: the evidence items are shown without
        // being re-laid out.
        QList<QStringList> lines{items};
        if (m_bandFont) {
            // The clip's band is laid out for the camera's frames: the same lines, the same names.
            QSize frame = in.preview ? in.preview->previewSize() : QSize();
            // With no preview, or a preview that reports no size yet, the nominal size of the
            // configured resolution is used. If there is no nominal size either, an empty size is
            // passed to the layout.
            if (frame.isEmpty()) {
                if (const auto nominal = nominalFrameSize(in.settings.cameraResolution))
                    frame = QSize(nominal->width, nominal->height);
            }
            const auto request = evidenceBandRequest(in.settings, *in.recording.trackingNumber,
                                                     in.recording.orderNumber, in.reading, in.now,
                                                     in.recording.isReturnedProduct);
            lines = evidencePreviewLines(items, VideoOverlayService::layout(request, *m_bandFont, frame));
        }
        m_evidenceBar->setContent(lines, in.settings.showEvidenceBarOverlay);
    }
    // A hidden band keeps its last content; only the visibility changes.
    m_evidenceBar->setVisible(withBar);
    m_clock->setVisible(!recording);
    if (!recording) {
        // English month names: no date-formatting language is set.
        m_clock->setText(QLocale::c().toString(in.now, QStringLiteral("dd MMM yyyy  HH:mm:ss")));
        m_clock->adjustSize();
    }
    // This must run after the visibility changes above, because the badge's height depends on
    // whether the band shows and the clock's position depends on its adjusted size.
    placeOverlays();
}

QString CameraPreviewCard::badgeText() const { return m_badge->text(); }

// isHidden reads the band's own flag, so the answer is right even while the card itself is not on
// screen.
bool CameraPreviewCard::showsEvidenceBar() const { return !m_evidenceBar->isHidden(); }

QString CameraPreviewCard::clockText() const { return m_clock->isHidden() ? QString() : m_clock->text(); }

void CameraPreviewCard::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    placeOverlays();
}

// With the band shown, the badge sits 10 px below it; otherwise it sits 16 px from the top. For
// example, a band 48 px tall puts the badge at (16, 58). The clock sits 16 px above the bottom
// edge.
void CameraPreviewCard::placeOverlays() {
    const bool bar = !m_evidenceBar->isHidden();
    m_evidenceBar->setGeometry(0, 0, width(), m_evidenceBar->heightForWidth(width()));
    m_badge->move(kInset, bar ? m_evidenceBar->height() + 10 : kInset);
    m_clock->move(kInset, height() - m_clock->height() - kInset);
    // Raising in this order keeps the clock on top, then the badge, then the band, all above the
    // stacked faces.
    m_evidenceBar->raise();
    m_badge->raise();
    m_clock->raise();
}

} // namespace corvanta
