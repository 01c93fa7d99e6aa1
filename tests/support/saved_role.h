// A returning player's save, as role creation and a first figure choice leave it, written into a
// test's run directory. Each test changes only the values its case is about.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/support/harness.h"

namespace tw::testing {

struct SavedRole {
  // The role file.
  std::string job = "战士";
  std::string qq = "10001";
  std::string name = "勇者";
  std::string level = "1";
  std::string rank = "列兵";
  std::string map = "新手村";
  std::string total_hp = "120";
  std::string hp = "100";
  std::string total_magic = "50";
  std::string magic = "40";
  std::string attack = "15";
  std::string defence = "15";
  std::string experience = "0";
  std::optional<std::string> figure = "超级赛亚人";  // nullopt: no figure chosen yet
  // The purse.
  std::string diamonds = "0";
  std::string silver = "100";
  // The skill file, 技能1 to 技能4.
  std::vector<std::string> skills = {"火球术", "冰箭", "雷击", "治疗"};
  // The level table: what level 1, 2, ... needs.
  std::vector<std::string> level_needs = {"100", "200"};

  // Writes the start mark, the role, the purse, the skills and the level table into the
  // harness's run directory; a failed write fails the test.
  void WriteTo(const Harness& h) const;
};

}  // namespace tw::testing
