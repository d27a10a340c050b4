/*
 * Keeps the backlog count and emits backlogChanged only when the count actually changes.
 */
#include "features/library/domain/recording_registry_events.h"

namespace corvanta {

void RecordingRegistryEvents::setBacklog(int count) {
    if (count == m_backlog) return;
    m_backlog = count;
    Q_EMIT backlogChanged(count);
}

} // namespace corvanta
