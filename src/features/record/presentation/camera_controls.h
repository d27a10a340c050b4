#pragma once

#include "core/async/async_value.h"
#include "features/record/domain/camera_session_controller.h"
#include "features/settings/domain/settings_controller.h"

#include <QFrame>
#include <QList>

class QAbstractButton;
class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace corvanta {

class ElidedLabel;
class SwitchRow;

// The card of every camera and recording setting, in the order the operator reads them. It shows
// the settings and the camera session and reports what the operator chose; the page saves it.
// The controls that reopen the camera do not react while the session is loading.
class CameraControls final : public QFrame {
    Q_OBJECT
public:
    static constexpr int longestMinutes = 120;

    struct Inputs {
        const AsyncValue<CameraSessionState>& session;
        const AppSettings& settings;
        QString defaultFolder; // where clips go while no folder is chosen, as shown
    };

    explicit CameraControls(QWidget* parent = nullptr);

    void render(const Inputs& inputs);

    [[nodiscard]] QComboBox* deviceBox() const { return m_device; }
    [[nodiscard]] QComboBox* resolutionBox() const { return m_resolution; }
    // In the order of the values.
    [[nodiscard]] QList<QAbstractButton*> ratioChips() const;
    [[nodiscard]] QList<QAbstractButton*> fpsButtons() const;
    [[nodiscard]] SwitchRow* soundRow() const { return m_sound; }
    // In the order shown; each with the line under it (empty when it has none).
    [[nodiscard]] const QList<QCheckBox*>& overlayBoxes() const { return m_overlays; }
    [[nodiscard]] QString overlayLine(int index) const;
    [[nodiscard]] ElidedLabel* folderLabel() const { return m_folder; }
    [[nodiscard]] QPushButton* chooseFolderButton() const { return m_chooseFolder; }
    [[nodiscard]] QPushButton* defaultFolderButton() const { return m_defaultFolder; }
    [[nodiscard]] QString lengthLine() const;
    [[nodiscard]] QComboBox* minutesBox() const { return m_minutes; }
    [[nodiscard]] QComboBox* secondsBox() const { return m_seconds; }
    [[nodiscard]] SwitchRow* soundsRow() const { return m_sounds; }
    [[nodiscard]] SwitchRow* orderNumbersRow() const { return m_orderNumbers; }

Q_SIGNALS:
    void deviceChosen(QString deviceId);
    // Resolution, frame rate and sound reopen an open camera.
    void resolutionChosen(CameraResolution resolution);
    void fpsChosen(int fps);
    void soundChosen(bool on);
    // One setting saved as it is: the preview ratio, an overlay item, the maximum length.
    void settingChosen(SettingsController::CameraSettings change);
    void chooseFolderRequested();
    void defaultFolderRequested();

private:
    void addOverlayBoxes(QBoxLayout* layout);
    void addFolder(QBoxLayout* layout);
    void addMaximumLength(QBoxLayout* layout);
    void addDeskRows(QBoxLayout* layout);
    void showDevices(const AsyncValue<CameraSessionState>& session);

    int m_storedSeconds = 0; // the maximum length as last shown
    QComboBox* m_device;
    QComboBox* m_resolution;
    QButtonGroup* m_ratios;
    QButtonGroup* m_fps;
    SwitchRow* m_sound;
    QList<QCheckBox*> m_overlays;
    QList<QLabel*> m_overlayLines;
    ElidedLabel* m_folder = nullptr;
    QPushButton* m_chooseFolder = nullptr;
    QPushButton* m_defaultFolder = nullptr;
    QLabel* m_lengthLine = nullptr;
    QComboBox* m_minutes = nullptr;
    QComboBox* m_seconds = nullptr;
    SwitchRow* m_sounds = nullptr;
    SwitchRow* m_orderNumbers = nullptr;
};

} // namespace corvanta
