#pragma once

#include <QFrame>
#include <QString>

class QLabel;

namespace corvanta {

struct ScaleSettings;
struct ScaleState;

// The scale's latest weight in large green figures, with whether it is live.
class LiveWeightPanel final : public QFrame {
    Q_OBJECT
public:
    explicit LiveWeightPanel(QWidget* parent = nullptr);

    void render(const ScaleState& scale, const ScaleSettings& settings);

    [[nodiscard]] QString weightText() const;
    [[nodiscard]] QString statusText() const;

private:
    QLabel* m_status;
    QLabel* m_weight;
};

} // namespace corvanta
