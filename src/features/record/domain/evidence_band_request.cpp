/*
 * Turns the settings and a scale reading into the texts the evidence band draws, and gathers them
 * into the request for one recording. The weight helpers build on each other: the formatted weight
 * gains marks, then the "WEIGHT  " label. The reserve reuses the same path on a made-up heaviest
 * reading, so the room kept always matches what the live weight can become.
 */
#include "features/record/domain/evidence_band_request.h"

#include "features/scale/domain/scale_reading.h"
#include "features/scale/domain/scale_state.h"
#include "features/settings/domain/app_settings.h"

namespace corvanta {

std::optional<QString> bandWeightText(const AppSettings& settings, const std::optional<ScaleReading>& reading) {
    // No reading gives no text, which the item shows as "-".
    if (!reading) return std::nullopt;
    QString text = reading->format(settings.scaleSettings.decimalPlaces);
    if (reading->simulated) text += QLatin1String(simulatedWeightMark);
    return text;
}

QString bandWeightItemText(const std::optional<QString>& weightText) {
    const QString weight = weightText.value_or(QString());
    // An empty weight text also shows as "-".
    return QStringLiteral("WEIGHT  ") + (weight.isEmpty() ? QStringLiteral("-") : weight);
}

QString bandLiveWeightItemText(const AppSettings& settings, const ScaleState& scale) {
    auto text = bandWeightText(settings, scale.reading);
    // The stale mark is added only to an existing reading while the scale is disconnected.
    if (text && !scale.connected) *text += QLatin1String(staleWeightMark);
    return bandWeightItemText(text);
}

// The reserve is empty only when there is no reading and the scale is switched off.
QString bandWeightReserve(const AppSettings& settings, const std::optional<ScaleReading>& reading) {
    // Without a scale the weight stays as it is: no room to keep.
    if (!reading && !settings.scaleSettings.enabled) return {};
    // The unit of an actual reading wins over the configured one.
    ScaleReading widest;
    widest.unit = reading ? reading->unit : settings.scaleSettings.unit;
    // Heavier than any parcel scale weighs in its unit: 9999 kg or lb, 999999 g.
    widest.weight = widest.unit == ScaleWeightUnit::g ? 999999 : 9999;
    // The simulated mark is kept whenever it could appear, so the room covers the longest text.
    widest.simulated = (reading && reading->simulated) ||
                       settings.scaleSettings.connectionType == ScaleConnectionType::simulator;
    // The reading passed here is always present, so the dereference has text. The stale mark is
    // always added for the same reason.
    QString text = *bandWeightText(settings, widest) + QLatin1String(staleWeightMark);
    // Digits become '0' because the band measures each one as the font's widest digit.
    for (auto& ch : text)
        if (ch.isDigit()) ch = QLatin1Char('0');
    return bandWeightItemText(text);
}

QString bandTrackingText(const QString& trackingNumber, bool returned) {
    return QStringLiteral("TRACKING  ") + trackingNumber + (returned ? QLatin1String(returnedProductMark) : QLatin1String());
}

EvidenceOverlayRequest evidenceBandRequest(const AppSettings& settings, const QString& trackingNumber,
                                           const std::optional<QString>& orderNumber,
                                           const std::optional<ScaleReading>& reading, const QDateTime& startedAt, bool returned) {
    EvidenceOverlayRequest band;
    band.trackingNumber = trackingNumber;
    band.returnedProduct = returned;
    band.orderNumber = orderNumber;
    band.weightText = bandWeightText(settings, reading);
    band.weightReserve = bandWeightReserve(settings, reading);
    band.shopName = settings.shopName;
    band.stationName = settings.stationName;
    band.startedAt = startedAt;
    band.showShopNameOverlay = settings.showShopNameOverlay;
    band.showStationOverlay = settings.showStationOverlay;
    band.showTrackingOverlay = settings.showTrackingOverlay;
    band.showOrderOverlay = settings.showOrderOverlay;
    band.showWeightOverlay = settings.showWeightOverlay;
    band.showDateTimeOverlay = settings.showDateTimeOverlay;
    band.showEvidenceBarOverlay = settings.showEvidenceBarOverlay;
    return band;
}

} // namespace corvanta
