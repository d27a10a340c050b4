/*
 * Builds the journal details of a clip: its tracking number, file name and SHA-256 digest, each
 * under a fixed key.
 */
#include "features/library/domain/recording_journal.h"

#include "features/library/domain/recording.h"

namespace corvanta {

JournalDetails journalDetailsOf(const Recording& recording) {
    return {{QStringLiteral("trackingNumber"), recording.trackingNumber},
            {QStringLiteral("file"), recording.fileName},
            {QStringLiteral("sha256"), recording.sha256}};
}

} // namespace corvanta
