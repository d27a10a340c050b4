#pragma once

#include "core/model/state_controller.h"
#include "features/library/domain/evidence_check.h"

namespace corvanta {

struct EvidenceAlertsState {
    int altered = 0;
    int missing = 0;
    [[nodiscard]] bool any() const { return altered > 0 || missing > 0; }
    bool operator==(const EvidenceAlertsState&) const = default;
};

// What the start-up evidence check found wrong with the clips, for the operator: until now it only
// reached the development log, which a shipped build does not keep.
class EvidenceAlerts final : public StateController<EvidenceAlertsState> {
    Q_OBJECT
public:
    EvidenceAlerts() : StateController(EvidenceAlertsState{}) {}

    // Counts the altered and missing clips among `findings`, on top of those counted before.
    void add(const QList<EvidenceFinding>& findings);
};

} // namespace corvanta
