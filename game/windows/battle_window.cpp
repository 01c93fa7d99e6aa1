// The battle, a modal window for one fight between the role and one monster: its template, the
// set-up that fills it before it is first shown, the attack with its animation and the reward,
// and the flight.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "assets/embedded.h"
#include "game/figures.h"
#include "game/globals.h"
#include "game/store/save_store.h"
#include "game/windows/template_rows.h"
#include "game/windows/window.h"
#include "game/windows/windows.h"
#include "runtime/runtime.h"

namespace tw {

namespace {

constexpr int kAttackWaitMs = 600;
constexpr int kHitWaitMs = 888;

// Set when this battle has asked for its window to go (a win or a successful flight). The
// window stays loaded until the next dispatch serves that request, and an attack that is still
// waiting may only come back after its wait's deadline, so the flag is what tells it that the
// battle is over. The close button destroys the window at once, which IsWindowLoaded sees.
// No new battle can begin while an attack waits: the hall that would open it is disabled, and
// its monster handler is still inside the load of this battle.
bool g_battle_over = false;

constexpr Window kBattle{BattleWindow};
constexpr Window kHall{HallWindow};

// The monster's name as the label 怪物名 shows it now: it names the monster's file.
std::string MonsterName() {
  return kBattle.Caption("怪物名");
}

// True while the battle can go on: its window is still there and nobody has ended it.
bool BattleGoesOn() {
  return IsWindowLoaded(BattleWindow) && !g_battle_over;
}

// Asks for the battle window to go; the request is served by the next dispatch.
void EndBattle() {
  g_battle_over = true;
  DestroyWindowDeferred(BattleWindow);
}

constexpr std::array<const char*, 4> kSkillButtons = {"技能1", "技能2", "技能3", "技能4"};

// Labels: 22-pixel text with the white glow, centred both ways, wrapped, transparent.
constexpr Looks kBattleLabel{.font_size = 22, .alignment = Alignment::Centre, .word_wrap = true};

}  // namespace

WindowTemplate BattleWindowTemplate() {
  // clang-format off
  return {.name = BattleWindow, .width = 775, .height = 676,
          .background_picture = AssetBytes(assets::battle_background()),
          .background_mode = kStretchWithGradient,
          // Minimised, the battle would leave the hall disabled with nothing to press.
          .minimise_button = false,
          .units = {
    // The animations lie above the two figures, the value labels above their bars. The kit
    // draws group boxes below everything, so the buttons stay on top.
    {.name = "昵称", .kind = Kind::LabelEx, .at = {80, 80}, .size = {168, 48},
     .caption = "角色昵称", .looks = kBattleLabel},
    {.name = "怪物名", .kind = Kind::LabelEx, .at = {520, 80}, .size = {168, 48},
     .caption = "怪物名", .looks = kBattleLabel},
    {.name = "角色", .kind = Kind::PictureEx, .at = {88, 136}, .size = {152, 232}},
    {.name = "怪物", .kind = Kind::PictureEx, .at = {528, 136}, .size = {152, 232}},
    // Hidden until an attack shows them; they loop while shown.
    {.name = "进攻", .kind = Kind::PictureEx, .at = {176, 160}, .size = {400, 152},
     .visible = false, .picture = AssetBytes(assets::attack_beam()), .animate = true},
    {.name = "打击", .kind = Kind::PictureEx, .at = {528, 160}, .size = {152, 152},
     .visible = false, .picture = AssetBytes(assets::hit_burst()), .animate = true},

    {.name = "角色血", .kind = Kind::ProgressbarEx, .at = {40, 376}, .size = {248, 32}},
    {.name = "当前血量", .kind = Kind::LabelEx, .at = {48, 376}, .size = {112, 32},
     .caption = "读取中", .looks = kBattleLabel},
    {.name = "分割", .kind = Kind::LabelEx, .at = {144, 376}, .size = {32, 32},
     .caption = "/", .looks = kBattleLabel},
    {.name = "总血量", .kind = Kind::LabelEx, .at = {176, 376}, .size = {112, 32},
     .caption = "读取中", .looks = kBattleLabel},
    {.name = "角色魔", .kind = Kind::ProgressbarEx, .at = {40, 416}, .size = {248, 32}},
    {.name = "当前魔法", .kind = Kind::LabelEx, .at = {48, 416}, .size = {112, 32},
     .caption = "读取中", .looks = kBattleLabel},
    {.name = "分割1", .kind = Kind::LabelEx, .at = {144, 416}, .size = {32, 32},
     .caption = "/", .looks = kBattleLabel},
    {.name = "总魔法", .kind = Kind::LabelEx, .at = {176, 416}, .size = {112, 32},
     .caption = "读取中", .looks = kBattleLabel},
    {.name = "怪物血条", .kind = Kind::ProgressbarEx, .at = {480, 376}, .size = {248, 32}},
    {.name = "怪物当前血", .kind = Kind::LabelEx, .at = {488, 376}, .size = {112, 32},
     .caption = "读取中", .looks = kBattleLabel},
    {.name = "分割2", .kind = Kind::LabelEx, .at = {584, 376}, .size = {32, 32},
     .caption = "/", .looks = kBattleLabel},
    {.name = "怪物总血", .kind = Kind::LabelEx, .at = {616, 376}, .size = {112, 32},
     .caption = "读取中", .looks = kBattleLabel},

    {.name = "分组框EX2", .kind = Kind::MinutesboxEx, .at = {24, 456}, .size = {376, 104},
     .caption = "战斗吧", .looks = kKitFont},
    {.name = "攻击", .kind = Kind::ButtonEx, .at = {40, 496}, .size = {104, 48},
     .caption = "普通攻击", .parent = "分组框EX2", .on_click = OnAttackClicked},
    {.name = "按钮EX3", .kind = Kind::ButtonEx, .at = {160, 496}, .size = {104, 48},
     .caption = "道具", .disabled = true},
    {.name = "按钮EX2", .kind = Kind::ButtonEx, .at = {280, 496}, .size = {104, 48},
     .caption = "逃跑", .on_click = OnFleeClicked},

    {.name = "分组框EX3", .kind = Kind::MinutesboxEx, .at = {24, 568}, .size = {376, 96},
     .caption = "技能使用", .looks = kKitFont},
    {.name = "技能1", .kind = Kind::ButtonEx, .at = {38, 608}, .size = {88, 40},
     .caption = "技能1"},
    {.name = "技能2", .kind = Kind::ButtonEx, .at = {126, 608}, .size = {88, 40},
     .caption = "技能2"},
    {.name = "技能3", .kind = Kind::ButtonEx, .at = {214, 608}, .size = {88, 40},
     .caption = "技能3"},
    {.name = "技能4", .kind = Kind::ButtonEx, .at = {302, 608}, .size = {88, 40},
     .caption = "技能4"},

    {.name = "分组框EX1", .kind = Kind::MinutesboxEx, .at = {480, 456}, .size = {288, 208},
     .caption = "对战信息", .looks = kKitFont},
    {.name = "对战信息", .kind = Kind::EditboxEx, .at = {488, 480}, .size = {272, 176},
     .parent = "分组框EX1", .disabled = true},

    // Holds the reward while it is granted; it lies beyond the window's right edge, never seen.
    {.name = "奖励经验", .kind = Kind::PlainLabel, .at = {960, 144}, .size = {48, 24},
     .visible = false},
  }, .on_created = OnBattleCreated};
  // clang-format on
}

void OnBattleCreated() {
  g_battle_over = false;

  // 1. The role's figure at the start of this battle.
  CurrentFigureName = ReadIniValue(RoleFile(), "形象", "当前形象");

  // 2. Its picture: the stored name must match one of the three names byte for byte.
  const std::string figure = CurrentFigureName.value_or(std::string());
  for (std::size_t i = 0; i < kFigureCount; ++i) {
    if (figure == kFigureNames[i]) {
      kBattle.SetPicture("角色", FigurePicture(i));
      break;
    }
  }

  // 3. The role's name.
  kBattle.SetCaption("昵称", ReadIniValue(RoleFile(), "个人信息", "角色名"));

  // 4. The monster's name, which names its file from now on.
  kBattle.SetCaption("怪物名", BattleMonsterName.value_or(std::string()));

  // 5. The monster's picture, fetched from the URL in its file; the window waits for it.
  std::string url = ReadIniValue(MonsterFile(MonsterName()), "怪物", "图片");
  kBattle.SetPicture("怪物", FetchUrlBytes(url));

  // 6. Hit points and magic of both sides.
  RefreshBattleStats();

  // 7. The four skill names.
  for (const char* skill : kSkillButtons) {
    kBattle.SetCaption(skill, ReadIniValue(SkillFile(), "当前技能", skill));
  }

  // 8. Attack and defence of both sides, fixed for the whole battle.
  LoadCombatStats();

  // 9. The monster starts with all its hit points. Its bar was drawn before this, from
  // "读取中", and stays empty until the first blow refreshes it.
  kBattle.SetCaption("怪物当前血", ToText(MonsterTotalHp));
}

void RefreshBattleStats() {
  // 1. The role's hit points and magic, as stored.
  for (const char* key : {"总血量", "当前血量", "总魔法", "当前魔法"}) {
    kBattle.SetCaption(key, ReadIniValue(RoleFile(), "属性", key));
  }

  // 2-3. Their bars, from the labels.
  kBattle.SetBar("角色血", kBattle.Number("总血量"), kBattle.Number("当前血量"));
  kBattle.SetBar("角色魔", kBattle.Number("总魔法"), kBattle.Number("当前魔法"));

  // 4. The monster's total hit points from its file.
  kBattle.SetCaption("怪物总血", ReadIniValue(MonsterFile(MonsterName()), "怪物", "总血量"));

  // 5. The total as a number, for the set-up's last step.
  MonsterTotalHp = kBattle.Number("怪物总血");

  // 6. The monster's bar, at what its label says is left.
  kBattle.SetBar("怪物血条", kBattle.Number("怪物总血"), kBattle.Number("怪物当前血"));
}

void LoadCombatStats() {
  PlayerAttack = ToInt(ReadIniValue(RoleFile(), "属性", "攻击"));
  PlayerDefence = ToInt(ReadIniValue(RoleFile(), "属性", "防御"));
  MonsterAttack = ToInt(ReadIniValue(MonsterFile(MonsterName()), "怪物", "攻击"));
  MonsterDefence = ToInt(ReadIniValue(MonsterFile(MonsterName()), "怪物", "防御"));
}

void OnAttackClicked() {
  // 1-2. The beam, for a moment. Other presses are handled during the wait; if one of them
  // ended the battle (a win, a flight, the close button) this attack stops here, touching
  // nothing and storing nothing.
  kBattle.SetVisible("进攻", true);
  DelayPumpingEvents(kAttackWaitMs);
  if (!BattleGoesOn()) return;

  // 3-5. The burst replaces the beam.
  kBattle.SetVisible("打击", true);
  kBattle.SetVisible("进攻", false);
  DelayPumpingEvents(kHitWaitMs);
  if (!BattleGoesOn()) return;

  // 6. The burst goes.
  kBattle.SetVisible("打击", false);

  // 7. The player's blow. A defence at least as high as the attack only lets the attack
  // through; a lower one makes the blow far harder.
  const double attack = PlayerAttack;
  const double monster_defence = MonsterDefence;
  const double monster_hp = kBattle.Number("怪物当前血");
  if (PlayerAttack <= MonsterDefence) {
    kBattle.SetCaption("怪物当前血", ToText(monster_hp - attack));
  } else {
    kBattle.SetCaption("怪物当前血", ToText(monster_hp - attack - (attack + monster_defence) * 2));
  }

  // 8. The monster's blow, on every press; a strong defence heals the player.
  const double monster_attack = MonsterAttack;
  const double player_defence = PlayerDefence;
  const double player_hp = kBattle.Number("当前血量");
  kBattle.SetCaption("当前血量", ToText(player_hp - (monster_attack * 4 - player_defence * 3)));

  // 9. The player's hit points are saved after every press.
  StoreValue(RoleFile(), "属性", "当前血量", kBattle.Caption("当前血量"));

  // 10. Both sides' labels and bars, the player's from the hit points just saved.
  RefreshBattleStats();

  // 11. Victory once the monster has nothing left.
  if (kBattle.Number("怪物当前血") <= 0) {
    kBattle.SetCaption("怪物当前血", "0");
    GrantBattleReward();
    EndBattle();
  }

  // The hit points, the reward or the kill may not have been stored. Only here, with nothing of
  // the attack left to do: the box dispatches messages, and the reward must not be cut in two.
  // The hall stands behind every battle while the program goes on.
  TellOfFailedSave(HallWindow);
}

void GrantBattleReward() {
  // The monster's name and its reward are taken from the window now, before the first message
  // box: anything that pumps messages (a box, the level-up's) may end the program and take the
  // window with it, and a name read afterwards would be empty.
  const std::string monster = MonsterName();

  // 1. The reward, as the monster's file states it.
  kBattle.SetCaption("奖励经验", ReadIniValue(MonsterFile(monster), "奖励", "经验"));
  const std::string reward_text = kBattle.Caption("奖励经验");

  // 2. Kills of this monster so far.
  MonsterKillCount = ToInt(ReadIniValue(KillFile(), "击杀成就", monster));

  // 3. The experience shown in the hall plus the reward.
  const double experience = kHall.Number("当前经验");
  const double reward = ToInt(reward_text);
  StoreValue(RoleFile(), "属性", "当前经验", ToText(experience + reward));

  // 4. The congratulations, with the reward as the monster's file states it.
  ShowMessage("恭喜你你战胜了" + monster + "获得了" + reward_text + "点经验");
  // The program may have been told to end while the message was up: nothing more is stored.
  if (!BattleGoesOn()) return;

  // 5. The hall's experience panel, and a level-up when the reward reached the need.
  RefreshExperience();
  // A level-up shows a message of its own, during which the program may end as well.
  if (!BattleGoesOn()) return;

  // 6. One more kill of this monster. A name of nothing but blanks reads back as no name at
  // all, so there is no key to count it under.
  if (IsBlankIniName(monster)) return;
  StoreValue(KillFile(), "击杀成就", monster, ToText(static_cast<double>(MonsterKillCount) + 1));
}

void OnFleeClicked() {
  // 1. One chance in two.
  FleeRoll = RandomInRange(1, 2);

  // 2. Success ends the battle once the player has read the message.
  if (FleeRoll == 1) {
    ShowMessage("逃跑成功");
    EndBattle();
    return;
  }

  // 3. Failure leaves no second try in this battle.
  ShowMessage("逃跑失败，本次战斗无法再次逃跑");
  kBattle.SetDisabled("按钮EX2", true);
}

}  // namespace tw
