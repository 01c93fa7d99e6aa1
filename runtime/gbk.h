// Conversion between the program's UTF-8 texts and GBK (code page 936) bytes: those of the
// save files (the INI store, ToInt) and of the URLs the game fetches. Called from the game's
// one thread: the converters are shared.
#pragma once

#include <string>
#include <string_view>

namespace tw {

// A character that GBK cannot hold, or a byte that is not UTF-8, becomes "?".
std::string Utf8ToGbk(std::string_view utf8);
// A byte or byte pair that is not GBK becomes U+FFFD.
std::string GbkToUtf8(std::string_view gbk);

// True for a byte that starts a two-byte GBK character (the byte after it is its second half,
// so it must never be read as ASCII on its own).
inline bool IsGbkLeadByte(unsigned char byte) {
  return byte >= 0x81 && byte <= 0xFE;
}

}  // namespace tw
