// Numbers as text: the save files store every number as a text, read back as its leading
// integer (after folding the full-width forms a player may type) and written with "%.13g".
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

#include "runtime/gbk.h"
#include "runtime/services_api.h"

namespace tw {
namespace {

// Folds the full-width forms of GBK text to their ASCII counterparts, so that "１２" reads as 12
// and "－３" as -3. Other two-byte characters are kept; a lead byte at the very end is dropped.
std::string FoldFullWidth(std::string_view gbk) {
  std::string out;
  out.reserve(gbk.size());
  for (std::size_t i = 0; i < gbk.size(); ++i) {
    const auto byte = static_cast<unsigned char>(gbk[i]);
    if (byte < 0x80) {
      out.push_back(static_cast<char>(byte));
      continue;
    }
    if (i + 1 >= gbk.size()) break;
    const auto second = static_cast<unsigned char>(gbk[++i]);
    if (byte == 0xA3 && second >= 0xA1 && second <= 0xFE) {
      out.push_back(static_cast<char>(second - 0x80));  // the full-width printable ASCII
    } else if (byte == 0xA1 && second == 0xA1) {
      out.push_back(' ');  // the ideographic space
    } else if (byte == 0xA1 && second == 0xAB) {
      out.push_back('~');
    } else if (byte == 0xA1 && (second == 0xEE || second == 0xEF)) {
      out.push_back('*');  // the white and the black star
    } else {
      out.push_back(static_cast<char>(byte));
      out.push_back(static_cast<char>(second));
    }
  }
  return out;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

int ToInt(std::string_view text) {
  const std::string folded = FoldFullWidth(Utf8ToGbk(text));
  std::size_t i = 0;
  while (i < folded.size() && IsSpace(folded[i])) ++i;
  bool negative = false;
  if (i < folded.size() && (folded[i] == '+' || folded[i] == '-')) negative = folded[i++] == '-';

  // Accumulate past the 32-bit range without overflow, then clamp: a text too long for an int
  // reads as the nearest int rather than as garbage.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<int>::max()} + 1;
  std::int64_t magnitude = 0;
  for (; i < folded.size() && folded[i] >= '0' && folded[i] <= '9'; ++i) {
    magnitude = std::min(magnitude * 10 + (folded[i] - '0'), kLimit);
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
