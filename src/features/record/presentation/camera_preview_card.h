#pragma once

#include "core/async/async_value.h"
#include "features/record/domain/camera_session_controller.h"

#include <QDateTime>
#include <QFrame>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

class QLabel;
class QStackedWidget;

namespace corvanta {

class BandFont;
class CameraErrorPanel;
class CameraPreview;
class EvidencePreviewBar;
class OverlayBadge;
class VideoFrameWidget;
struct AppSettings;
struct RecordingState;
struct ScaleReading;

// The operator's words for why the camera cannot be used.
[[nodiscard]] QString cameraErrorMessage(const std::exception_ptr& error);

// The dark panel with the camera picture: one face chosen from the camera session, the badge in
// the top-left corner, the evidence band while recording, and the clock while not.
class CameraPreviewCard final : public QFrame {
    Q_OBJECT
public:
    enum class Face { loading, error, idle, opening, live };

    struct Inputs {
        const AsyncValue<CameraSessionState>& session;
        CameraPreview* preview; // the camera object's picture, or none
        const RecordingState& recording;
        const AppSettings& settings;
        const std::optional<ScaleReading>& reading;
        QDateTime now;
    };

    explicit CameraPreviewCard(QWidget* parent = nullptr);
    ~CameraPreviewCard() override;

    // The font file the clip's band is drawn with: the bar takes the band's lines from it.
    void setBandFontFile(const QString& fontFile);
    void render(const Inputs& inputs);

    [[nodiscard]] Face face() const { return m_face; }
    [[nodiscard]] QString badgeText() const;
    [[nodiscard]] const OverlayBadge* badge() const { return m_badge; }
    // Shown only while recording with a tracking number.
    [[nodiscard]] const EvidencePreviewBar* evidenceBar() const { return m_evidenceBar; }
    [[nodiscard]] bool showsEvidenceBar() const;
    // Empty while the clock is hidden (during a recording).
    [[nodiscard]] QString clockText() const;
    [[nodiscard]] CameraErrorPanel* errorPanel() const { return m_errorPanel; }
    [[nodiscard]] VideoFrameWidget* videoWidget() const { return m_video; }

Q_SIGNALS:
    void openCameraPermissionRequested();
    void retryRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeOverlays();

    Face m_face = Face::loading;
    QStackedWidget* m_faces;
    QWidget* m_loading;
    CameraErrorPanel* m_errorPanel;
    QWidget* m_idle;
    QWidget* m_opening;
    VideoFrameWidget* m_video;
    OverlayBadge* m_badge;
    EvidencePreviewBar* m_evidenceBar;
    QLabel* m_clock;
    std::unique_ptr<BandFont> m_bandFont;
};

} // namespace corvanta
