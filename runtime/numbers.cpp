// Numbers as text: the save files store every number as a text, read back as its leading
// integer (after folding the full-width forms a player may type) and written with "%.13g".
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "runtime/services_api.h"

namespace tw {
namespace {

// The character at text[pos] as a number reads it, pos moved past it; 0 at the end of the text.
// The full-width forms of printable ASCII (U+FF01 to U+FF5E) count as their ASCII characters and
// the ideographic space as a space, so that "１２" reads as 12 and "－３" as -3.
std::uint32_t NextFolded(std::string_view text, std::size_t& pos) {
  if (pos >= text.size()) return 0;
  const std::uint32_t c = DecodeUtf8(text, pos);
  if (c >= 0xFF01 && c <= 0xFF5E) return c - 0xFF01 + '!';
  if (c == 0x3000) return ' ';
  return c;
}

bool IsSpace(std::uint32_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

int ToInt(std::string_view text) {
  std::size_t pos = 0;
  std::uint32_t c = NextFolded(text, pos);
  while (IsSpace(c)) c = NextFolded(text, pos);
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    c = NextFolded(text, pos);
  }

  // Accumulate past the 32-bit range without overflow, then clamp: a text too long for an int
  // reads as the nearest int rather than as garbage.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<int>::max()} + 1;
  std::int64_t magnitude = 0;
  for (; c >= '0' && c <= '9'; c = NextFolded(text, pos)) {
    magnitude = std::min(magnitude * 10 + (c - '0'), kLimit);
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(value);
}

std::string ToText(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.13g", value);
  return buffer;
}

std::string ToText(int value) {
  return std::to_string(value);
}

}  // namespace tw
