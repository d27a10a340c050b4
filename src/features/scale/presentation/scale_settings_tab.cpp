/*
 * Builds the scale settings page. A dark preview panel shows the latest formatted weight and the
 * connection status. A card holds the enable switch, the connection-type chips, the serial port
 * and baud fields, the simulated weight field, the unit, the decimal places, the test button and
 * the error text. Each edit builds a changed copy of the stored scale settings and hands it to
 * save, which runs a free coroutine that stores it and, for edits flagged to reconnect, connects
 * again. render redraws every widget from the two controllers' states on each changed signal.
 * resizeEvent puts preview and card side by side or stacks them.
 */
#include "features/scale/presentation/scale_settings_tab.h"

#include "core/async/fire_and_forget.h"
#include "features/scale/domain/scale_controller.h"
#include "features/settings/domain/settings_controller.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/icons.h"
#include "ui/widgets/progress_spinner.h"
#include "ui/widgets/settings_controls.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvanta {

namespace {

// Tab width in pixels from which preview and card sit side by side.
constexpr int sideBySideWidth = 900;
const QColor previewAccent(0x4A, 0xDE, 0x80);

// Plain decimal text only: "2" and "2.5" count, "2." (still being typed), "1e3" and "abc" do not.
std::optional<double> parseDecimal(const QString& text) {
    static const QRegularExpression decimal(QStringLiteral(R"(^\s*[+-]?(\d+(\.\d+)?|\.\d+)\s*$)"));
    if (!decimal.match(text).hasMatch()) return std::nullopt;
    return text.trimmed().toDouble();
}

// Free of the tab: the tab may be rebuilt while a save is still running.
QCoro::Task<> saveAndReconnect(SettingsController& settings, ScaleController& scale, ScaleSettings changed,
                               bool reconnect) {
    // Read before the settings are moved away. Only an enabled scale is reconnected, so editing a
    // disabled scale never opens it.
    const bool connectAfter = reconnect && changed.enabled;
    co_await settings.setScaleSettings(std::move(changed));
    // Runs after the save, so ScaleController::connect reads the new settings.
    if (connectAfter) co_await scale.connect();
}

QCoro::Task<> switchScale(SettingsController& settings, ScaleController& scale, bool on) {
    // Starts from the settings stored at toggle time and changes only the enabled flag.
    auto changed = settings.state().scaleSettings.copyWith({.enabled = on});
    co_await settings.setScaleSettings(std::move(changed));
    // The switch state is stored first; only then is the scale opened or closed.
    if (on)
        co_await scale.connect();
    else
        co_await scale.disconnect();
}

} // namespace

QString ScaleSettingsTab::placeholderWeight(int decimalPlaces, const QString& unitName) {
    // Dashes plus one zero per place, such as "--.00 kg" at 2 places. std::max keeps a negative
    // count from reaching the QString size.
    return QStringLiteral("--.") + QString(std::max(0, decimalPlaces), QLatin1Char('0')) + QLatin1Char(' ') + unitName;
}

double ScaleSettingsTab::heaviestSimulatedWeight(ScaleWeightUnit unit) {
    // What a packing-desk scale can carry: 1000 kg in any unit.
    switch (unit) {
    // 1000 kg expressed in grams.
    case ScaleWeightUnit::g: return 1'000'000.0;
    // 2200 lb, just under 1000 kg.
    case ScaleWeightUnit::lb: return 2'200.0;
    case ScaleWeightUnit::kg: break;
    }
    // kg and any other value fall through to the 1000 limit.
    return 1'000.0;
}

QString ScaleSettingsTab::simulatedWeightProblem(std::optional<double> weight, ScaleWeightUnit unit) {
    const double heaviest = heaviestSimulatedWeight(unit);
    // An empty text means the weight is fine. No number, a negative value or one above the unit's
    // limit all get the message; with kg, "1500" is refused.
    if (weight && *weight >= 0.0 && *weight <= heaviest) return {};
    return QStringLiteral("น้ำหนักจำลองต้องเป็นตัวเลขตั้งแต่ 0 ถึง %1 %2 ค่านี้จึงยังไม่ถูกบันทึก")
        .arg(QLocale::c().toString(heaviest, 'f', 0), nameText(unit));
}

QString ScaleSettingsTab::simulatedWeightText(double value) {
    // Shortest text that reads back as the same double; a whole number gains ".0", so 2 shows as
    // "2.0" while 2.5 stays "2.5".
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
    return text;
}

ScaleSettingsTab::ScaleSettingsTab(SettingsController& settings, ScaleController& scale, QWidget* parent)
    : QWidget(parent),
      m_settings(settings),
      m_scale(scale) {
    auto* content = scrollingPage(this);
    // A QBoxLayout rather than a fixed vertical one, so resizeEvent can flip its direction.
    m_blocks = new QBoxLayout(QBoxLayout::TopToBottom, content);
    m_blocks->setContentsMargins(0, 16, 0, 24);
    m_blocks->setSpacing(16);
    m_blocks->addWidget(buildPreview(), 1, Qt::AlignTop);
    m_blocks->addWidget(buildCard(), 1, Qt::AlignTop);

    // 80 ms per 30° step gives 12 frames for each full turn of the spinner drawn on the test
    // button.
    m_spin.setInterval(80);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        m_spinAngle = (m_spinAngle + 30) % 360;
        m_test->setIcon(QIcon(ProgressSpinner::frame(m_spinAngle, AppTheme::of(this).colors().onPrimary, 18)));
    });
    // Either controller changing redraws the whole tab; the call below fills it once for the
    // current state.
    connect(&m_settings, &ControllerBase::changed, this, &ScaleSettingsTab::render);
    connect(&m_scale, &ControllerBase::changed, this, &ScaleSettingsTab::render);
    render();
}

QWidget* ScaleSettingsTab::buildPreview() {
    auto* preview = new QFrame(this);
    preview->setObjectName(QStringLiteral("scalePreview"));
    preview->setStyleSheet(QStringLiteral("QFrame#scalePreview { background: #0F1B2D; border-radius: 20px; }"
                                          "QFrame#scalePreview QLabel { background: transparent; }"));
    preview->setMinimumHeight(240);
    auto* layout = new QVBoxLayout(preview);
    layout->setContentsMargins(24, 28, 24, 28);
    layout->setSpacing(12);
    auto* icon = new QLabel(preview);
    icon->setPixmap(iconPixmap(QStringLiteral("scale"), previewAccent, 56));
    icon->setAlignment(Qt::AlignCenter);
    m_weight = new QLabel(preview);
    m_weight->setAlignment(Qt::AlignCenter);
    // The theme's families draw every digit with one width, so the figure does not jump.
    m_weight->setStyleSheet(QStringLiteral("color: #4ADE80; font-size: 44px; font-weight: 700;"));
    m_status = new QLabel(preview);
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setStyleSheet(QStringLiteral("color: #A8B3C2; font-size: 14px;"));
    layout->addStretch();
    layout->addWidget(icon);
    layout->addWidget(m_weight);
    layout->addWidget(m_status);
    layout->addStretch();
    return preview;
}

QWidget* ScaleSettingsTab::buildCard() {
    auto* card = settingsCard(this);
    auto* layout = static_cast<QVBoxLayout*>(card->layout());
    const auto colors = AppTheme::of(this).colors();
    layout->addWidget(cardHeading(QStringLiteral("การเชื่อมต่อเครื่องชั่ง"), card));

    m_enabled = new SwitchRow(QStringLiteral("เปิดใช้งานเครื่องชั่ง"),
                              QStringLiteral("อ่านและเก็บน้ำหนักพร้อมหลักฐานการแพ็ก"), card);
    // A toggle saves the enabled flag, then connects or disconnects.
    connect(m_enabled->toggle(), &QAbstractButton::toggled, this, [this](bool on) { runController(switchScale(m_settings, m_scale, on)); });
    layout->addWidget(m_enabled);

    auto* types = new QHBoxLayout;
    types->setSpacing(8);
    auto* group = new QButtonGroup(card);
    m_serial = new QPushButton(themedIcon(QStringLiteral("usb"), colors.primary, 18), QStringLiteral("Bluetooth / USB"), card);
    m_simulator = new QPushButton(themedIcon(QStringLiteral("flask"), colors.primary, 18), QStringLiteral("จำลอง"), card);
    for (auto* button : {m_serial, m_simulator}) {
        button->setCheckable(true);
        AppTheme::setRole(button, "chip");
        button->setMinimumHeight(40);
        group->addButton(button);
        types->addWidget(button, 1);
    }
    // A type change saves with reconnect, so an enabled scale reopens with the new type at once.
    connect(m_serial, &QPushButton::clicked, this, [this] {
        save(m_settings.state().scaleSettings.copyWith({.connectionType = ScaleConnectionType::serial}), true);
    });
    connect(m_simulator, &QPushButton::clicked, this, [this] {
        save(m_settings.state().scaleSettings.copyWith({.connectionType = ScaleConnectionType::simulator}), true);
    });
    layout->addLayout(types);

    m_serialFields = new QWidget(card);
    auto* serial = new QVBoxLayout(m_serialFields);
    serial->setContentsMargins(0, 0, 0, 0);
    serial->setSpacing(14);
    auto* portRow = new QHBoxLayout;
    m_port = choiceBox({}, card);
    // activated fires only on a user choice, not when render selects an item. Port, baud, unit and
    // decimals save without reconnecting and apply on the next connect.
    connect(m_port, &QComboBox::activated, this, [this](int index) {
        save(m_settings.state().scaleSettings.copyWith({.portName = m_port->itemData(index).toString()}), false);
    });
    portRow->addWidget(labelledField(QStringLiteral("พอร์ตเครื่องชั่ง"), m_port, m_serialFields, QStringLiteral("plug")), 1);
    m_refresh = new QToolButton(m_serialFields);
    AppTheme::setVariant(m_refresh, "icon");
    m_refresh->setIcon(themedIcon(QStringLiteral("refresh"), colors.primary, 20));
    m_refresh->setToolTip(QStringLiteral("ค้นหาพอร์ตอีกครั้ง"));
    connect(m_refresh, &QToolButton::clicked, this, [this] { runController(m_scale.refreshPorts()); });
    portRow->addWidget(m_refresh, 0, Qt::AlignBottom);
    serial->addLayout(portRow);
    Choices bauds;
    // The item data holds the plain number stored as baudRate.
    for (const int baud : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200})
        bauds.emplace_back(QString::number(baud) + QStringLiteral(" bps"), baud);
    m_baud = choiceBox(bauds, card);
    connect(m_baud, &QComboBox::activated, this, [this](int index) {
        save(m_settings.state().scaleSettings.copyWith({.baudRate = m_baud->itemData(index).toInt()}), false);
    });
    serial->addWidget(labelledField(QStringLiteral("Baud rate"), m_baud, m_serialFields));
    layout->addWidget(m_serialFields);

    m_simulatorFields = new QWidget(card);
    auto* simulator = new QVBoxLayout(m_simulatorFields);
    simulator->setContentsMargins(0, 0, 0, 0);
    m_simulatedWeight = new QLineEdit(card);
    m_simulatedWeight->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Digits and one decimal point only: letters and signs never reach the field.
    m_simulatedWeight->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral(R"(\d{0,9}(\.\d{0,6})?)")), m_simulatedWeight));
    m_simulatedWeightProblem = new QLabel(card);
    m_simulatedWeightProblem->setObjectName(QStringLiteral("simulatedWeightProblem"));
    m_simulatedWeightProblem->setWordWrap(true);
    AppTheme::setRole(m_simulatedWeightProblem, "error");
    m_simulatedWeightProblem->hide();
    // textEdited comes only from typing, never from render's setText. The message is hidden while
    // the field is empty. A valid weight saves with reconnect, so the simulator picks it up.
    connect(m_simulatedWeight, &QLineEdit::textEdited, this, [this](const QString& text) {
        const auto weight = parseDecimal(text);
        const auto unit = m_settings.state().scaleSettings.unit;
        const QString problem = simulatedWeightProblem(weight, unit);
        m_simulatedWeightProblem->setText(problem);
        m_simulatedWeightProblem->setVisible(!problem.isEmpty() && !text.isEmpty());
        if (!weight || !problem.isEmpty()) return;
        save(m_settings.state().scaleSettings.copyWith({.simulatedWeight = *weight}), true);
    });
    simulator->addWidget(
        labelledField(QStringLiteral("น้ำหนักจำลอง"), m_simulatedWeight, m_simulatorFields, QStringLiteral("weight")));
    simulator->addWidget(m_simulatedWeightProblem);
    layout->addWidget(m_simulatorFields);

    auto* unitRow = new QHBoxLayout;
    unitRow->setSpacing(12);
    Choices units;
    for (const auto unit : {ScaleWeightUnit::kg, ScaleWeightUnit::g, ScaleWeightUnit::lb})
        units.emplace_back(nameText(unit), static_cast<int>(unit));
    m_unit = choiceBox(units, card);
    connect(m_unit, &QComboBox::activated, this, [this](int index) {
        const auto unit = static_cast<ScaleWeightUnit>(m_unit->itemData(index).toInt());
        save(m_settings.state().scaleSettings.copyWith({.unit = unit}), false);
    });
    Choices places;
    // Choices of 0 to 3 decimal places.
    for (int count = 0; count <= 3; ++count) places.emplace_back(QString::number(count) + QStringLiteral(" ตำแหน่ง"), count);
    m_decimals = choiceBox(places, card);
    connect(m_decimals, &QComboBox::activated, this, [this](int index) {
        save(m_settings.state().scaleSettings.copyWith({.decimalPlaces = m_decimals->itemData(index).toInt()}), false);
    });
    unitRow->addWidget(labelledField(QStringLiteral("หน่วย"), m_unit, card), 1);
    unitRow->addWidget(labelledField(QStringLiteral("ตำแหน่งทศนิยม"), m_decimals, card), 1);
    layout->addLayout(unitRow);

    m_test = new QPushButton(themedIcon(QStringLiteral("play"), colors.onPrimary, 18),
                             QStringLiteral("ทดสอบอ่านน้ำหนักแบบเรียลไทม์"), card);
    AppTheme::setVariant(m_test, "filled");
    m_test->setMinimumHeight(44);
    // Connects with the stored settings even when the scale is disabled, so a disabled scale can
    // be tested.
    connect(m_test, &QPushButton::clicked, this, [this] { runController(m_scale.connect()); });
    layout->addWidget(m_test);

    m_error = new QLabel(card);
    AppTheme::setRole(m_error, "error");
    m_error->setWordWrap(true);
    layout->addWidget(m_error);

    auto* hint = new QLabel(QStringLiteral("Bluetooth ต้องจับคู่ใน Windows/macOS และสร้าง Serial Port ก่อน ส่วน USB "
                                           "ต้องใช้สายหรือไดรเวอร์ Virtual COM"),
                            card);
    AppTheme::setRole(hint, "muted");
    hint->setStyleSheet(QStringLiteral("font-size: 12px;"));
    hint->setWordWrap(true);
    layout->addWidget(hint);
    return card;
}

QString ScaleSettingsTab::weightText() const { return m_weight->text(); }

QString ScaleSettingsTab::statusText() const { return m_status->text(); }

bool ScaleSettingsTab::isSideBySide() const { return m_blocks->direction() == QBoxLayout::LeftToRight; }

void ScaleSettingsTab::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // At 900 px or wider the blocks sit side by side; at 899 they stack.
    m_blocks->setDirection(width() >= sideBySideWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void ScaleSettingsTab::render() {
    const auto& settings = m_settings.state().scaleSettings;
    const auto& scale = m_scale.state();
    // A reading shows in its own unit. The settings' unit appears only in the placeholder before
    // any reading.
    m_weight->setText(scale.reading ? scale.reading->format(settings.decimalPlaces)
                                    : placeholderWeight(settings.decimalPlaces, nameText(settings.unit)));
    if (scale.connected) {
        const bool stable = scale.reading && scale.reading->stable;
        // The time part stays empty if the state is connected without a reading.
        m_status->setText((stable ? QStringLiteral("น้ำหนักคงที่") : QStringLiteral("กำลังอ่านค่า")) + QStringLiteral("  •  ") +
                          (scale.reading ? scale.reading->measuredTime() : QString()));
    } else {
        m_status->setText(QStringLiteral("ยังไม่ได้เชื่อมต่อ"));
    }

    m_enabled->show(settings.enabled);
    // Any connection type other than serial is shown as the simulator.
    const bool serial = settings.connectionType == ScaleConnectionType::serial;
    m_serial->setChecked(serial);
    m_simulator->setChecked(!serial);
    m_serialFields->setVisible(serial);
    m_simulatorFields->setVisible(!serial);

    QStringList listed;
    for (int i = 0; i < m_port->count(); ++i) listed << m_port->itemData(i).toString();
    // The combo is rebuilt only when the port names differ, so each render does not reset the
    // selection. The blocker silences the combo's signals while it is refilled.
    if (listed != scale.availablePorts) {
        const QSignalBlocker blocker(m_port);
        m_port->clear();
        for (const auto& port : scale.availablePorts) m_port->addItem(port, port);
    }
    // A stored port that is not plugged in stays stored but is not shown.
    showChoice(m_port, settings.portName);
    showChoice(m_baud, settings.baudRate);
    // Leaves the text being typed alone while it already says the stored weight ("2." for 2.0) or
    // is not a number yet (a later state change must not take the operator's keystrokes back).
    const QString typed = m_simulatedWeight->text();
    const auto typedWeight = parseDecimal(typed);
    // The field is replaced only when empty or when it holds a different valid number. Stored 2.0
    // with "2." typed keeps "2."; a refused "1500" kg is written back to the stored weight at the
    // next state change.
    if (typed.isEmpty() || (typedWeight && *typedWeight != settings.simulatedWeight))
        m_simulatedWeight->setText(simulatedWeightText(settings.simulatedWeight));
    showChoice(m_unit, static_cast<int>(settings.unit));
    showChoice(m_decimals, settings.decimalPlaces);

    // The test button is off while connecting. The spinner starts once and, when connecting ends,
    // stops and gives back the play icon.
    m_test->setEnabled(!scale.connecting);
    if (scale.connecting && !m_spin.isActive()) {
        m_spin.start();
    } else if (!scale.connecting && m_spin.isActive()) {
        m_spin.stop();
        m_test->setIcon(themedIcon(QStringLiteral("play"), AppTheme::of(this).colors().onPrimary, 18));
    }
    m_error->setText(scale.error.value_or(QString()));
    // The label shows and hides with the state's error, so a cleared error also hides it.
    m_error->setVisible(scale.error.has_value());
}

void ScaleSettingsTab::save(ScaleSettings settings, bool reconnect) {
    runController(saveAndReconnect(m_settings, m_scale, std::move(settings), reconnect));
}

// The task is not tied to the tab; the controllers it uses must outlive it.
void ScaleSettingsTab::runController(QCoro::Task<> task) { fireAndForget(std::move(task)); }

SettingsPage scaleSettingsPage(SettingsController& settings, std::function<ScaleController&()> scale) {
    return {QStringLiteral("เครื่องชั่ง"), QStringLiteral("scale"), AppPermission::settingsScale,
            [&settings, scale](QWidget*) { return new ScaleSettingsTab(settings, scale()); }};
}

} // namespace corvanta
