#pragma once

#include "features/settings/domain/settings_page.h"
#include "features/settings/domain/settings_enums.h"

#include <QCoroTask>
#include <QTimer>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace corvanta {

class ScaleController;
class SettingsController;
class SwitchRow;
struct ScaleSettings;

// The scale tab: a live reading beside (or above, when narrow) the connection settings. Every
// change is saved at once; only the connection type and the simulated weight reconnect.
class ScaleSettingsTab final : public QWidget {
    Q_OBJECT
public:
    ScaleSettingsTab(SettingsController& settings, ScaleController& scale, QWidget* parent = nullptr);

    [[nodiscard]] QString weightText() const;
    [[nodiscard]] QLabel* weightLabel() const { return m_weight; }
    [[nodiscard]] QString statusText() const;
    [[nodiscard]] SwitchRow* enabledRow() const { return m_enabled; }
    [[nodiscard]] QPushButton* serialButton() const { return m_serial; }
    [[nodiscard]] QPushButton* simulatorButton() const { return m_simulator; }
    [[nodiscard]] QComboBox* portBox() const { return m_port; }
    [[nodiscard]] QToolButton* refreshButton() const { return m_refresh; }
    [[nodiscard]] QComboBox* baudBox() const { return m_baud; }
    [[nodiscard]] QLineEdit* simulatedWeightField() const { return m_simulatedWeight; }
    [[nodiscard]] QComboBox* unitBox() const { return m_unit; }
    [[nodiscard]] QComboBox* decimalsBox() const { return m_decimals; }
    [[nodiscard]] QPushButton* testButton() const { return m_test; }
    // The error line under the test button; empty and hidden when there is no error.
    [[nodiscard]] QLabel* errorLabel() const { return m_error; }
    [[nodiscard]] bool isSideBySide() const;

    // The weight without a reading: "--." then one "0" per decimal place, then the unit.
    [[nodiscard]] static QString placeholderWeight(int decimalPlaces, const QString& unitName);
    // The shortest decimal text of `value` with at least one decimal ("1.0", "2.5").
    [[nodiscard]] static QString simulatedWeightText(double value);
    // The largest weight the simulator takes, and why a typed one is refused (empty: it is taken).
    [[nodiscard]] static double heaviestSimulatedWeight(ScaleWeightUnit unit);
    [[nodiscard]] static QString simulatedWeightProblem(std::optional<double> weight, ScaleWeightUnit unit);
    [[nodiscard]] QLabel* simulatedWeightProblemLabel() const { return m_simulatedWeightProblem; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildPreview();
    QWidget* buildCard();
    void render();
    void save(ScaleSettings settings, bool reconnect);
    void runController(QCoro::Task<> task);

    SettingsController& m_settings;
    ScaleController& m_scale;
    QBoxLayout* m_blocks = nullptr;
    QLabel* m_weight = nullptr;
    QLabel* m_status = nullptr;
    SwitchRow* m_enabled = nullptr;
    QPushButton* m_serial = nullptr;
    QPushButton* m_simulator = nullptr;
    QWidget* m_serialFields = nullptr;
    QComboBox* m_port = nullptr;
    QToolButton* m_refresh = nullptr;
    QComboBox* m_baud = nullptr;
    QWidget* m_simulatorFields = nullptr;
    QLineEdit* m_simulatedWeight = nullptr;
    QLabel* m_simulatedWeightProblem = nullptr;
    QComboBox* m_unit = nullptr;
    QComboBox* m_decimals = nullptr;
    QPushButton* m_test = nullptr;
    QLabel* m_error = nullptr;
    QTimer m_spin;
    int m_spinAngle = 0;
};

// The page as the settings screen hosts it.
// `scale` is asked when the page is made.
[[nodiscard]] SettingsPage scaleSettingsPage(SettingsController& settings, std::function<ScaleController&()> scale);

} // namespace corvanta
