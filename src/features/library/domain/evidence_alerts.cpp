/*
 * Adds the altered and missing verdicts of each batch of evidence findings to the counts published
 * as alert state.
 */
#include "features/library/domain/evidence_alerts.h"

namespace corvanta {

void EvidenceAlerts::add(const QList<EvidenceFinding>& findings) {
    EvidenceAlertsState next = state();
    for (const auto& finding : findings) {
        if (finding.verdict == EvidenceVerdict::altered) ++next.altered;
        if (finding.verdict == EvidenceVerdict::missing) ++next.missing;
    }
    // Publishes only on a change, so a batch of intact clips notifies no observer.
    if (next != state()) publish(next);
}

} // namespace corvanta
