#include "features/record/domain/evidence_band_request.h"

#include "features/scale/domain/scale_reading.h"
#include "features/settings/domain/app_settings.h"

namespace corvanta {

std::optional<QString> bandWeightText(const AppSettings& settings, const std::optional<ScaleReading>& reading) {
    if (!reading) return std::nullopt;
    QString text = reading->format(settings.scaleSettings.decimalPlaces);
    if (reading->simulated) text += QLatin1String(simulatedWeightMark);
    return text;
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
