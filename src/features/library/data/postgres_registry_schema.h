#pragma once

namespace pqxx {
class connection_base;
}

namespace corvanta {

class AppLogger;

// The shared registry's tables on the server: the recordings table (the desk library's columns plus
// the station name), the trigger that tells listening stations about changed rows, and the index
// of tracking numbers.
inline constexpr int registrySchemaVersion = 3;

// Creates the tables or brings them up to `targetVersion`, all in one transaction under an advisory
// lock: two stations starting together apply each step once, the second after the first has
// committed. A server whose tables are newer is left as it is (logged).
void prepareRegistrySchema(pqxx::connection_base& connection, AppLogger& logger,
                           int targetVersion = registrySchemaVersion);

// The channel the trigger notifies, with a changed row's uuid as payload.
inline constexpr const char* registryChannel = "corvanta_recordings";

} // namespace corvanta
