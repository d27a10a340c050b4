#pragma once

#include "features/record/domain/recording_state.h"

#include <QTimer>
#include <QWidget>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;

namespace corvanta {

class AppLogger;
class AuthController;
class CameraPreviewCard;
class CameraPreviewController;
class CameraSessionController;
class Clock;
class ControlCard;
class EvidenceAlerts;
class MediaPermissionService;
class RecordingController;
class RecordingRegistryEvents;
class ScanDesk;
class ScaleController;
class SettingsController;
class WaitingClips;

// The station's working page. The operator types an optional order number, presses Enter, and
// scans the parcel: the first scan starts a recording, the second scan of the same code stops
// and saves it. A barcode scanner is a keyboard, so after every step the focus goes back to the
// field the next scan belongs in. The page keeps no workflow state of its own: scans go to the
// scan desk (which holds them while a clip is saved), and it shows the controllers' states.
class RecordScreen final : public QWidget {
    Q_OBJECT
public:
    // From this width on the cards sit side by side; narrower, they scroll one above the other.
    static constexpr int wideLayoutWidth = 840;
    // Below this height the page drops its heading and the control card its extras, so that the
    // working area fits without scrolling (a 1366×768 screen, or a 900×700 window).
    static constexpr int compactHeight = 720;

    // What the page shows and drives; all outlive it.
    struct Services {
        RecordingController& recording;
        ScanDesk& desk; // every scan goes through it
        CameraSessionController& session;
        CameraPreviewController& preview;
        ScaleController& scale;
        SettingsController& settings;
        AuthController& auth;
        RecordingRegistryEvents& registry;
        WaitingClips& waiting; // clips the library could not take yet
        EvidenceAlerts& evidence; // what the start-up evidence check found wrong
        MediaPermissionService& mediaPermissions;
        Clock& clock;
        AppLogger& logger;
        QString bandFontFile; // the font the clip's band is drawn with
    };

    explicit RecordScreen(Services services, QWidget* parent = nullptr);
    ~RecordScreen() override;

    [[nodiscard]] CameraPreviewCard* previewCard() const { return m_preview; }
    [[nodiscard]] ControlCard* controlCard() const { return m_control; }
    [[nodiscard]] QLineEdit* orderField() const;
    [[nodiscard]] QLineEdit* trackingField() const;
    [[nodiscard]] bool isWideLayout() const { return m_wide; }
    [[nodiscard]] bool isTickerRunning() const { return m_ticker.isActive(); }
    // "Clips waiting for the shared registry", shown while any wait.
    [[nodiscard]] QLabel* backlogLabel() const { return m_backlog; }
    [[nodiscard]] QLabel* heldScansLabel() const { return m_held; }
    // "Clips waiting for the library", shown while any wait.
    [[nodiscard]] QLabel* waitingClipsLabel() const { return m_waiting; }
    // Altered or missing clips the start-up evidence check found, shown while there are any.
    [[nodiscard]] QLabel* evidenceAlertLabel() const { return m_evidence; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class FocusTarget { none, order, tracking };

    void render();
    void showBacklog(int count);
    void showHeldScans(int count);
    void showWaitingClips();
    void showEvidenceAlert();
    void handleScan();
    void handleOrderEntered();
    void submitScan(const QString& code, const QString& orderNumber);
    void prepareNextParcel();
    [[nodiscard]] bool takesOrderNumbers() const;
    void restoreScannerFocus();
    void restoreOrderFocus();
    void requestFocus(FocusTarget target);
    void applyPendingFocus();
    void selectTrackingField();
    void arrange(bool wide);

    Services m_services;
    CameraPreviewCard* m_preview;
    ControlCard* m_control;
    QLabel* m_backlog;
    QLabel* m_held; // scans waiting for the last clip's save
    QLabel* m_waiting;
    QLabel* m_evidence;
    QWidget* m_body;
    QBoxLayout* m_bodyLayout;
    QScrollArea* m_scroll;
    QWidget* m_column;
    QBoxLayout* m_columnLayout;
    QWidget* m_title;
    QWidget* m_subtitle;
    QTimer m_ticker;
    RecordingState m_drawn; // the recording state as last drawn
    FocusTarget m_pendingFocus = FocusTarget::none;
    bool m_wide = true;
    bool m_shownOnce = false;
};

} // namespace corvanta
