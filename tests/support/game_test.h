// What every game test stands on: the run's globals reset, the game's HTTP requests sent to
// loopback through the proxy variables, and the map "新手村" a returning player stands in.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/harness.h"

namespace tw::testing {

// Every HTTP request the game makes from now on goes to the server at `origin`
// ("http://127.0.0.1:port"), whatever its host; no host is exempt.
void SendRequestsTo(std::string_view origin);

// A loopback port nothing listens on: a request sent there fails at once.
inline constexpr const char* kClosedPort = "http://127.0.0.1:9";

// The names the map file of "新手村" gives, by label of the hall.
struct MapNames {
  std::string npc = "村长";
  std::string monster1 = "史莱姆";
  std::string monster2 = "野狼";
  std::string boss = "树妖王";
};

// Writes the map file of "新手村" with `names` into the harness's run folder, and makes the
// folder the monster files go in. A failed write fails the test.
void WriteMap(const Harness& h, const MapNames& names = {});

// Before each test the run's globals are reset and every HTTP request goes to a closed loopback
// port, so a test that never meant to fetch anything does not wait on the network; a test with
// a server sends them there with SendRequestsTo. The proxy variables are given back afterwards.
class GameTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> m_saved_variables;
};

}  // namespace tw::testing
