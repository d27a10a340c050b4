#pragma once

#include <QDateTime>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace corvanta {

struct AppSettings;
struct ScaleReading;

// What the evidence band burned into the clip will say, for the on-screen imitation. Each item
// only when its switch is on, in the band's order: shop, station, tracking, order, weight, time.
// The time is `now`; a missing weight reads "-- kg".
[[nodiscard]] QStringList evidencePreviewItems(const AppSettings& settings, const QString& trackingNumber,
                                               const std::optional<QString>& orderNumber,
                                               const std::optional<ScaleReading>& reading, const QDateTime& now);

// The band across the top of the picture while a recording runs: the small logo, then the items
// on one line, cut with an ellipsis when too long. With the band switched on it has the burned
// band's translucent dark background and green rule, and white text; otherwise black text only.
class EvidencePreviewBar final : public QWidget {
    Q_OBJECT
public:
    static inline const QString separator = QStringLiteral("   |   ");
    static constexpr int barHeight = 44;

    explicit EvidencePreviewBar(QWidget* parent = nullptr);

    void setContent(const QStringList& items, bool withBackground);
    // Rounds the top corners of the background to match the panel it lies on.
    void setCornerRadius(int radius) { m_cornerRadius = radius; }
    // The whole line before any cutting.
    [[nodiscard]] const QString& text() const { return m_text; }
    [[nodiscard]] bool hasBackground() const { return m_withBackground; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    bool m_withBackground = true;
    int m_cornerRadius = 0;
    QPixmap m_logo;
};

} // namespace corvanta
