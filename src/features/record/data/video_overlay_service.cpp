#include "features/record/data/video_overlay_service.h"

#include "core/async/run_on.h"

#include <QDir>
#include <QFileInfo>

namespace corvanta {

namespace {

const QString kSeparator = QStringLiteral("  |  ");

// Escapes for a value of a filter option (the second parser on the way to drawtext).
QString escapeOptionValue(QString text) {
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    text.replace(QLatin1Char(':'), QStringLiteral("\\:"));
    return text;
}

// Inside the filter graph's single quotes only a quote is special: close, escape it, reopen.
QString escapeInsideQuotes(QString text) {
    text.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return text;
}

} // namespace

VideoOverlayService::VideoOverlayService(Options options) : m_options(std::move(options)) {}

QString VideoOverlayService::escapeDrawText(const QString& text) {
    // drawtext's own expansion first (backslash, then per-cent), then the option parser, then the
    // filter graph's quoting: every character comes out literally.
    QString drawtext = text;
    drawtext.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    drawtext.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    return escapeInsideQuotes(escapeOptionValue(drawtext));
}

bool VideoOverlayService::hasTextItems(const EvidenceOverlayRequest& r) {
    return r.showTrackingOverlay || r.showDateTimeOverlay || r.showWeightOverlay || r.showShopNameOverlay ||
           r.showStationOverlay || r.showOrderOverlay;
}

QString VideoOverlayService::overlayText(const EvidenceOverlayRequest& r) {
    QStringList items;
    if (r.showShopNameOverlay) {
        const auto shop = r.shopName.trimmed();
        if (!shop.isEmpty()) items << escapeDrawText(shop);
    }
    if (r.showStationOverlay) {
        const auto station = r.stationName.trimmed();
        if (!station.isEmpty()) items << escapeDrawText(station);
    }
    if (r.showTrackingOverlay) items << QStringLiteral("TRACKING  ") + escapeDrawText(r.trackingNumber);
    if (r.showOrderOverlay) {
        const auto order = r.orderNumber.value_or(QString());
        items << QStringLiteral("ORDER  ") + (order.isEmpty() ? QStringLiteral("-") : escapeDrawText(order));
    }
    if (r.showWeightOverlay) {
        const auto weight = r.weightText.value_or(QString());
        items << QStringLiteral("WEIGHT  ") + (weight.isEmpty() ? QStringLiteral("-") : escapeDrawText(weight));
    }
    if (r.showDateTimeOverlay) {
        // ffmpeg expands this on every frame: the start time plus the frame's time in the clip.
        items << QStringLiteral("%{pts\\:localtime\\:%1}").arg(r.startedAt.toSecsSinceEpoch());
    }
    return items.join(kSeparator);
}

QStringList VideoOverlayService::filterChain(const EvidenceOverlayRequest& r, const QString& fontFile) {
    QStringList chain;
    if (r.showEvidenceBarOverlay) {
        chain << QStringLiteral("drawbox=x=0:y=0:w=iw:h=54:color=0x071725@0.55:t=fill")
              << QStringLiteral("drawbox=x=0:y=52:w=iw:h=2:color=0x55DFA0@0.65:t=fill");
    }
    chain << QStringLiteral("drawtext=") + QStringLiteral("fontfile='") + escapeInsideQuotes(escapeOptionValue(fontFile)) +
                 QStringLiteral("'") + QStringLiteral(":text='") + overlayText(r) +
                 QStringLiteral("':x=50:y=17:fontsize=14:fontcolor=") +
                 (r.showEvidenceBarOverlay ? QStringLiteral("white") : QStringLiteral("black"));
    return chain;
}

QStringList VideoOverlayService::filterArguments(const EvidenceOverlayRequest& r, const QString& fontFile,
                                                 bool withLogo, const QString& tail) {
    const auto chain = filterChain(r, fontFile).join(QLatin1Char(','));
    const QString end = tail.isEmpty() ? QString() : QLatin1Char(',') + tail;
    if (withLogo) {
        return {QStringLiteral("-filter_complex"),
                QStringLiteral("[0:v]") + chain +
                    QStringLiteral("[bar];[1:v]scale=28:28[logo];[bar][logo]overlay=10:13:eof_action=repeat") + end +
                    QStringLiteral("[v]"),
                QStringLiteral("-map"), QStringLiteral("[v]")};
    }
    return {QStringLiteral("-vf"), chain + end};
}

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
