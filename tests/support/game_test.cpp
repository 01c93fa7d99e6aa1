/*
 * Gives each game test a known starting point and puts its surroundings back afterwards. SetUp
 * records the four proxy variables, or that they are absent, then resets the globals and sends all
 * requests to a closed port. TearDown restores each recorded variable, unsets the ones that were
 * absent, and empties the record so the next SetUp starts fresh. WriteMap writes the four hall
 * labels into the map file.
 */
#include "tests/support/game_test.h"

#include <cstdlib>
#include <filesystem>

#include "game/globals.h"
#include "runtime/runtime.h"

namespace tw::testing {

namespace {
// curl reads the lower-case names first; the upper-case no_proxy is read too.
constexpr const char* kProxyVariables[] = {"http_proxy", "https_proxy", "no_proxy", "NO_PROXY"};
}  // namespace

void SendRequestsTo(std::string_view origin) {
  const std::string proxy(origin);
  setenv("http_proxy", proxy.c_str(), 1);
  setenv("https_proxy", proxy.c_str(), 1);
  // Setting both spellings of no_proxy to empty means no host bypasses the proxy.
  setenv("no_proxy", "", 1);
  setenv("NO_PROXY", "", 1);
}

void WriteMap(const Harness& h, const MapNames& names) {
  std::filesystem::create_directories(h.PathOf("/map"));
  std::filesystem::create_directories(h.PathOf("/monster"));
  const std::pair<const char*, const std::string*> labels[] = {
      {"NPC", &names.npc},
      {"怪物1", &names.monster1},
      {"怪物2", &names.monster2},
      {"BOSS", &names.boss},
  };
  for (const auto& [label, name] : labels) {
    EXPECT_TRUE(WriteIniValue(h.PathOf("/map/新手村.tnw"), "地图", label, *name)) << label;
  }
}

void GameTest::SetUp() {
  for (const char* name : kProxyVariables) {
    const char* value = std::getenv(name);
    // Absent and empty are kept apart here, so TearDown can unset a variable that was absent
    // instead of setting it to empty.
    m_saved_variables.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  ResetGlobalsForTesting();
  SendRequestsTo(kClosedPort);
}

void GameTest::TearDown() {
  for (const auto& [name, value] : m_saved_variables) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  m_saved_variables.clear();
}

}  // namespace tw::testing
