/*
 * Builds the widgets shown inside the dark picture panel: the badge, the idle placeholder, the
 * card's error face, the settings preview's error face, the spinner page, and the panel's own
 * styling. Both error faces share one header, a crossed-out camera above an empty bold message
 * line that setMessage fills in later. Panel texts use fixed light colours, so they stay readable
 * on the dark background in any theme.
 */
#include "features/record/presentation/camera_preview_faces.h"

#include "ui/theme/app_theme.h"
#include "ui/theme/icons.h"
#include "ui/widgets/progress_spinner.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvanta {

namespace {

// Texts on the dark picture panel are light whatever the theme.
const QColor kOnPanel(0xF1, 0xF5, 0xF9);
const QColor kOnPanelMuted(0xA8, 0xB3, 0xC2);

// The label is centred and wraps. The style sheet sets colour, pixel size and weight (700 when
// bold, 400 otherwise), with a transparent background so the panel shows through.
QLabel* panelText(const QString& text, int pixelSize, bool bold, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: %3; background: transparent;")
                             .arg(color.name())
                             .arg(pixelSize)
                             .arg(bold ? 700 : 400));
    return label;
}

// The crossed-out camera and the message under it, the top of both error faces.
QLabel* addCameraOffHeader(QVBoxLayout* layout, QWidget* parent) {
    auto* icon = new QLabel(parent);
    icon->setPixmap(iconPixmap(QStringLiteral("videocam_off"), kOnPanelMuted, 56));
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("background: transparent;"));
    layout->addWidget(icon);
    // The message line starts empty and is returned so that each panel can keep it and set it
    // later.
    auto* message = panelText(QString(), 16, true, kOnPanel, parent);
    layout->addWidget(message);
    return message;
}

} // namespace

OverlayBadge::OverlayBadge(QWidget* parent) : QLabel(parent) {
    // The badge lets mouse events pass through to whatever is beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setBadge(QStringLiteral("CAMERA OFF"), Qt::white);
}

void OverlayBadge::setBadge(const QString& text, const QColor& color) {
    // Unchanged text and colour skip the restyle and resize. The card sets the badge on every
    // render.
    if (text == this->text() && color == m_color) return;
    m_color = color;
    setText(text);
    setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 140); color: %1; font-weight: 700; font-size: 12px;"
                                 " letter-spacing: 1px; border-radius: 12px; padding: 5px 12px;")
                      .arg(color.name()));
    // This resizes the pill to fit the new text; placeOverlays only moves the badge, it never
    // sizes it.
    adjustSize();
}

IdleCameraPlaceholder::IdleCameraPlaceholder(QWidget* parent) : QWidget(parent) {
    // The assets are registered before the resource path below is loaded.
    ensureAssetsRegistered();
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addStretch();
    auto* logo = new QLabel(this);
    logo->setFixedSize(96, 96);
    logo->setAlignment(Qt::AlignCenter);
    logo->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 20); border-radius: 24px;"));
    // The logo is scaled to at most 128 px on its longer side. With a device pixel ratio of 2.0 it
    // draws at 64 logical px, centred in the 96 px tile.
    auto pixmap = QPixmap(QStringLiteral(":/branding/corvanta_logo.png"))
                      .scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    pixmap.setDevicePixelRatio(2.0);
    logo->setPixmap(pixmap);
    layout->addWidget(logo, 0, Qt::AlignHCenter);
    layout->addSpacing(4);
    layout->addWidget(panelText(readyText, 22, true, kOnPanel, this));
    layout->addWidget(panelText(closedText, 14, false, kOnPanelMuted, this));
    layout->addStretch();
}

CameraErrorPanel::CameraErrorPanel(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 24, 32, 24);
    layout->setSpacing(14);
    layout->addStretch();
    m_message = addCameraOffHeader(layout, this);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch();
    m_permission = new QPushButton(permissionText, this);
    AppTheme::setVariant(m_permission, "tonal");
    // The icon uses the theme's onPrimary colour so it matches the filled variant set just below.
    m_retry = new QPushButton(themedIcon(QStringLiteral("refresh"), AppTheme::of(parent).colors().onPrimary, 18),
                              retryText, this);
    AppTheme::setVariant(m_retry, "filled");
    buttons->addWidget(m_permission);
    buttons->addWidget(m_retry);
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addStretch();
}

void CameraErrorPanel::setMessage(const QString& message) { m_message->setText(message); }

QString CameraErrorPanel::message() const { return m_message->text(); }

PreviewMessage::PreviewMessage(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(14);
    layout->addStretch();
    m_message = addCameraOffHeader(layout, this);
    m_camera = new QPushButton(cameraPermissionText, this);
    m_microphone = new QPushButton(microphonePermissionText, this);
    m_withoutSound = new QPushButton(withoutSoundText, this);
    m_retry = new QPushButton(themedIcon(QStringLiteral("refresh"), AppTheme::of(parent).colors().onPrimary, 18),
                              retryText, this);
    // Two by two: four buttons in one row do not fit a narrow panel.
    auto* grid = new QGridLayout;
    grid->setSpacing(10);
    const auto all = buttons();
    for (int i = 0; i < all.size(); ++i) {
        AppTheme::setVariant(all[i], all[i] == m_retry ? "filled" : "tonal");
        all[i]->setFixedHeight(44); // as tall as the filled one
        grid->addWidget(all[i], i / 2, i % 2);
    }
    // The stretches on both sides keep the grid at its natural width, centred in the panel.
    auto* centred = new QHBoxLayout;
    centred->addStretch();
    centred->addLayout(grid);
    centred->addStretch();
    layout->addLayout(centred);
    layout->addStretch();
}

void PreviewMessage::setMessage(const QString& message) { m_message->setText(message); }

QString PreviewMessage::message() const { return m_message->text(); }

QList<QPushButton*> PreviewMessage::buttons() const { return {m_camera, m_microphone, m_withoutSound, m_retry}; }

void stylePicturePanel(QFrame* panel) {
    // An existing object name, such as the card's, is kept. The selector uses QFrame#name, so the
    // background and border apply only to the panel itself and not to QFrame children inside it.
    if (panel->objectName().isEmpty()) panel->setObjectName(QStringLiteral("picturePanel"));
    panel->setStyleSheet(QStringLiteral("QFrame#%1 { background: #0B1220; border-radius: %2px;"
                                        " border: 1px solid rgba(255, 255, 255, 18); }")
                             .arg(panel->objectName())
                             .arg(picturePanelRadius));
}

QWidget* panelSpinner(QWidget* parent) {
    // The spinner is wrapped in a plain page so it can be added as one face of a stacked widget
    // and stay centred at 44 px.
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    auto* spinner = new ProgressSpinner(44, page);
    spinner->setColor(QColor(0xE2, 0xE8, 0xF0));
    layout->addWidget(spinner, 0, Qt::AlignCenter);
    return page;
}

} // namespace corvanta
