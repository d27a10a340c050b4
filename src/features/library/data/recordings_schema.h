#pragma once

#include "core/database/database_schema.h"

namespace corvanta {

// The library file `velmora.db`: the recordings table (and the legacy settings table), version 7.
inline constexpr int recordingsSchemaVersion = 7;

[[nodiscard]] DatabaseSchema recordingsDatabaseSchema();

} // namespace corvanta
