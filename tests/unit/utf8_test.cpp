#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace tw {
namespace {

std::vector<std::uint32_t> Decode(std::string_view text) {
  std::vector<std::uint32_t> out;
  for (std::size_t pos = 0; pos < text.size();) out.push_back(DecodeUtf8(text, pos));
  return out;
}

TEST(Utf8, DecodesEachCharacterAndStepsOverMalformedBytesOneAtATime) {
  constexpr std::uint32_t kBad = kReplacementCharacter;
  const struct {
    std::string_view text;
    std::vector<std::uint32_t> expected;
  } cases[] = {
      // The edges of each length still decode.
      {"a", {'a'}},
      {"\x7F", {0x7F}},
      {"\xC2\x80", {0x80}},
      {"\xC2\xA9", {0xA9}},
      {"\xDF\xBF", {0x7FF}},
      {"\xE0\xA0\x80", {0x800}},
      {"角", {0x89D2}},
      {"\xED\x9F\xBF", {0xD7FF}},
      {"\xEE\x80\x80", {0xE000}},
      {"\xEF\xBF\xBD", {0xFFFD}},
      {"\xEF\xBF\xBF", {0xFFFF}},
      {"\xF0\x90\x80\x80", {0x10000}},
      {"\xF0\x9F\x98\x80", {0x1F600}},
      {"\xF4\x8F\xBF\xBF", {0x10FFFF}},
      // Overlong forms.
      {"\xC0\x80", {kBad, kBad}},
      {"\xC1\xBF", {kBad, kBad}},
      {"\xE0\x80\x80", {kBad, kBad, kBad}},
      {"\xE0\x9F\xBF", {kBad, kBad, kBad}},
      {"\xF0\x80\x80\x80", {kBad, kBad, kBad, kBad}},
      {"\xF0\x8F\xBF\xBF", {kBad, kBad, kBad, kBad}},
      // Surrogates.
      {"\xED\xA0\x80", {kBad, kBad, kBad}},
      {"\xED\xBF\xBF", {kBad, kBad, kBad}},
      // Past U+10FFFF, and the lead bytes that could only start such a code point.
      {"\xF4\x90\x80\x80", {kBad, kBad, kBad, kBad}},
      {"\xF5\x80\x80\x80", {kBad, kBad, kBad, kBad}},
      {"\xF7\xBF\xBF\xBF", {kBad, kBad, kBad, kBad}},
      {"\xF8\x88\x80\x80\x80", {kBad, kBad, kBad, kBad, kBad}},
      {"\xFE\xFF", {kBad, kBad}},
      // Continuation bytes alone.
      {"\x80", {kBad}},
      {"\xBF\x80"
       "a",
       {kBad, kBad, 'a'}},
      // Cut short at the end, or broken off by the next character.
      {"\xE8\xA7", {kBad, kBad}},
      {"\xF0\x9F\x98", {kBad, kBad, kBad}},
      {"\xE8"
       "a",
       {kBad, 'a'}},
      {"\xE8\xA7"
       "b",
       {kBad, kBad, 'b'}},
      {"\xF0\x9F\x98"
       "角",
       {kBad, kBad, kBad, 0x89D2}},
      // A malformed sequence harms nothing after it.
      {"\xED\xA0\x80"
       "角\xE0\x80\x80"
       "a",
       {kBad, kBad, kBad, 0x89D2, kBad, kBad, kBad, 'a'}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Decode(c.text), c.expected) << testing::PrintToString(std::string(c.text));
  }
}

}  // namespace
}  // namespace tw
