/*
 * Turns an evidence-overlay request into ffmpeg drawbox and drawtext filters that burn the
 * evidence band into the video. The request becomes ordered band items (`bandItems`), which
 * `layoutEvidenceBand` places on lines. `filterChain` turns each line into one or more drawtext
 * filters. `filterArguments` wraps the chain either as a plain `-vf` or as a `-filter_complex`
 * that overlays a scaled logo from input 1. All free text goes through several escaping layers so
 * that it is drawn literally; the only instance state is the options used to find the font and the
 * logo.
 */
#include "features/record/data/video_overlay_service.h"
#include "features/record/domain/evidence_band_request.h"

#include "core/async/run_on.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace corvanta {

namespace {

const QString kSeparator = QStringLiteral("  |  ");

// Escapes for a value of a filter option (the second parser on the way to drawtext).
QString escapeOptionValue(QString text) {
    // The backslash is doubled first, so the backslashes added for quotes and colons are not
    // doubled again; for example "a:b" becomes "a\:b".
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    text.replace(QLatin1Char(':'), QStringLiteral("\\:"));
    return text;
}

// Inside the filter graph's single quotes only a quote is special: close, escape it, reopen.
QString escapeInsideQuotes(QString text) {
    // Example: "it's" becomes "it'\''s", which the graph parser reads as "it", a literal quote,
    // then "s".
    text.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return text;
}

} // namespace

VideoOverlayService::VideoOverlayService(Options options) : m_options(std::move(options)) {}

QString VideoOverlayService::escapeDrawText(const QString& text) {
    // drawtext's own expansion first (backslash, then per-cent), then the option parser, then the
    // filter graph's quoting: every character comes out literally.
    QString drawtext = text;
    // Backslash must come before per-cent, or the backslash added in "\%" would be doubled.
    // Example: "50%" becomes "50\%", then "50\\%" after the option layer, and is unchanged by the
    // quote layer.
    drawtext.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    drawtext.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    return escapeInsideQuotes(escapeOptionValue(drawtext));
}

// Only the text items count; a band switched on with no text item returns false. An item counts
// even when its value is blank.
bool VideoOverlayService::hasTextItems(const EvidenceOverlayRequest& r) {
    return r.showTrackingOverlay || r.showDateTimeOverlay || r.showWeightOverlay || r.showShopNameOverlay ||
           r.showStationOverlay || r.showOrderOverlay;
}

// The order is fixed: shop, station, tracking, order, weight, clock. Shop and station are dropped
// when they are blank after trimming; the other items appear whenever they are switched on.
QList<BandItem> VideoOverlayService::bandItems(const EvidenceOverlayRequest& r) {
    QList<BandItem> items;
    if (r.showShopNameOverlay) {
        const auto shop = r.shopName.trimmed();
        if (!shop.isEmpty()) items << BandItem{BandItemKind::shopName, shop};
    }
    if (r.showStationOverlay) {
        const auto station = r.stationName.trimmed();
        if (!station.isEmpty()) items << BandItem{BandItemKind::stationName, station};
    }
    if (r.showTrackingOverlay) items << BandItem{BandItemKind::tracking, bandTrackingText(r.trackingNumber, r.returnedProduct)};
    if (r.showOrderOverlay) {
        // A missing or empty order number is shown as "ORDER  -".
        const auto order = r.orderNumber.value_or(QString());
        items << BandItem{BandItemKind::order, QStringLiteral("ORDER  ") + (order.isEmpty() ? QStringLiteral("-") : order)};
    }
    if (r.showWeightOverlay) items << BandItem{BandItemKind::weight, bandWeightItemText(r.weightText), r.weightReserve};
    if (r.showDateTimeOverlay) {
        // What ffmpeg writes at the clip's first frame.
        items << BandItem{BandItemKind::clock, QLocale::c().toString(r.startedAt, QStringLiteral("yyyy-MM-dd HH:mm:ss"))};
    }
    return items;
}

EvidenceBandLayout VideoOverlayService::layout(const EvidenceOverlayRequest& request, const BandFont& font, QSize frame) {
    return layoutEvidenceBand(bandItems(request), frame, font);
}

QString VideoOverlayService::drawnText(const QList<BandItem>& items, const QDateTime& startedAt) {
    QStringList texts;
    for (const auto& item : items) {
        // ffmpeg expands the clock on every frame: the start time plus the frame's time in the clip.
        texts << (item.kind == BandItemKind::clock
                      ? QStringLiteral("%{pts\\:localtime\\:%1}").arg(startedAt.toSecsSinceEpoch())
                      : escapeDrawText(item.text));
    }
    return texts.join(EvidenceBandLayout::separator);
}

// Uses no layout, so every item ends up on a single line.
QString VideoOverlayService::overlayText(const EvidenceOverlayRequest& r) { return drawnText(bandItems(r), r.startedAt); }

QStringList VideoOverlayService::filterChain(const EvidenceOverlayRequest& r, const EvidenceBandLayout& band,
                                             const QString& fontFile) {
    QStringList chain;
    // A translucent box as tall as the band, plus a coloured rule along its bottom edge. Example:
    // bandHeight 60 and ruleHeight 4 put the rule at y=56, 4 pixels high.
    if (r.showEvidenceBarOverlay) {
        chain << QStringLiteral("drawbox=x=0:y=0:w=iw:h=%1:color=0x071725@0.55:t=fill").arg(band.bandHeight)
              << QStringLiteral("drawbox=x=0:y=%1:w=iw:h=%2:color=0x55DFA0@0.65:t=fill")
                     .arg(band.bandHeight - band.ruleHeight)
                     .arg(band.ruleHeight);
    }
    // The font path goes through the option and quote layers only: fontfile is not subject to
    // drawtext's per-cent expansion.
    const QString font = QStringLiteral("fontfile='") + escapeInsideQuotes(escapeOptionValue(fontFile)) + QLatin1Char('\'');
    // White text sits on the dark bar; black is used when no bar is drawn behind the text.
    const QString colour = r.showEvidenceBarOverlay ? QStringLiteral("white") : QStringLiteral("black");
    // One text per line, each placed by its baseline (ffmpeg's y is the top of the text's
    // tallest glyph, so "baseline - ascent" keeps lines with and without Thai marks level).
    const auto lines = band.lines.isEmpty() ? QList<EvidenceBandLayout::Line>{{}} : band.lines;
    const auto draw = [&](const QString& source, int x, int baseline) {
        return QStringLiteral("drawtext=") + font + QLatin1Char(':') + source +
               QStringLiteral(":x=%1:y=%2-ascent:fontsize=%3:fontcolor=").arg(x).arg(baseline).arg(band.fontSize) + colour;
    };
    const auto text = [](const QString& drawn) { return QStringLiteral("text='") + drawn + QLatin1Char('\''); };
    for (const auto& line : lines) {
        qsizetype weight = -1;
        // The weight is split out only when a live weight file exists and the line has one offset
        // per item. If several weight items are present, the last one is used.
        if (r.liveWeightFile && line.offsets.size() == line.items.size()) {
            for (qsizetype i = 0; i < line.items.size(); ++i)
                if (line.items[i].kind == BandItemKind::weight) weight = i;
        }
        if (weight < 0) {
            chain << draw(text(drawnText(line.items, r.startedAt)), band.textX, line.baseline);
            continue;
        }
        // The weight is drawn apart, from its file, in the room kept for it; the items around it
        // stay where the layout put them, whatever the weight's width.
        const auto before = line.items.mid(0, weight);
        const auto after = line.items.mid(weight + 1);
        if (!before.isEmpty())
            chain << draw(text(drawnText(before, r.startedAt) + EvidenceBandLayout::separator), band.textX, line.baseline);
        // Example: textX 20 and an offset of 300 put the weight at x=320. The text after it starts
        // at weightX plus the weight's width from the layout, not at the width of the current
        // weight text.
        const int weightX = band.textX + line.offsets[weight];
        // With reload=1, ffmpeg rereads the file for each frame, so a new weight appears without
        // restarting the encoder.
        chain << draw(QStringLiteral("textfile='") + escapeInsideQuotes(escapeOptionValue(*r.liveWeightFile)) +
                          QStringLiteral("':reload=1"),
                      weightX, line.baseline);
        if (!after.isEmpty())
            chain << draw(text(EvidenceBandLayout::separator + drawnText(after, r.startedAt)),
                          weightX + line.widths[weight], line.baseline);
    }
    return chain;
}

QStringList VideoOverlayService::filterArguments(const EvidenceOverlayRequest& r, const EvidenceBandLayout& band,
                                                 const QString& fontFile, bool withLogo, const QString& tail) {
    // A non-empty `tail` is joined after a comma, so it runs after the band (and after the logo
    // overlay).
    const auto chain = filterChain(r, band, fontFile).join(QLatin1Char(','));
    const QString end = tail.isEmpty() ? QString() : QLatin1Char(',') + tail;
    // Input 0 goes through the chain into [bar], and input 1 is scaled to the logo rectangle. The
    // logo is overlaid at that rectangle's position; eof_action=repeat keeps showing the last logo
    // frame after that input ends. The result is labelled [v] and mapped as the output.
    if (withLogo) {
        return {QStringLiteral("-filter_complex"),
                QStringLiteral("[0:v]") + chain +
                    QStringLiteral("[bar];[1:v]scale=%1:%2[logo];[bar][logo]overlay=%3:%4:eof_action=repeat")
                        .arg(band.logo.width())
                        .arg(band.logo.height())
                        .arg(band.logo.x())
                        .arg(band.logo.y()) +
                    end + QStringLiteral("[v]"),
                QStringLiteral("-map"), QStringLiteral("[v]")};
    }
    return {QStringLiteral("-vf"), chain + end};
}

// Checks the program folder first, then the current folder, and returns the absolute path of the
// first one that holds the file. The file checks run in the background on copied candidates.
QCoro::Task<std::optional<QString>> VideoOverlayService::resolveLogoPath() const {
    const QString relative = QStringLiteral("assets/branding/corvanta_logo_overlay.png");
    const QStringList candidates{QDir(m_options.programFolder).filePath(relative), QDir::current().filePath(relative)};
    auto find = runInBackground([candidates]() -> std::optional<QString> {
        for (const auto& candidate : candidates) {
            if (QFileInfo(candidate).isFile()) return QFileInfo(candidate).absoluteFilePath();
        }
        return std::nullopt;
    });
    co_return co_await std::move(find);
}

} // namespace corvanta
