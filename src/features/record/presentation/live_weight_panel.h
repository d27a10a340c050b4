#pragma once

#include <QFrame>
#include <QString>

class QLabel;

namespace corvanta {

struct ScaleSettings;
struct ScaleState;

// The scale's latest weight in large green figures, with whether it is live; a simulated one in
// amber, said to be simulated.
class LiveWeightPanel final : public QFrame {
    Q_OBJECT
public:
    static inline const QString simulatedStatus = QStringLiteral("เครื่องชั่งจำลอง (ไม่ใช่น้ำหนักจริง)");

    explicit LiveWeightPanel(QWidget* parent = nullptr);

    void render(const ScaleState& scale, const ScaleSettings& settings);

    [[nodiscard]] QString weightText() const;
    [[nodiscard]] QString statusText() const;

private:
    QLabel* m_status;
    QLabel* m_weight;
    bool m_simulated = false;
};

} // namespace corvanta
