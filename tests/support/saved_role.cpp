/*
 * Writes a SavedRole's fields as INI values into five save files in the harness's run directory,
 * with one WriteIniValue call for each key. The start mark and the main-line progress are always
 * the same fixed values. A failed write is a non-fatal expectation that names the file and key, so
 * the writes after it still run and the test reports every bad key.
 */
#include "tests/support/saved_role.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/runtime.h"

namespace tw::testing {

void SavedRole::WriteTo(const Harness& h) const {
  auto set = [&h](std::string_view file, std::string_view section, std::string_view key,
                  std::string_view value) {
    EXPECT_TRUE(WriteIniValue(h.PathOf(file), section, key, value)) << file << " " << key;
  };
  set("/csh.tnw", "初始化", "完成", "2333");
  set("/js.tnw", "个人信息", "职业", job);
  set("/js.tnw", "个人信息", "QQ", qq);
  set("/js.tnw", "个人信息", "角色名", name);
  set("/js.tnw", "个人信息", "等级", level);
  set("/js.tnw", "军衔", "阶级", rank);
  set("/js.tnw", "地图", "位置", map);
  set("/js.tnw", "属性", "总血量", total_hp);
  set("/js.tnw", "属性", "当前血量", hp);
  set("/js.tnw", "属性", "总魔法", total_magic);
  set("/js.tnw", "属性", "当前魔法", magic);
  set("/js.tnw", "属性", "攻击", attack);
  set("/js.tnw", "属性", "防御", defence);
  set("/js.tnw", "属性", "当前经验", experience);
  set("/js.tnw", "进度", "主线", "1");
  if (figure) set("/js.tnw", "形象", "当前形象", *figure);
  set("/hb.tnw", "货币", "金钻", diamonds);
  set("/hb.tnw", "货币", "银币", silver);
  // Skill keys are numbered from 1, so the four default skills land under keys ending 1 to 4; an
  // empty list writes no skill keys.
  for (std::size_t i = 0; i < skills.size(); ++i) {
    set("/jn.tnw", "当前技能", "技能" + std::to_string(i + 1), skills[i]);
  }
  for (std::size_t i = 0; i < level_needs.size(); ++i) {
    set("/dj.tnw", "升级所需经验", std::to_string(i + 1), level_needs[i]);
  }
}

}  // namespace tw::testing
