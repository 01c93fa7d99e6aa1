// Role creation: the player picks a class, types a QQ number and a name, and the new role's
// starting values, the level table and the 5 gift diamonds are written at once.
#include <array>
#include <string_view>
#include <utility>

#include "game/store/save_store.h"
#include "game/windows/template_parts.h"
#include "game/windows/windows.h"
#include "runtime/runtime.h"

namespace tw {

namespace {

UnitTemplate RadioButton(std::string name, int x, int y, std::string caption, bool checked) {
  return parts::Radio(std::move(name), x, y, 88, 24, std::move(caption), checked);
}

UnitTemplate Label(std::string name, int x, int y, std::string caption) {
  return parts::Label(std::move(name), x, y, 48, 32, std::move(caption), 4);
}

// The edit boxes keep nothing of their own: the kit's look and limits serve.
UnitTemplate EditBox(std::string name, int x, int y) {
  UnitTemplate u = parts::Unit(ControlKind::EditboxEx, std::move(name), x, y, 112, 32);
  u.looks.default_font = true;
  return u;
}

struct StartingValue {
  std::string (*file)();
  std::string_view section;
  std::string_view key;
  std::string_view value;
};

// What every new role starts with, written in this order after the class, the QQ number and the
// name.
constexpr std::array<StartingValue, 17> kStartingValues = {{
    {RoleFile, "个人信息", "等级", "1"},
    {RoleFile, "军衔", "阶级", "一星少尉"},
    {RoleFile, "地图", "位置", "新手村"},
    {RoleFile, "属性", "总血量", "120"},
    {RoleFile, "属性", "当前血量", "120"},
    {RoleFile, "属性", "总魔法", "50"},
    {RoleFile, "属性", "当前魔法", "50"},
    {RoleFile, "属性", "攻击", "15"},
    {RoleFile, "属性", "防御", "15"},
    {RoleFile, "属性", "当前经验", "0"},
    {RoleFile, "进度", "主线", "1"},
    {SkillFile, "当前技能", "技能1", "重斩"},
    {SkillFile, "当前技能", "技能2", "格挡"},
    {SkillFile, "当前技能", "技能3", "雷霆一击"},
    {SkillFile, "当前技能", "技能4", "死亡秒杀"},
    {PurseFile, "货币", "金钻", "5"},
    {PurseFile, "货币", "银币", "100"},
}};

// The experience each level needs to rise to the next, for levels 1 to 19. Experience starts
// from 0 again at every level, so these are amounts per level, not running totals.
constexpr std::array<std::string_view, 19> kLevelNeeds = {
    "50",   "150",  "350",   "650",   "1050",  "1500",  "2050",  "3500",  "4500",  "5500",
    "6500", "7750", "10050", "12050", "14050", "16050", "19050", "23350", "50000",
};

}  // namespace

WindowTemplate CreateRoleWindowTemplate() {
  WindowTemplate t = parts::Frame(CreateRoleWindow, 262, 274, "创建角色-Tarnwyld");

  t.units.push_back(RadioButton("单选框EX1", 56, 112, "战士", true));
  t.units.push_back(RadioButton("单选框EX2", 152, 112, "法师", false));
  t.units.push_back(Label("标签EX1", 48, 152, "QQ号"));
  t.units.push_back(EditBox("编辑框EX1", 88, 152));
  t.units.push_back(Label("标签EX2", 40, 184, "角色名"));
  t.units.push_back(EditBox("编辑框EX2", 88, 184));
  t.units.push_back(parts::Button("按钮EX1", 79, 229, 104, 40, "进入游戏", OnCreateRoleConfirmed));
  return t;
}

void OnCreateRoleConfirmed() {
  // 1. The class; with neither radio button checked the role file keeps what it holds.
  if (AsBool(ReadProperty(CreateRoleWindow, "单选框EX1", Property::Checked))) {
    WriteIniValue(RoleFile(), "个人信息", "职业", "战士");
  } else if (AsBool(ReadProperty(CreateRoleWindow, "单选框EX2", Property::Checked))) {
    WriteIniValue(RoleFile(), "个人信息", "职业", "法师");
  }

  // 2. The QQ number and 3. the role's name, exactly as typed.
  std::string qq = AsText(ReadProperty(CreateRoleWindow, "编辑框EX1", Property::Content));
  WriteIniValue(RoleFile(), "个人信息", "QQ", qq);
  std::string name = AsText(ReadProperty(CreateRoleWindow, "编辑框EX2", Property::Content));
  WriteIniValue(RoleFile(), "个人信息", "角色名", name);

  // 4. Everything else a new role starts with.
  for (const StartingValue& v : kStartingValues) {
    WriteIniValue(v.file(), v.section, v.key, v.value);
  }

  // 5. The whole level table, replacing whatever the file held.
  WriteLevelTable();

  // 6. From now on the start button leads to the hall. The mark comes last, so that a role
  // whose creation was cut short (a kill, a power cut) is created again at the next start
  // instead of opening a hall with values missing.
  WriteIniValue(InitFile(), "初始化", "完成", "2333");

  // 7. The figure window opens beside this one and shows the 5 gift diamonds.
  LoadWindow(FigureWindow, {}, false);

  // 8. Tell the player about the gift and wait until the box is closed.
  ShowMessageBox("系统赠送5钻石，请选择您想要的形象", 0, "Tarnwyld");

  // 9. The figure window stays as the only window.
  DestroyWindowDeferred(CreateRoleWindow);
}

void WriteLevelTable() {
  for (size_t i = 0; i < kLevelNeeds.size(); ++i) {
    WriteIniValue(LevelTable(), "升级所需经验", ToText(static_cast<int>(i + 1)), kLevelNeeds[i]);
  }
}

}  // namespace tw
