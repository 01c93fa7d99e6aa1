// UTF-8 as every layer reads it: which bytes start a character and what a character decodes to.
// Malformed input moves forward one byte at a time, so no text can stall a loop over it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tw {

inline constexpr std::uint32_t kReplacementCharacter = 0xFFFD;

constexpr bool IsUtf8Continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// How many bytes the character that `lead` starts takes: 1 for ASCII, 2 to 4 for a lead byte,
// 0 for a byte that cannot start a character (a continuation byte, C0, C1, F5 to FF).
constexpr int Utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Decodes the character at text[pos] and moves pos past it. A byte that starts no character, or
// a sequence cut short, decodes as U+FFFD and moves pos by that one byte.
constexpr std::uint32_t DecodeUtf8(std::string_view text, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  const int length = Utf8SequenceLength(lead);
  if (length == 0 || pos + length > text.size()) {
    ++pos;
    return kReplacementCharacter;
  }
  std::uint32_t code_point = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[pos + i]);
    if (!IsUtf8Continuation(byte)) {
      ++pos;
      return kReplacementCharacter;
    }
    code_point = (code_point << 6) | (byte & 0x3F);
  }
  pos += length;
  return code_point;
}

}  // namespace tw
