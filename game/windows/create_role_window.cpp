// Role creation: its template (two class radio buttons, the QQ number and name boxes, the
// confirm button) and the confirm handler, which writes the new role with its starting values,
// the level table and the 5 gift diamonds, then opens the figure choice.
#include <array>
#include <string>
#include <string_view>

#include "game/store/save_store.h"
#include "game/windows/template_rows.h"
#include "game/windows/window.h"
#include "game/windows/windows.h"
#include "runtime/runtime.h"

namespace tw {

namespace {

constexpr Window kRoleCreation{CreateRoleWindow};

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
  // clang-format off
  return {.name = CreateRoleWindow, .width = 262, .height = 274, .title_text = "创建角色-Tarnwyld",
          .units = {
    {.name = "单选框EX1", .kind = Kind::RadiobuttonsEx, .at = {56, 112}, .size = {88, 24},
     .caption = "战士", .looks = kKitFont, .checked = true},
    {.name = "单选框EX2", .kind = Kind::RadiobuttonsEx, .at = {152, 112}, .size = {88, 24},
     .caption = "法师", .looks = kKitFont},
    {.name = "标签EX1", .kind = Kind::LabelEx, .at = {48, 152}, .size = {48, 32},
     .caption = "QQ号", .looks = kWrapCentre},
    // The edit boxes keep nothing of their own: the kit's look and limits serve.
    {.name = "编辑框EX1", .kind = Kind::EditboxEx, .at = {88, 152}, .size = {112, 32},
     .looks = kKitFont},
    {.name = "标签EX2", .kind = Kind::LabelEx, .at = {40, 184}, .size = {48, 32},
     .caption = "角色名", .looks = kWrapCentre},
    {.name = "编辑框EX2", .kind = Kind::EditboxEx, .at = {88, 184}, .size = {112, 32},
     .looks = kKitFont},
    {.name = "按钮EX1", .kind = Kind::ButtonEx, .at = {79, 229}, .size = {104, 40},
     .caption = "进入游戏", .on_click = OnCreateRoleConfirmed},
  }};
  // clang-format on
}

void OnCreateRoleConfirmed() {
  // Whether every value of the new role reached its file; the mark of step 6 depends on it.
  bool whole = true;

  // 1. The class; with neither radio button checked the role file keeps what it holds.
  if (kRoleCreation.Checked("单选框EX1")) {
    whole &= StoreValue(RoleFile(), "个人信息", "职业", "战士");
  } else if (kRoleCreation.Checked("单选框EX2")) {
    whole &= StoreValue(RoleFile(), "个人信息", "职业", "法师");
  }

  // 2. The QQ number and 3. the role's name, exactly as typed.
  whole &= StoreValue(RoleFile(), "个人信息", "QQ", kRoleCreation.Content("编辑框EX1"));
  whole &= StoreValue(RoleFile(), "个人信息", "角色名", kRoleCreation.Content("编辑框EX2"));

  // 4. Everything else a new role starts with.
  for (const StartingValue& v : kStartingValues) {
    whole &= StoreValue(v.file(), v.section, v.key, v.value);
  }

  // 5. The whole level table, replacing whatever the file held.
  whole &= WriteLevelTable();

  // 6. From now on the start button leads to the hall. The mark comes last and only for a role
  // whose every value was stored, so that a role cut short (a kill, a power cut, a file that
  // refused its values) is created again at the next start instead of opening a hall with
  // values missing.
  if (whole) StoreValue(InitFile(), "初始化", "完成", "2333");

  // 7. The figure window opens beside this one and shows the 5 gift diamonds.
  LoadWindow(FigureWindow, {}, false);

  // 8. Tell the player about the gift and wait until the box is closed.
  ShowMessage("系统赠送5钻石，请选择您想要的形象");

  // 9. The figure window stays as the only window.
  DestroyWindowDeferred(CreateRoleWindow);

  // A role that could not be stored is worth a word to the player.
  TellOfFailedSave(FigureWindow);
}

bool WriteLevelTable() {
  bool whole = true;
  for (size_t i = 0; i < kLevelNeeds.size(); ++i) {
    whole &= StoreValue(LevelTable(), "升级所需经验", ToText(static_cast<int>(i + 1)),
                        kLevelNeeds[i]);
  }
  return whole;
}

}  // namespace tw
