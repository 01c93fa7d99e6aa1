// The random sequence is the same in every run: the game's flee chances depend on it.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/services_api.h"
#include "runtime/services.h"

namespace tw {
namespace {

TEST(Random, FirstTwentyCoinFlipsOfARun) {
  ResetRandomForTesting();
  std::vector<int> draws;
  for (int i = 0; i < 20; ++i) draws.push_back(RandomInRange(1, 2));
  const std::vector<int> expected = {2, 2, 1, 1, 2, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 1, 2, 1};
  EXPECT_EQ(draws, expected);
}

TEST(Random, FirstRawNumbersOfTheGenerator) {
  // With the widest range the draw is the generator's 15-bit number itself.
  ResetRandomForTesting();
  std::vector<int> draws;
  for (int i = 0; i < 5; ++i) draws.push_back(RandomInRange(0, 32767));
  EXPECT_EQ(draws, (std::vector<int>{41, 18467, 6334, 26500, 19169}));
}

TEST(Random, ResultsStayInsideTheRange) {
  ResetRandomForTesting();
  const struct {
    int least;
    int greatest;
  } ranges[] = {{1, 2}, {0, 0}, {-5, 5}, {7, 7}, {-2147483647 - 1, 2147483647}, {0, 100000}};
  for (const auto& range : ranges) {
    for (int i = 0; i < 1000; ++i) {
      const int value = RandomInRange(range.least, range.greatest);
      ASSERT_GE(value, range.least);
      ASSERT_LE(value, range.greatest);
    }
  }
}

TEST(Random, ReversedBoundsAreTakenTheRightWayRound) {
  ResetRandomForTesting();
  for (int i = 0; i < 200; ++i) {
    const int value = RandomInRange(5, 1);
    ASSERT_GE(value, 1);
    ASSERT_LE(value, 5);
  }
  // The same draws as with the bounds in order.
  ResetRandomForTesting();
  const int reversed = RandomInRange(2, 1);
  ResetRandomForTesting();
  EXPECT_EQ(reversed, RandomInRange(1, 2));
}

}  // namespace
}  // namespace tw
