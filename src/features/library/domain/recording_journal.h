#pragma once

#include "core/journal/station_journal.h"

namespace corvanta {

struct Recording;

// What the station journal keeps of a clip: enough to find it and to tell it was changed.
[[nodiscard]] JournalDetails journalDetailsOf(const Recording& recording);

} // namespace corvanta
