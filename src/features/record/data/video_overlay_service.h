#pragma once

#include "features/record/domain/evidence_band.h"
#include "features/record/domain/evidence_overlay_request.h"

#include <QCoroTask>
#include <QDateTime>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvanta {

// The evidence band (facts of the parcel, running clock, logo) as ffmpeg filters, which the live
// recorder burns into the picture while it records, and the font and logo it is drawn with.
class VideoOverlayService final {
public:
    struct Options {
        QString fontFile;       // a font with Latin and Thai glyphs
        QString programFolder;  // where the installed assets are looked up first
    };

    explicit VideoOverlayService(Options options);

    [[nodiscard]] const QString& fontFile() const { return m_options.fontFile; }

    // Makes any text literal inside a single-quoted drawtext argument of a filter graph.
    [[nodiscard]] static QString escapeDrawText(const QString& text);
    // The band's items, in order, as drawn (names trimmed, "-" for a missing order or weight).
    [[nodiscard]] static QList<BandItem> bandItems(const EvidenceOverlayRequest& request);
    // Where the items lie in a frame of `frame` (empty: one line at the base size).
    [[nodiscard]] static EvidenceBandLayout layout(const EvidenceOverlayRequest& request, const BandFont& font,
                                                   QSize frame);
    // Items joined for drawtext: escaped, the clock as ffmpeg's own expansion from `startedAt`.
    [[nodiscard]] static QString drawnText(const QList<BandItem>& items, const QDateTime& startedAt);
    // All items on one line.
    [[nodiscard]] static QString overlayText(const EvidenceOverlayRequest& request);
    [[nodiscard]] static bool hasTextItems(const EvidenceOverlayRequest& request);
    [[nodiscard]] static QStringList filterChain(const EvidenceOverlayRequest& request, const EvidenceBandLayout& band,
                                                 const QString& fontFile);
    // ffmpeg arguments that burn the band into input 0 (the logo, when given, is input 1), ending
    // in `tail` filters: "-filter_complex … -map [v]" or "-vf …".
    [[nodiscard]] static QStringList filterArguments(const EvidenceOverlayRequest& request,
                                                     const EvidenceBandLayout& band, const QString& fontFile,
                                                     bool withLogo, const QString& tail = {});
    [[nodiscard]] QCoro::Task<std::optional<QString>> resolveLogoPath() const;

private:
    Options m_options;
};

} // namespace corvanta
