#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace corvanta {

// What the evidence band writes into the picture of one recording.
struct EvidenceOverlayRequest {
    QString trackingNumber;
    bool returnedProduct = false;
    std::optional<QString> orderNumber;
    std::optional<QString> weightText;
    QString shopName;
    QString stationName;
    QDateTime startedAt;
    bool showShopNameOverlay = false;
    bool showStationOverlay = false;
    bool showTrackingOverlay = true;
    bool showOrderOverlay = true;
    bool showWeightOverlay = true;
    bool showDateTimeOverlay = true;
    bool showEvidenceBarOverlay = true;
};

} // namespace corvanta
