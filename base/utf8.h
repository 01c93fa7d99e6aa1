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

// Decodes the character at text[pos] and moves pos past it. Only the shortest form of a code
// point up to U+10FFFF that is no surrogate decodes. Anything else (a byte that starts no
// character, a sequence cut short or broken off, an overlong form, a surrogate, a code point past
// U+10FFFF) decodes as U+FFFD and moves pos by that one byte. Decoding resumes at the next byte,
// so each byte of a malformed sequence gives a U+FFFD of its own (a continuation byte alone is
// malformed too), and a character that broke a sequence off still decodes.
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
  // The lead bytes C0 and C1 never pass Utf8SequenceLength; the longer overlong forms show only
  // in the value.
  const bool overlong =
      (length == 3 && code_point < 0x800) || (length == 4 && code_point < 0x10000);
  const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
  if (overlong || surrogate || code_point > 0x10FFFF) {
    ++pos;
    return kReplacementCharacter;
  }
  pos += length;
  return code_point;
}

}  // namespace tw
