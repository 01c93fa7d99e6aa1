// Internal hooks of the runtime's services: what RuntimeInit calls, and the switches the tests
// use to make the services deterministic and quick. The game never includes this header.
#pragma once

#include <cstddef>
#include <string>

#include "runtime/gbk.h"

namespace tw {

// ---- Run directory ----------------------------------------------------------------------------

// Fixes the run directory (the executable's folder) and makes it the current directory.
// Returns false when the executable's folder cannot be found or entered; the run directory is
// then the current directory, so the program still has one place for its files.
bool InitRunDirectory();
// Pins the run directory GetRunDirectory reports; a later InitRunDirectory keeps it and makes it
// the current directory.
void SetRunDirectoryForTesting(std::string dir);

// ---- Random -----------------------------------------------------------------------------------

// Puts the generator back to its starting state, as at the start of a run.
void ResetRandomForTesting();

// ---- HTTP -------------------------------------------------------------------------------------

inline constexpr long kFetchConnectTimeoutMs = 15'000;
inline constexpr long kFetchTotalTimeoutMs = 60'000;
inline constexpr std::size_t kFetchBodyCap = 32u << 20;

// Overrides the fetch's bounds; pass the constants above to restore them.
void SetFetchTimeoutsForTesting(long connect_ms, long total_ms);
void SetFetchBodyCapForTesting(std::size_t bytes);

}  // namespace tw
