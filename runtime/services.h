// Internal hooks of the runtime's services: what RuntimeInit calls, and the switches the tests
// use to make the services deterministic and quick. The game never includes this header.
#pragma once

#include <sys/stat.h>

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
// Takes the run directory for this process alone, so that a second copy of the game cannot
// play from the same folder. The lock is held by an open descriptor of the folder itself: the
// kernel drops it when the process ends in any way, and nothing is written. Returns false only
// when another process holds the folder. A second call (the runtime started again in one
// process) gives up the folder held before.
bool LockRunDirectory();
// Gives up the folder LockRunDirectory took, if any.
void UnlockRunDirectory();

// ---- Files ------------------------------------------------------------------------------------

// Reads a whole regular file into `out`; `info` gets its status as it was opened. Returns 0, or
// the errno of the failure (ENOENT when nothing is there, EISDIR or EINVAL for something that is
// not a regular file, EFBIG for one of more than `limit` bytes), and then `out` is empty.
int ReadWholeFile(const std::string& path, std::string& out, struct stat& info, std::size_t limit);

// ---- INI store ------------------------------------------------------------------------------

// The game writes a few kilobytes into each save file and ships content files of a few hundred
// bytes, so a file of more than this was not made by the game; holding and parsing one of tens
// of megabytes would cost every press seconds and hundreds of megabytes. Such a file is
// damaged: it reads as if it held no keys, and is never written over.
inline constexpr std::size_t kMaxIniFileBytes = 1u << 20;

// Forgets the store's copies of files and the damaged file it found, as at the start of a run.
void ResetIniStoreForTesting();

// How many times the store has read a file from disk: a read answered from its copy of an
// unchanged file does not count.
std::size_t IniFileReadsForTesting();

// ---- Random -----------------------------------------------------------------------------------

// Puts the generator back to its starting state, as at the start of a run.
void ResetRandomForTesting();

// ---- HTTP -------------------------------------------------------------------------------------

// One fetch ends after these whatever the server does: it may not connect, may stall, may
// trickle its body or redirect slowly. A transfer below the low speed for its whole window is
// given up at once rather than at the total bound.
inline constexpr long kFetchConnectTimeoutMs = 5'000;
inline constexpr long kFetchTotalTimeoutMs = 10'000;
inline constexpr long kFetchLowSpeedBytesPerSecond = 256;
inline constexpr long kFetchLowSpeedSeconds = 4;
// Every fetch is a picture, and so is every file read by ReadFileBytes: more bytes than this
// cannot be a picture the game shows at a cost it should pay.
inline constexpr std::size_t kFetchBodyCap = 16u << 20;
inline constexpr std::size_t kMaxPictureFileBytes = 16u << 20;

// The fetches made while one press is handled share this much network time, so that a press
// that fetches twice (a level-up refreshes the avatar again) still waits a bounded time.
inline constexpr long kPressNetworkBudgetMs = 18'000;

// While one lives, the fetches made share one press's network budget. A press handled inside
// (in a modal window the first press opened) gets a budget of its own; the outer one's is put
// back when it ends.
class PressNetworkScope {
 public:
  PressNetworkScope();
  ~PressNetworkScope();
  PressNetworkScope(const PressNetworkScope&) = delete;
  PressNetworkScope& operator=(const PressNetworkScope&) = delete;

 private:
  long m_outer_left_ms;
};

// Overrides the fetch's bounds; pass the constants above to restore them.
void SetFetchTimeoutsForTesting(long connect_ms, long total_ms);
void SetFetchLowSpeedForTesting(long bytes_per_second, long seconds);
void SetFetchBodyCapForTesting(std::size_t bytes);

}  // namespace tw
