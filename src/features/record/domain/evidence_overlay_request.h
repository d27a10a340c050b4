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
    // The weight follows the scale while recording: room is kept for the widest weight expected
    // (digits as '0'; empty: the weight is fixed), and the encoder reads the weight item from
    // `liveWeightFile` before every picture (set by the recorder, which writes that file).
    QString weightReserve;
    std::optional<QString> liveWeightFile;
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
