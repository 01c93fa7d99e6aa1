// Numbers as text: how stored texts read as numbers and how computed values are written.
#include <gtest/gtest.h>

#include <string_view>

#include "runtime/services_api.h"

namespace tw {
namespace {

TEST(ToInt, ReadsTheLeadingInteger) {
  const struct {
    std::string_view text;
    int value;
  } cases[] = {
      {"12.6", 12},
      {"15.75", 15},
      {" 15", 15},
      {"\t\r\n\v\f15", 15},
      {"+7", 7},
      {"-3", -3},
      {"１２", 12},  // full-width digits
      {"－３", -3},  // full-width minus
      {"＋７", 7},   // full-width plus
      {"　42", 42},  // ideographic space
      {"1e3", 1},
      {"132.3", 132},
      {"0x1A", 0},
      {"12abc", 12},
      {"１2３", 123},  // full-width and ASCII digits mixed
      {"-１２", -12},
      {"－3", -3},
      {"　－１２", -12},
      {"＋－３", 0},
      {"５．５", 5},  // the full-width full stop ends the number
      // Malformed UTF-8 is no digit, however close it comes to one.
      {"1\xEF\xBC", 1},  // a full-width digit cut short
      {"\xEF\xBC"
       "5",
       0},
      {"\xC0\xB5", 0},          // an overlong "5"
      {"\xF0\x8F\xBC\x91", 0},  // an overlong full-width one
      {"\xED\xA0\x80"
       "5",
       0},  // a surrogate
      {"1\xFF"
       "2",
       1},
      {"abc", 0},
      {"", 0},
      {"-", 0},
      {"+-3", 0},
      {"- 3", 0},
      {"战士", 0},
      {"５战士", 5},
      {"～1", 0},  // the full-width tilde folds to "~", which is no digit
      {"2147483647", 2147483647},
      {"2147483648", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"-2147483649", -2147483647 - 1},
      {"99999999999999999999999", 2147483647},
      {"000000000000000000000012", 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ToInt(c.text), c.value);
  }
}

TEST(ToText, WritesComputedValuesInPlainForm) {
  const struct {
    double value;
    std::string_view text;
  } cases[] = {
      {126.0, "126"},
      {126 + 126 * 0.05, "132.3"},  // a level-up's rise; the rounding error vanishes
      {15.75, "15.75"},
      {-45.0, "-45"},
      {0.0, "0"},
      {100 + 100 * 0.05 + 105 * 0.05, "110.25"},
      {1234567890123.0, "1234567890123"},
      {12345678901234.0, "1.234567890123e+13"},
      {0.1 + 0.2, "0.3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ToText(c.value), c.text);
  }
}

TEST(ToText, WritesIntegersInDecimal) {
  EXPECT_EQ(ToText(0), "0");
  EXPECT_EQ(ToText(-45), "-45");
  EXPECT_EQ(ToText(2147483647), "2147483647");
  EXPECT_EQ(ToText(-2147483647 - 1), "-2147483648");
}

TEST(NumbersAsText, AStoredFractionReadsAsItsWholePart) {
  EXPECT_EQ(ToInt(ToText(126 + 126 * 0.05)), 132);
  EXPECT_EQ(ToInt(ToText(-45.5)), -45);
}

}  // namespace
}  // namespace tw
