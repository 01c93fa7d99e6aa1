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
      {"a", {'a'}},
      {"\xC2\xA9", {0xA9}},
      {"角", {0x89D2}},
      {"\xF0\x9F\x98\x80", {0x1F600}},
      {"\xEF\xBF\xBD", {0xFFFD}},
      {"\x80", {kBad}},            // a continuation byte alone
      {"\xC0\x80", {kBad, kBad}},  // an overlong lead starts nothing
      {"\xF5\x80\x80\x80", {kBad, kBad, kBad, kBad}},
      {"\xE8\xA7", {kBad, kBad}},  // cut short at the end
      {"\xE8"
       "a",
       {kBad, 'a'}},  // broken off by the next character
      {"\xE8\xA7"
       "b",
       {kBad, kBad, 'b'}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Decode(c.text), c.expected) << testing::PrintToString(std::string(c.text));
  }
}

}  // namespace
}  // namespace tw
