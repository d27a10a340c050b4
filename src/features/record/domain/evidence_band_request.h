#pragma once

#include "features/record/domain/evidence_overlay_request.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace corvanta {

struct AppSettings;
struct ScaleReading;
struct ScaleState;

// A reading from the scale simulator says so wherever a weight is shown as evidence.
inline constexpr auto simulatedWeightMark = " (SIMULATED)";

// A returned parcel says so beside its tracking number: the clip is a return's evidence.
inline constexpr auto returnedProductMark = " (RETURN)";

// The tracking item as the band writes it.
[[nodiscard]] QString bandTrackingText(const QString& trackingNumber, bool returned);

// The weight as the band writes it: formatted with the settings' places, marked when simulated.
[[nodiscard]] std::optional<QString> bandWeightText(const AppSettings& settings, const std::optional<ScaleReading>& reading);

// A reading the scale no longer confirms (it reported an error or was disconnected since):
// marked on the band, which shows it until a new one comes.
inline constexpr auto staleWeightMark = " (STALE)";

// The weight item as the band writes it: "WEIGHT  " and the weight, or "-" without one.
[[nodiscard]] QString bandWeightItemText(const std::optional<QString>& weightText);

// The weight item while recording, from the scale's state: its reading, marked when the scale
// no longer confirms it.
[[nodiscard]] QString bandLiveWeightItemText(const AppSettings& settings, const ScaleState& scale);

// The widest weight text expected from the scale's unit and places (digits as '0'), with the
// marks the reading may carry: the room the band keeps for the live weight. Empty without a scale
// (switched off and no reading): the weight is then fixed.
[[nodiscard]] QString bandWeightReserve(const AppSettings& settings, const std::optional<ScaleReading>& reading);

// What the band of a recording of `trackingNumber` says, from the settings' texts and switches.
[[nodiscard]] EvidenceOverlayRequest evidenceBandRequest(const AppSettings& settings, const QString& trackingNumber,
                                                         const std::optional<QString>& orderNumber,
                                                         const std::optional<ScaleReading>& reading,
                                                         const QDateTime& startedAt, bool returned = false);

} // namespace corvanta
