// The program's one random generator: the classic linear congruential generator, started at 1
// at the start of a run and never reseeded, so every run repeats the same sequence.
#include <cstdint>

#include "runtime/services_api.h"
#include "runtime/services.h"

namespace tw {
namespace {

std::uint32_t g_state = 1;

// The next number of the sequence, 0 to 32767.
int NextRandom() {
  g_state = g_state * 214013u + 2531011u;  // modulo 2^32 through unsigned wrap-around
  return static_cast<int>((g_state >> 16) & 0x7FFF);
}

}  // namespace

int RandomInRange(int least, int greatest) {
  // Reversed bounds still describe a range; taking it the right way round avoids a division by
  // zero or a negative span.
  if (greatest < least) {
    const int swap = least;
    least = greatest;
    greatest = swap;
  }
  const std::int64_t span = std::int64_t{greatest} - least + 1;
  return static_cast<int>(least + NextRandom() % span);
}

void ResetRandomForTesting() {
  g_state = 1;
}

}  // namespace tw
