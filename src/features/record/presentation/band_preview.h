#pragma once

#include "features/record/domain/evidence_band.h"

#include <QFrame>
#include <QImage>
#include <QSize>

#include <memory>

class QLabel;

namespace corvanta {

struct AppSettings;

// The top of a frame of `layout.frame` with the band drawn as the video tool draws it: the same
// glyphs at the same whole-pixel advances, lines on their baselines, the logo at its place.
// The picture under the band is a plain grey.
[[nodiscard]] QImage renderEvidenceBand(const EvidenceBandLayout& layout, const BandFont& font, bool withBackground);

// The operator's words for what had to give way in a band, or empty when nothing did.
[[nodiscard]] QString bandGaveWayText(const EvidenceBandLayout& layout);

// The settings page's picture of the band a clip at the chosen resolution will carry, with the
// station's own shop and station names and a sample parcel, and a warning when something had to
// give way to fit it.
class BandPreview final : public QFrame {
    Q_OBJECT
public:
    static inline const QString sampleTracking = QStringLiteral("SPXTH0123456789");
    static inline const QString sampleOrder = QStringLiteral("2503011234ABCD");

    explicit BandPreview(const QString& fontFile, QWidget* parent = nullptr);
    ~BandPreview() override;

    // `cameraFrame` is the open camera's frame size (used when the resolution has no nominal size).
    void render(const AppSettings& settings, QSize cameraFrame);

    [[nodiscard]] const EvidenceBandLayout& layout() const { return m_layout; }
    [[nodiscard]] QString captionText() const;
    // Empty while nothing had to give way.
    [[nodiscard]] QString warningText() const;
    [[nodiscard]] const QImage& image() const { return m_image; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showImage();
    [[nodiscard]] int pictureHeight(int width) const;

    std::unique_ptr<BandFont> m_font;
    EvidenceBandLayout m_layout;
    QImage m_image;
    QLabel* m_caption;
    QLabel* m_picture;
    QLabel* m_warning;
};

} // namespace corvanta
