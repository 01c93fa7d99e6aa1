// The battle: a modal window for one fight between the role and one monster. Its template, the
// set-up that fills it before it is first shown, the attack with its animation and the reward,
// and the flight.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "assets/embedded.h"
#include "game/figures.h"
#include "game/globals.h"
#include "game/store/save_store.h"
#include "game/windows/template_parts.h"
#include "game/windows/windows.h"
#include "runtime/runtime.h"

namespace tw {

namespace {

constexpr int kLabelFontSize = 22;
constexpr int kAttackWaitMs = 600;
constexpr int kHitWaitMs = 888;
constexpr const char* kMessageTitle = "Tarnwyld";
// What the store skips at the start of a name: control characters and the space.
constexpr std::string_view kBlanks =
    "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10"
    "\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f\x20";

// Set when this battle has asked for its window to go (a win or a successful flight). The
// window stays loaded until the next dispatch serves that request, and an attack that is still
// waiting may only come back after its wait's deadline, so the flag is what tells it that the
// battle is over. The close button destroys the window at once, which IsWindowLoaded sees.
// No new battle can begin while an attack waits: the hall that would open it is disabled, and
// its monster handler is still inside the load of this battle.
bool s_battle_over = false;

// Labels: 22-pixel text with the white glow, centred both ways, wrapped, transparent.
UnitTemplate Label(std::string name, int x, int y, int w, int h, std::string caption) {
  UnitTemplate u = parts::Label(std::move(name), x, y, w, h, std::move(caption), 4);
  u.looks.font_size = kLabelFontSize;
  u.looks.back_colour = 0;
  return u;
}

// An animation that stays hidden until an attack shows it, and loops while shown.
UnitTemplate Animation(std::string name, int x, int y, int w, int h,
                       std::span<const std::uint8_t> gif) {
  UnitTemplate u = parts::PictureBox(std::move(name), x, y, w, h, parts::AssetBytes(gif));
  u.visible = false;
  u.animate = true;
  return u;
}

UnitTemplate Bar(std::string name, int x, int y, int w, int h) {
  return parts::Unit(ControlKind::ProgressbarEx, std::move(name), x, y, w, h);
}

UnitTemplate Button(std::string name, int x, int y, int w, int h, std::string caption,
                    Handler on_click = nullptr, std::string parent = {}) {
  UnitTemplate u = parts::Button(std::move(name), x, y, w, h, std::move(caption), on_click);
  u.parent = std::move(parent);
  return u;
}

// ---- Reading and writing the battle's controls ----

std::string Caption(std::string_view control) {
  return AsText(ReadProperty(BattleWindow, control, Property::Caption));
}

int CaptionNumber(std::string_view control) {
  return ToInt(Caption(control));
}

void SetCaption(std::string_view control, std::string text) {
  WriteProperty(BattleWindow, control, Property::Caption, std::move(text));
}

void SetVisible(std::string_view control, bool visible) {
  WriteProperty(BattleWindow, control, Property::Visible, visible);
}

// A bar takes its maximum first, so that the new position is held against the new range.
void SetBar(std::string_view bar, int maximum, int position) {
  WriteProperty(BattleWindow, bar, Property::Maximum, maximum);
  WriteProperty(BattleWindow, bar, Property::Minimum, 0);
  WriteProperty(BattleWindow, bar, Property::Position, position);
}

// The monster's name as the label 怪物名 shows it now: it names the monster's file.
std::string MonsterName() {
  return Caption("怪物名");
}

// True while the battle can go on: its window is still there and nobody has ended it.
bool BattleGoesOn() {
  return IsWindowLoaded(BattleWindow) && !s_battle_over;
}

// Asks for the battle window to go; the request is served by the next dispatch.
void EndBattle() {
  s_battle_over = true;
  DestroyWindowDeferred(BattleWindow);
}

constexpr std::array<const char*, 4> kSkillButtons = {"技能1", "技能2", "技能3", "技能4"};

}  // namespace

WindowTemplate BattleWindowTemplate() {
  WindowTemplate t =
      parts::Frame(BattleWindow, 775, 676, "", parts::AssetBytes(assets::battle_background()), 0);
  t.on_created = OnBattleCreated;

  // Listed in drawing order: the animations above the two figures, the value labels above
  // their bars. The kit draws group boxes below everything, so the buttons stay on top.
  auto& u = t.units;
  u.push_back(Label("昵称", 80, 80, 168, 48, "角色昵称"));
  u.push_back(Label("怪物名", 520, 80, 168, 48, "怪物名"));
  u.push_back(parts::PictureBox("角色", 88, 136, 152, 232));
  u.push_back(parts::PictureBox("怪物", 528, 136, 152, 232));
  u.push_back(Animation("进攻", 176, 160, 400, 152, assets::attack_beam()));
  u.push_back(Animation("打击", 528, 160, 152, 152, assets::hit_burst()));

  u.push_back(Bar("角色血", 40, 376, 248, 32));
  u.push_back(Label("当前血量", 48, 376, 112, 32, "读取中"));
  u.push_back(Label("分割", 144, 376, 32, 32, "/"));
  u.push_back(Label("总血量", 176, 376, 112, 32, "读取中"));
  u.push_back(Bar("角色魔", 40, 416, 248, 32));
  u.push_back(Label("当前魔法", 48, 416, 112, 32, "读取中"));
  u.push_back(Label("分割1", 144, 416, 32, 32, "/"));
  u.push_back(Label("总魔法", 176, 416, 112, 32, "读取中"));
  u.push_back(Bar("怪物血条", 480, 376, 248, 32));
  u.push_back(Label("怪物当前血", 488, 376, 112, 32, "读取中"));
  u.push_back(Label("分割2", 584, 376, 32, 32, "/"));
  u.push_back(Label("怪物总血", 616, 376, 112, 32, "读取中"));

  u.push_back(parts::Group("分组框EX2", 24, 456, 376, 104, "战斗吧"));
  u.push_back(Button("攻击", 40, 496, 104, 48, "普通攻击", OnAttackClicked, "分组框EX2"));
  UnitTemplate items = Button("按钮EX3", 160, 496, 104, 48, "道具");
  items.disabled = true;
  u.push_back(items);
  u.push_back(Button("按钮EX2", 280, 496, 104, 48, "逃跑", OnFleeClicked));

  u.push_back(parts::Group("分组框EX3", 24, 568, 376, 96, "技能使用"));
  u.push_back(Button("技能1", 38, 608, 88, 40, "技能1"));
  u.push_back(Button("技能2", 126, 608, 88, 40, "技能2"));
  u.push_back(Button("技能3", 214, 608, 88, 40, "技能3"));
  u.push_back(Button("技能4", 302, 608, 88, 40, "技能4"));

  u.push_back(parts::Group("分组框EX1", 480, 456, 288, 208, "对战信息"));
  UnitTemplate log = parts::Unit(ControlKind::EditboxEx, "对战信息", 488, 480, 272, 176);
  log.parent = "分组框EX1";
  log.disabled = true;
  u.push_back(log);

  // Holds the reward while it is granted; it lies beyond the window's right edge, never seen.
  UnitTemplate reward = parts::Unit(ControlKind::PlainLabel, "奖励经验", 960, 144, 48, 24);
  reward.visible = false;
  u.push_back(reward);
  return t;
}

void OnBattleCreated() {
  s_battle_over = false;

  // 1. The role's figure at the start of this battle.
  CurrentFigureName = ReadIniValue(RoleFile(), "形象", "当前形象");

  // 2. Its picture: the stored name must match one of the three names byte for byte.
  const std::string figure = CurrentFigureName.value_or(std::string());
  for (std::size_t i = 0; i < kFigureCount; ++i) {
    if (figure == kFigureNames[i]) {
      WriteProperty(BattleWindow, "角色", Property::Picture, FigurePicture(i));
      break;
    }
  }

  // 3. The role's name.
  SetCaption("昵称", ReadIniValue(RoleFile(), "个人信息", "角色名"));

  // 4. The monster's name, which names its file from now on.
  SetCaption("怪物名", BattleMonsterName.value_or(std::string()));

  // 5. The monster's picture, fetched from the URL in its file; the window waits for it.
  std::string url = ReadIniValue(MonsterFile(MonsterName()), "怪物", "图片");
  WriteProperty(BattleWindow, "怪物", Property::Picture, FetchUrlBytes(url));

  // 6. Hit points and magic of both sides.
  RefreshBattleStats();

  // 7. The four skill names.
  for (const char* skill : kSkillButtons) {
    SetCaption(skill, ReadIniValue(SkillFile(), "当前技能", skill));
  }

  // 8. Attack and defence of both sides, fixed for the whole battle.
  LoadCombatStats();

  // 9. The monster starts with all its hit points. Its bar was drawn before this, from
  // "读取中", and stays empty until the first blow refreshes it.
  SetCaption("怪物当前血", ToText(MonsterTotalHp));
}

void RefreshBattleStats() {
  // 1. The role's hit points and magic, as stored.
  for (const char* key : {"总血量", "当前血量", "总魔法", "当前魔法"}) {
    SetCaption(key, ReadIniValue(RoleFile(), "属性", key));
  }

  // 2.-3. Their bars, from the labels.
  SetBar("角色血", CaptionNumber("总血量"), CaptionNumber("当前血量"));
  SetBar("角色魔", CaptionNumber("总魔法"), CaptionNumber("当前魔法"));

  // 4. The monster's total hit points from its file.
  SetCaption("怪物总血", ReadIniValue(MonsterFile(MonsterName()), "怪物", "总血量"));

  // 5.
  MonsterTotalHp = CaptionNumber("怪物总血");

  // 6. The monster's bar, at what its label says is left.
  SetBar("怪物血条", CaptionNumber("怪物总血"), CaptionNumber("怪物当前血"));
}

void LoadCombatStats() {
  PlayerAttack = ToInt(ReadIniValue(RoleFile(), "属性", "攻击"));
  PlayerDefence = ToInt(ReadIniValue(RoleFile(), "属性", "防御"));
  MonsterAttack = ToInt(ReadIniValue(MonsterFile(MonsterName()), "怪物", "攻击"));
  MonsterDefence = ToInt(ReadIniValue(MonsterFile(MonsterName()), "怪物", "防御"));
}

void OnAttackClicked() {
  // 1.-2. The beam, for a moment. Other presses are handled during the wait; if one of them
  // ended the battle (a win, a flight, the close button) this attack stops here, touching
  // nothing and storing nothing.
  SetVisible("进攻", true);
  DelayPumpingEvents(kAttackWaitMs);
  if (!BattleGoesOn()) return;

  // 3.-5. The burst replaces the beam.
  SetVisible("打击", true);
  SetVisible("进攻", false);
  DelayPumpingEvents(kHitWaitMs);
  if (!BattleGoesOn()) return;

  // 6.
  SetVisible("打击", false);

  // 7. The player's blow. A defence at least as high as the attack only lets the attack
  // through; a lower one makes the blow far harder.
  const double attack = PlayerAttack;
  const double monster_defence = MonsterDefence;
  const double monster_hp = CaptionNumber("怪物当前血");
  if (PlayerAttack <= MonsterDefence) {
    SetCaption("怪物当前血", ToText(monster_hp - attack));
  } else {
    SetCaption("怪物当前血", ToText(monster_hp - attack - (attack + monster_defence) * 2));
  }

  // 8. The monster's blow, on every press; a strong defence heals the player.
  const double monster_attack = MonsterAttack;
  const double player_defence = PlayerDefence;
  const double player_hp = CaptionNumber("当前血量");
  SetCaption("当前血量", ToText(player_hp - (monster_attack * 4 - player_defence * 3)));

  // 9. The player's hit points are saved after every press.
  WriteIniValue(RoleFile(), "属性", "当前血量", Caption("当前血量"));

  // 10.
  RefreshBattleStats();

  // 11. Victory once the monster has nothing left.
  if (CaptionNumber("怪物当前血") <= 0) {
    SetCaption("怪物当前血", "0");
    GrantBattleReward();
    EndBattle();
  }
}

void GrantBattleReward() {
  // The monster's name and its reward are taken from the window now, before the first message
  // box: anything that pumps messages (a box, the level-up's) may end the program and take the
  // window with it, and a name read afterwards would be empty.
  const std::string monster = MonsterName();

  // 1. The reward, as the monster's file states it.
  SetCaption("奖励经验", ReadIniValue(MonsterFile(monster), "奖励", "经验"));
  const std::string reward_text = Caption("奖励经验");

  // 2. Kills of this monster so far.
  MonsterKillCount = ToInt(ReadIniValue(KillFile(), "击杀成就", monster));

  // 3. The experience shown in the hall plus the reward.
  const double experience = ToInt(AsText(ReadProperty(HallWindow, "当前经验", Property::Caption)));
  const double reward = ToInt(reward_text);
  WriteIniValue(RoleFile(), "属性", "当前经验", ToText(experience + reward));

  // 4.
  ShowMessageBox("恭喜你你战胜了" + monster + "获得了" + reward_text + "点经验", 0, kMessageTitle);
  // The program may have been told to end while the message was up: nothing more is stored.
  if (!BattleGoesOn()) return;

  // 5. The hall's experience panel, and a level-up when the reward reached the need.
  RefreshExperience();
  // A level-up shows a message of its own, during which the program may end as well.
  if (!BattleGoesOn()) return;

  // 6. One more kill of this monster. A name of nothing but blanks reads back as no name at
  // all, so there is no key to count it under.
  if (monster.find_first_not_of(kBlanks) == std::string::npos) return;
  WriteIniValue(KillFile(), "击杀成就", monster, ToText(static_cast<double>(MonsterKillCount) + 1));
}

void OnFleeClicked() {
  // 1. One chance in two.
  FleeRoll = RandomInRange(1, 2);

  // 2. Success ends the battle once the player has read the message.
  if (FleeRoll == 1) {
    ShowMessageBox("逃跑成功", 0, kMessageTitle);
    EndBattle();
    return;
  }

  // 3. Failure leaves no second try in this battle.
  ShowMessageBox("逃跑失败，本次战斗无法再次逃跑", 0, kMessageTitle);
  WriteProperty(BattleWindow, "按钮EX2", Property::Disabled, true);
}

}  // namespace tw
