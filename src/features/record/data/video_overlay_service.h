#pragma once

#include "features/record/domain/evidence_band.h"
#include "features/record/domain/evidence_overlay_request.h"
#include "core/platform/leftover_files.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

class QProcess;

namespace corvanta {


// Burns the evidence band (facts of the parcel, running clock, logo) into a clip with ffmpeg.
class VideoOverlayService final {
public:
    struct Options {
        QString fontFile;       // a font with Latin and Thai glyphs
        QString programFolder;  // where the installed assets are looked up first
        QString ffmpegProgram = QStringLiteral("ffmpeg");
    };

    explicit VideoOverlayService(Options options);
    ~VideoOverlayService();

    // The path of the clip to keep: the burned copy, or the input itself when nothing is to be burned.
    [[nodiscard]] QCoro::Task<QString> burnEvidenceOverlay(EvidenceOverlayRequest request);

    [[nodiscard]] const QString& fontFile() const { return m_options.fontFile; }

    // Stops a running burn (the container does this on shutdown).
    void cancel();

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
    [[nodiscard]] static QStringList arguments(const EvidenceOverlayRequest& request, const QString& fontFile,
                                               const std::optional<QString>& logoPath, QSize frame = {});
    [[nodiscard]] static QString outputPathFor(const QString& inputPath);
    // Band copies in `folder` that a killed burn left half-written: those whose input clip is
    // still beside them (a finished burn deletes its input).
    [[nodiscard]] static LeftoverRule partialOutputRule(const QString& folder);

    [[nodiscard]] QCoro::Task<std::optional<QString>> resolveLogoPath() const;

private:
    Options m_options;
    QPointer<QProcess> m_running;
};

} // namespace corvanta
