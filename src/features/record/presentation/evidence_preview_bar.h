#pragma once

#include <QDateTime>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace corvanta {

struct AppSettings;
struct EvidenceBandLayout;
struct ScaleReading;

// What the evidence band burned into the clip will say, for the on-screen imitation. Each item
// only when its switch is on, in the band's order: shop, station, tracking, order, weight, time.
// The time is `now`; a missing weight reads "-- kg".
[[nodiscard]] QStringList evidencePreviewItems(const AppSettings& settings, const QString& trackingNumber,
                                               const std::optional<QString>& orderNumber,
                                               const std::optional<ScaleReading>& reading, const QDateTime& now,
                                               bool returned = false);

// The preview items split into the clip band's lines, with its shortened names: the page shows
// what the clip will hold, line for line. `items` are in the band's order, one per band item.
[[nodiscard]] QList<QStringList> evidencePreviewLines(const QStringList& items, const EvidenceBandLayout& band);

// The band across the top of the picture while a recording runs: the small logo, then the items
// on the clip band's lines. Nothing is cut: a line too long for the bar is drawn smaller, and
// past the smallest size it wraps between items. With
// the band switched on it has the burned band's translucent dark background and green rule, and
// white text; otherwise black text only.
class EvidencePreviewBar final : public QWidget {
    Q_OBJECT
public:
    static inline const QString separator = QStringLiteral("   |   ");
    static constexpr int barHeight = 44; // one line
    static constexpr int lineHeight = 20;

    explicit EvidencePreviewBar(QWidget* parent = nullptr);

    void setContent(const QList<QStringList>& lines, bool withBackground);
    // Its height at a width, for its lines as drawn there.
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    // Rounds the top corners of the background to match the panel it lies on.
    void setCornerRadius(int radius) { m_cornerRadius = radius; }
    // Every line, joined by the separator.
    [[nodiscard]] QString text() const;
    // The lines as drawn at the current width.
    [[nodiscard]] QStringList lines() const { return drawnLines(width()).lines; }
    [[nodiscard]] bool hasBackground() const { return m_withBackground; }
    // The pixel size the lines are drawn at in the current width (13 when they fit).
    [[nodiscard]] int textPixelSize() const { return drawnLines(width()).pixelSize; }
    // The width the text has at a bar width.
    [[nodiscard]] static int textWidthAt(int barWidth);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Drawn {
        QStringList lines;
        int pixelSize = 13;
    };
    [[nodiscard]] Drawn drawnLines(int width) const;

    QList<QStringList> m_lines;
    bool m_withBackground = true;
    int m_cornerRadius = 0;
    QPixmap m_logo;
};

} // namespace corvanta
