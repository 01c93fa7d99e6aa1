// The battle, played from saved files: start the game, press a monster's name in the hall, then
// attack or flee, and check the battle window, the message boxes and the save files.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/figures.h"
#include "game/globals.h"
#include "game/program.h"
#include "game/windows/windows.h"
#include "kit/canvas.h"
#include "kit/controls.h"
#include "runtime/gbk.h"
#include "runtime/runtime.h"
#include "runtime/testing.h"
#include "tests/common/loopback_http_server.h"
#include "tests/support/game_test.h"
#include "tests/support/harness.h"
#include "tests/support/saved_role.h"

namespace tw {
namespace {

using tw::test::HttpReply;
using tw::test::HttpRequest;
using tw::test::LoopbackHttpServer;
using tw::testing::Harness;
using tw::testing::PictureFixture;
using tw::testing::SavedRole;

constexpr const char* kMonster = "史莱姆";
constexpr const char* kVictoryTitle = "Tarnwyld";

std::string Victory(std::string_view monster, std::string_view reward) {
  return "恭喜你你战胜了" + std::string(monster) + "获得了" + std::string(reward) + "点经验";
}

struct MonsterStats {
  std::string total = "200";
  std::string attack = "10";
  std::string defence = "5";
  std::optional<std::string> reward = "25";
  std::string picture_url;

  MonsterStats& Total(std::string v) {
    total = std::move(v);
    return *this;
  }
  MonsterStats& Attack(std::string v) {
    attack = std::move(v);
    return *this;
  }
  MonsterStats& Defence(std::string v) {
    defence = std::move(v);
    return *this;
  }
  MonsterStats& Reward(std::optional<std::string> v) {
    reward = std::move(v);
    return *this;
  }
  MonsterStats& PictureUrl(std::string v) {
    picture_url = std::move(v);
    return *this;
  }
};

// One run of the game over a run directory holding a role that stands in the hall's map, a
// level table and one monster file, for one case of a GameTest. Every HTTP request, the
// avatar's included, goes to a loopback server through the proxy setting.
class Battle {
 public:
  explicit Battle(bool with_figure = true) {
    ResetGlobalsForTesting();
    testing::SendRequestsTo(server.Origin());
    SavedRole role;
    if (!with_figure) role.figure.reset();
    role.WriteTo(h);
    testing::WriteMap(h, {.monster1 = kMonster});
    AddMonster(kMonster, MonsterStats{});
  }

  void Set(std::string_view file, std::string_view section, std::string_view key,
           std::string_view value) {
    ASSERT_TRUE(WriteIniValue(h.PathOf(file), section, key, value));
  }
  std::string Stored(std::string_view file, std::string_view section, std::string_view key) {
    return ReadIniValue(h.PathOf(file), section, key);
  }

  void AddMonster(const std::string& name, const MonsterStats& m) {
    const std::string file = "/monster/" + name + ".tnw";
    std::filesystem::remove(h.PathOf(file));
    Set(file, "怪物", "图片", m.picture_url);
    Set(file, "怪物", "总血量", m.total);
    Set(file, "怪物", "攻击", m.attack);
    Set(file, "怪物", "防御", m.defence);
    if (m.reward) Set(file, "奖励", "经验", *m.reward);
  }
  void SetMonster(const MonsterStats& m) { AddMonster(kMonster, m); }

  // The hall lists `monster` first on its map.
  void ListMonster(std::string_view monster) { Set("/map/新手村.tnw", "地图", "怪物1", monster); }

  // The player's way into a battle: the start button, then the first monster's name.
  void EnterGame() {
    h.Then([this] { h.Press(StartWindow, "按钮EX1"); });
  }
  void OpenBattle() {
    h.Then([this] { h.MouseDownOn(HallWindow, "怪物1"); });
  }
  void Then(std::function<void()> step) { h.Then(std::move(step)); }
  void Run() { EXPECT_EQ(h.Run(ProgramMain), 0); }

  std::string Caption(std::string_view unit) { return h.Caption(BattleWindow, unit); }
  int Number(std::string_view unit, Property property) {
    return h.Number(BattleWindow, unit, property);
  }
  bool Flag(std::string_view unit, Property property) {
    return h.Flag(BattleWindow, unit, property);
  }
  void Press(std::string_view unit) { h.Press(BattleWindow, unit); }

  Harness h;
  LoopbackHttpServer server;
};

using BattleSetupTest = testing::GameTest;
using AttackTest = testing::GameTest;
using FlightTest = testing::GameTest;

// ---- Set-up -------------------------------------------------------------------------------------

TEST_F(BattleSetupTest, FigurePictureOnlyForAnExactName) {
  struct Case {
    std::optional<std::string> stored;  // nullopt: no figure was ever chosen
    int figure;                         // -1: no picture
  };
  const std::vector<Case> cases = {
      {"超级赛亚人", 0},  {"银河奥特曼", 1}, {"铠甲-帝皇侠", 2},
      {"铠甲帝皇侠", -1}, {"", -1},          {std::nullopt, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.value_or("(missing)"));
    Battle b(/*with_figure=*/false);
    if (c.stored) b.Set("/js.tnw", "形象", "当前形象", *c.stored);
    b.EnterGame();
    b.OpenBattle();
    b.Then([&] {
      Bytes picture = AsBytes(ReadProperty(BattleWindow, "角色", Property::Picture));
      Bytes expected = c.figure < 0 ? Bytes{} : FigurePicture(static_cast<std::size_t>(c.figure));
      EXPECT_EQ(picture, expected);
      EXPECT_EQ(CurrentFigureName.value_or("?"), c.stored.value_or(""));
    });
    b.Run();
  }
}

TEST_F(BattleSetupTest, FillsTheWindowFromTheSavedFiles) {
  Battle b;
  // Fractions are shown as stored and dropped where a number is needed.
  b.Set("/js.tnw", "属性", "总血量", "132.3");
  b.SetMonster(MonsterStats().Total("300.5"));
  b.EnterGame();
  b.OpenBattle();
  b.Then([&] {
    EXPECT_FALSE(IsWindowTakingInput(HallWindow));
    EXPECT_EQ(b.Caption("昵称"), "勇者");
    EXPECT_EQ(b.Caption("怪物名"), kMonster);
    EXPECT_EQ(b.Caption("总血量"), "132.3");
    EXPECT_EQ(b.Caption("当前血量"), "100");
    EXPECT_EQ(b.Number("角色血", Property::Maximum), 132);
    EXPECT_EQ(b.Number("角色血", Property::Position), 100);
    EXPECT_EQ(b.Caption("总魔法"), "50");
    EXPECT_EQ(b.Caption("当前魔法"), "40");
    EXPECT_EQ(b.Number("角色魔", Property::Maximum), 50);
    EXPECT_EQ(b.Number("角色魔", Property::Position), 40);
    EXPECT_EQ(b.Caption("怪物总血"), "300.5");
    EXPECT_EQ(b.Caption("怪物当前血"), "300");
    EXPECT_EQ(MonsterTotalHp, 300);
    // The monster's bar was set before its label was filled, so it stands empty.
    EXPECT_EQ(b.Number("怪物血条", Property::Maximum), 300);
    EXPECT_EQ(b.Number("怪物血条", Property::Position), 0);
    EXPECT_EQ(b.Caption("技能1"), "火球术");
    EXPECT_EQ(b.Caption("技能4"), "治疗");
    EXPECT_EQ(PlayerAttack, 15);
    EXPECT_EQ(PlayerDefence, 15);
    EXPECT_EQ(MonsterAttack, 10);
    EXPECT_EQ(MonsterDefence, 5);
    EXPECT_FALSE(b.Flag("进攻", Property::Visible));
    EXPECT_FALSE(b.Flag("打击", Property::Visible));
    EXPECT_TRUE(b.Flag("按钮EX3", Property::Disabled));
    EXPECT_TRUE(b.Flag("对战信息", Property::Disabled));
    EXPECT_FALSE(b.Flag("奖励经验", Property::Visible));
    EXPECT_EQ(b.Caption("奖励经验"), "");
  });
  b.Then([&] {
    // The first blow fills the monster's bar: 300 - 15 - (15 + 5) * 2.
    b.Press("攻击");
  });
  b.Then([&] {
    EXPECT_EQ(b.Caption("怪物当前血"), "245");
    EXPECT_EQ(b.Number("怪物血条", Property::Position), 245);
  });
  b.Run();
}

TEST_F(BattleSetupTest, MonsterPictureComesFromTheUrlInItsFile) {
  Battle b;
  const std::string png = PictureFixture("palette.png");
  ASSERT_FALSE(png.empty());
  b.server.Handle([png](const HttpRequest& request) {
    if (request.target.ends_with("/monsters/slime.png")) return HttpReply::Ok(png, "image/png");
    return HttpReply::WithStatus(404, "Not Found", "");
  });
  b.SetMonster(MonsterStats().PictureUrl(b.server.Url("/monsters/slime.png")));
  b.EnterGame();
  b.OpenBattle();
  b.Then([&] {
    EXPECT_EQ(AsBytes(ReadProperty(BattleWindow, "怪物", Property::Picture)),
              Bytes(png.begin(), png.end()));
    const Control* monster = FindForm(BattleWindow)->Find("怪物");
    ASSERT_NE(monster, nullptr);
    ASSERT_TRUE(monster->shown_picture);
    EXPECT_FALSE(monster->shown_picture->Empty());
    b.h.CloseByTitleBar(BattleWindow);
  });
  // Every battle asks for the picture again.
  b.OpenBattle();
  b.Then([&] {
    int asked = 0;
    for (const HttpRequest& r : b.server.Requests()) {
      if (r.target.ends_with("/monsters/slime.png")) ++asked;
    }
    EXPECT_EQ(asked, 2);
  });
  b.Run();
}

TEST_F(BattleSetupTest, ScreenshotsDuringTheAttack) {
  Battle b;
  b.h.auto_close_messages = false;
  b.EnterGame();
  b.OpenBattle();
  // A failing flight inside each wait opens a box while the animation is on screen.
  b.Then([&] {
    b.Press("攻击");
    b.h.PressAfter(300, BattleWindow, "按钮EX2");
  });
  b.Then([&] {
    EXPECT_TRUE(b.Flag("进攻", Property::Visible));
    EXPECT_FALSE(b.Flag("打击", Property::Visible));
    std::cout << "screenshot: " << b.h.Screenshot(BattleWindow, "battle_attack_beam.png") << "\n";
    b.h.CloseMessageBox();
  });
  b.Then([&] { b.h.CloseByTitleBar(BattleWindow); });
  b.OpenBattle();
  b.Then([&] {
    b.Press("攻击");
    b.h.PressAfter(900, BattleWindow, "按钮EX2");
  });
  b.Then([&] {
    EXPECT_FALSE(b.Flag("进攻", Property::Visible));
    EXPECT_TRUE(b.Flag("打击", Property::Visible));
    std::cout << "screenshot: " << b.h.Screenshot(BattleWindow, "battle_attack_hit.png") << "\n";
    b.h.CloseMessageBox();
  });
  b.Then([&] {
    EXPECT_FALSE(b.Flag("打击", Property::Visible));
    std::cout << "screenshot: " << b.h.Screenshot(BattleWindow, "battle_after.png") << "\n";
  });
  b.Run();
  EXPECT_EQ(b.h.MessageTexts(), (std::vector<std::string>{"逃跑失败，本次战斗无法再次逃跑",
                                                          "逃跑失败，本次战斗无法再次逃跑"}));
}

// ---- Attack -------------------------------------------------------------------------------------

TEST_F(AttackTest, DamageRules) {
  struct Case {
    std::string monster_attack, monster_defence;
    std::string monster_after, player_after;
  };
  // Player attack 15, defence 15, 100 hit points; the monster has 200.
  const std::vector<Case> cases = {
      {"10", "15", "185", "105"},  // equal defence: only the attack; 40 - 45 heals
      {"12", "14", "127", "97"},   // 200 - 15 - (15 + 14) * 2; 48 - 45
      {"20", "0", "155", "65"},    // 200 - 15 - 30; 80 - 45
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.monster_attack + "/" + c.monster_defence);
    Battle b;
    b.SetMonster(MonsterStats().Attack(c.monster_attack).Defence(c.monster_defence));
    b.EnterGame();
    b.OpenBattle();
    b.Then([&] { b.Press("攻击"); });
    b.Then([&] {
      EXPECT_EQ(b.Caption("怪物当前血"), c.monster_after);
      EXPECT_EQ(b.Number("怪物血条", Property::Position), std::stoi(c.monster_after));
      EXPECT_EQ(b.Caption("当前血量"), c.player_after);
      EXPECT_EQ(b.Number("角色血", Property::Position), std::stoi(c.player_after));
      EXPECT_EQ(b.Stored("/js.tnw", "属性", "当前血量"), c.player_after);
      EXPECT_FALSE(b.Flag("进攻", Property::Visible));
      EXPECT_FALSE(b.Flag("打击", Property::Visible));
      EXPECT_TRUE(IsWindowLoaded(BattleWindow));
    });
    b.Run();
    EXPECT_TRUE(b.h.MessageTexts().empty());
  }
}

TEST_F(AttackTest, MonsterAtZeroIsBeatenAtOneIsNot) {
  struct Case {
    std::string total;
    bool beaten;
  };
  // Defence 15 against attack 15: each blow takes exactly 15.
  for (const Case& c : {Case{"15", true}, Case{"16", false}}) {
    SCOPED_TRACE(c.total);
    Battle b;
    b.h.auto_close_messages = false;
    b.SetMonster(MonsterStats().Total(c.total).Attack("20").Defence("15"));
    b.EnterGame();
    b.OpenBattle();
    b.Then([&] { b.Press("攻击"); });
    b.Then([&] {
      // The beating press still hurt the player (100 - (80 - 45)) and stored it.
      EXPECT_EQ(b.Caption("当前血量"), "65");
      EXPECT_EQ(b.Stored("/js.tnw", "属性", "当前血量"), "65");
      EXPECT_EQ(b.Caption("怪物当前血"), c.beaten ? "0" : "1");
      EXPECT_EQ(IsMessageBoxOpen(), c.beaten);
      if (c.beaten) b.h.CloseMessageBox();
    });
    b.Then([&] { EXPECT_EQ(IsWindowLoaded(BattleWindow), !c.beaten); });
    b.Run();
    EXPECT_EQ(b.h.FileExists("/cj.tnw"), c.beaten);
  }
}

TEST_F(AttackTest, MonsterWithoutAFile) {
  Battle b;
  b.ListMonster("幽灵");
  b.EnterGame();
  b.OpenBattle();
  b.Then([&] {
    EXPECT_EQ(b.Caption("怪物总血"), "");
    EXPECT_EQ(b.Caption("怪物当前血"), "0");
    EXPECT_EQ(b.Number("怪物血条", Property::Maximum), 0);
    b.Press("攻击");
  });
  b.Then([&] {
    EXPECT_FALSE(IsWindowLoaded(BattleWindow));
    // 0 - 15 - (15 + 0) * 2 beats it; its attack of 0 against defence 15 heals by 45.
    EXPECT_EQ(b.Stored("/js.tnw", "属性", "当前血量"), "145");
    EXPECT_EQ(b.Stored("/js.tnw", "属性", "当前经验"), "0");
    EXPECT_EQ(b.Stored("/cj.tnw", "击杀成就", "幽灵"), "1");
  });
  b.Run();
  ASSERT_EQ(MessageLog().size(), 1u);
  EXPECT_EQ(MessageLog()[0].text, Victory("幽灵", ""));
}

TEST_F(AttackTest, RewardIsAddedToTheHallsExperience) {
  struct Case {
    std::optional<std::string> reward;
    std::string shown, stored;
  };
  // The hall shows 40 experience; the level needs 100.
  const std::vector<Case> cases = {
      {"25", "25", "65"},
      {"12.5", "12.5", "52"},
      {std::nullopt, "", "40"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reward.value_or("(missing)"));
    Battle b;
    b.Set("/js.tnw", "属性", "当前经验", "40");
    b.SetMonster(MonsterStats().Total("10").Reward(c.reward));
    b.EnterGame();
    b.OpenBattle();
    b.Then([&] { b.Press("攻击"); });
    b.Then([&] {
      EXPECT_FALSE(IsWindowLoaded(BattleWindow));
      EXPECT_EQ(b.Stored("/js.tnw", "属性", "当前经验"), c.stored);
      EXPECT_EQ(b.h.Caption(HallWindow, "当前经验"), c.stored);
    });
    b.Run();
    ASSERT_EQ(MessageLog().size(), 1u);
    EXPECT_EQ(MessageLog()[0].text, Victory(kMonster, c.shown));
    EXPECT_EQ(MessageLog()[0].title, kVictoryTitle);
    // The message comes while the battle window is still open.
    EXPECT_EQ(MessageLog()[0].windows_loaded, (std::vector<std::string>{HallWindow, BattleWindow}));
  }
}

TEST_F(AttackTest, KillsAreCountedPerMonster) {
  Battle b;
  b.Set("/cj.tnw", "击杀成就", "野狼", "3");
  b.SetMonster(MonsterStats().Total("10"));
  b.EnterGame();
  b.OpenBattle();
  b.Then([&] { b.Press("攻击"); });
  b.Then([&] { EXPECT_EQ(b.Stored("/cj.tnw", "击杀成就", kMonster), "1"); });
  b.OpenBattle();
  b.Then([&] { b.Press("攻击"); });
  b.Run();
  EXPECT_EQ(b.h.FileBytes("/cj.tnw"), Utf8ToGbk("[击杀成就]\r\n野狼=3\r\n史莱姆=2\r\n"));
  EXPECT_EQ(MonsterKillCount, 1);
}

TEST_F(AttackTest, ProgramEndingDuringTheVictoryMessageStoresNothingMore) {
  // The display goes away (every window closed) while the victory message is up: the reward's
  // remaining steps must not take names from the gone window for the save files.
  Battle b;
  b.h.auto_close_messages = false;
  b.SetMonster(MonsterStats().Total("10"));
  b.EnterGame();
  b.OpenBattle();
  b.Then([&] { b.Press("攻击"); });
  b.Then([&] { EXPECT_TRUE(IsMessageBoxOpen()); });  // then the script ends: the program quits
  b.Run();
  EXPECT_TRUE(LoadedWindows().empty());
  EXPECT_FALSE(b.h.FileExists("/cj.tnw"));
}

TEST_F(AttackTest, ProgramEndingAtAnyPauseOfAWinningAttackStoresNothingAfterTheWindowWent) {
  // One blow wins and the reward reaches the level's need, so the attack pauses four times: its
  // two waits, the victory message and the level-up message. The program is told to end (the
  // session ends, SIGTERM) or the window manager closes the battle window at each pause.
  enum class Pause { FirstWait, SecondWait, VictoryMessage, LevelUpMessage };
  enum class End { Quit, CloseBattle };
  struct Case {
    const char* name;
    Pause pause;
    End end;
    const char* hp;  // what js.tnw holds afterwards
    const char* experience;
    const char* level;
  };
  // A quit that comes during a wait is served once the wait is over: the attack finishes with
  // the window still there, and the program ends in the victory message.
  const Case cases[] = {
      {"quit in the first wait", Pause::FirstWait, End::Quit, "105", "105", "1"},
      {"quit in the second wait", Pause::SecondWait, End::Quit, "105", "105", "1"},
      {"quit in the victory message", Pause::VictoryMessage, End::Quit, "105", "105", "1"},
      {"quit in the level-up message", Pause::LevelUpMessage, End::Quit, "105", "0", "2"},
      {"battle closed in the first wait", Pause::FirstWait, End::CloseBattle, "100", "80", "1"},
      {"battle closed in the second wait", Pause::SecondWait, End::CloseBattle, "100", "80", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Battle b;
    b.Set("/js.tnw", "属性", "当前经验", "80");
    b.SetMonster(MonsterStats().Total("10").Reward("25"));
    b.EnterGame();
    b.OpenBattle();
    b.Then([&] {
      b.h.auto_close_messages = false;
      b.Press("攻击");
      if (c.pause != Pause::FirstWait && c.pause != Pause::SecondWait) return;
      InputEvent end;
      end.type = c.end == End::Quit ? InputEvent::Type::Quit : InputEvent::Type::CloseRequest;
      end.window = WindowHandle(BattleWindow);
      b.h.Backend().Post(end, b.h.Now() + (c.pause == Pause::FirstWait ? 300 : 900));
      b.h.auto_close_messages = true;
    });
    if (c.pause == Pause::LevelUpMessage) {
      b.Then([&] {
        EXPECT_EQ(MessageLog().back().text, Victory(kMonster, "25"));
        b.h.CloseMessageBox();
      });
    }
    if (c.pause == Pause::VictoryMessage || c.pause == Pause::LevelUpMessage) {
      // The script ends here, with the message open: the program is told to end.
      b.Then([&] { EXPECT_TRUE(IsMessageBoxOpen()); });
    }
    b.Run();
    EXPECT_TRUE(LoadedWindows().empty());
    EXPECT_EQ(b.Stored("/js.tnw", "属性", "当前血量"), c.hp);
    EXPECT_EQ(b.Stored("/js.tnw", "属性", "当前经验"), c.experience);
    EXPECT_EQ(b.Stored("/js.tnw", "个人信息", "等级"), c.level);
    // The kill is counted only by a reward that ran to its end, and never under an empty name.
    EXPECT_FALSE(b.h.FileExists("/cj.tnw")) << b.h.FileBytes("/cj.tnw");
  }
}

TEST_F(AttackTest, MonsterWithoutANameIsNotCounted) {
  // An empty name on the map opens a battle against a monster without a file; its kill has no
  // key to go under.
  Battle b;
  b.ListMonster("");
  b.EnterGame();
  b.OpenBattle();
  b.Then([&] { b.Press("攻击"); });
  b.Then([&] { EXPECT_FALSE(IsWindowLoaded(BattleWindow)); });
  b.Run();
  EXPECT_EQ(b.h.MessageTexts(), std::vector<std::string>{Victory("", "")});
  EXPECT_EQ(b.Stored("/js.tnw", "属性", "当前血量"), "145");
  EXPECT_FALSE(b.h.FileExists("/cj.tnw")) << b.h.FileBytes("/cj.tnw");
}

TEST_F(AttackTest, RewardThatReachesTheLevelsNeed) {
  Battle b;
  b.Set("/js.tnw", "属性", "当前经验", "80");
  b.SetMonster(MonsterStats().Total("10").Reward("25"));
  b.EnterGame();
  b.OpenBattle();
  b.Then([&] { b.Press("攻击"); });
  b.Then([&] {
    EXPECT_FALSE(IsWindowLoaded(BattleWindow));
    EXPECT_EQ(b.Stored("/js.tnw", "个人信息", "等级"), "2");
    EXPECT_EQ(b.h.Caption(HallWindow, "等级"), "2");
  });
  b.Run();
  const auto& log = MessageLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].text, Victory(kMonster, "25"));
  EXPECT_EQ(log[1].text, "恭喜你升至2级冒险之路永无止境，继续努力吧");
  // Both come before the battle window closes.
  for (const MessageRecord& m : log) {
    EXPECT_EQ(m.windows_loaded, (std::vector<std::string>{HallWindow, BattleWindow}));
  }
  EXPECT_EQ(b.Stored("/cj.tnw", "击杀成就", kMonster), "1");
}

TEST_F(AttackTest, APressDuringTheWaitMakesASecondExchange) {
  Battle b;
  b.EnterGame();
  b.OpenBattle();
  b.Then([&] {
    b.Press("攻击");
    b.h.PressAfter(300, BattleWindow, "攻击");
  });
  b.Then([&] {
    // Two full exchanges: 200 - 55 - 55, 100 + 5 + 5.
    EXPECT_EQ(b.Caption("怪物当前血"), "90");
    EXPECT_EQ(b.Caption("当前血量"), "110");
    EXPECT_EQ(b.Stored("/js.tnw", "属性", "当前血量"), "110");
    EXPECT_FALSE(b.Flag("进攻", Property::Visible));
    EXPECT_FALSE(b.Flag("打击", Property::Visible));
  });
  b.Run();
}

TEST_F(AttackTest, ABattleWonInsideTheWaitRewardsOnce) {
  // The nested press wins while the first attack waits for its first or its second picture;
  // the waiting attack then neither strikes again nor stores anything.
  for (int delay : {300, 700}) {
    SCOPED_TRACE(delay);
    Battle b;
    b.SetMonster(MonsterStats().Total("55"));
    b.EnterGame();
    b.OpenBattle();
    b.Then([&] {
      b.Press("攻击");
      b.h.PressAfter(static_cast<std::uint64_t>(delay), BattleWindow, "攻击");
    });
    b.Then([&] {
      EXPECT_FALSE(IsWindowLoaded(BattleWindow));
      EXPECT_EQ(b.Stored("/js.tnw", "属性", "当前血量"), "105");
      EXPECT_EQ(b.Stored("/js.tnw", "属性", "当前经验"), "25");
      EXPECT_EQ(b.Stored("/cj.tnw", "击杀成就", kMonster), "1");
    });
    b.Run();
    EXPECT_EQ(b.h.MessageTexts(), std::vector<std::string>{Victory(kMonster, "25")});
  }
}

// A monster that every blow takes 15 from (defence 15) and that heals the player by 5 (attack
// 10 against defence 15), so each whole exchange shows in both labels.
MonsterStats Sturdy(std::string total) {
  return MonsterStats().Total(std::move(total)).Attack("10").Defence("15");
}

// Presses of 攻击 at the given rate, the first now: returns the virtual time of the last one.
std::uint64_t PressAttackRepeatedly(Battle& b, int presses, int per_second) {
  const std::uint64_t start = b.h.Now();
  std::uint64_t at = start;
  for (int i = 0; i < presses; ++i) {
    at = start + static_cast<std::uint64_t>(i) * 1000 / static_cast<std::uint64_t>(per_second);
    b.h.PressAfter(at - start, BattleWindow, "攻击");
  }
  return at;
}

TEST_F(AttackTest, PressesBeyondTheNestingBoundAreDropped) {
  // Twenty presses 10 ms apart all come inside the first attacks' waits: only as many nest as
  // the bound allows, the rest are lost, not kept for later.
  Battle b;
  b.SetMonster(Sturdy("1000"));
  b.EnterGame();
  b.OpenBattle();
  b.Then([&] { PressAttackRepeatedly(b, 20, 100); });
  b.Then([&] {
    EXPECT_EQ(b.Caption("怪物当前血"), ToText(1000 - 15 * kMaxNestedWaits));
    EXPECT_EQ(b.Caption("当前血量"), ToText(100 + 5 * kMaxNestedWaits));
    // Once the waits are over the battle takes a press again.
    b.Press("攻击");
  });
  b.Then([&] {
    EXPECT_EQ(b.Caption("怪物当前血"), ToText(1000 - 15 * (kMaxNestedWaits + 1)));
    EXPECT_EQ(b.Stored("/js.tnw", "属性", "当前血量"), ToText(100 + 5 * (kMaxNestedWaits + 1)));
  });
  b.Run();
}

TEST_F(AttackTest, EndlessFastPressesNeitherCrashNorKeepTheBattleBusy) {
  // A player clicking for half a minute, and a tool clicking far faster than any hand: the
  // nesting stays shallow, and soon after the last press the battle waits for the next one.
  struct Case {
    int presses;
    int per_second;
  };
  for (const Case& c : {Case{1500, 50}, Case{30000, 290}}) {
    SCOPED_TRACE(std::to_string(c.presses) + " presses at " + std::to_string(c.per_second));
    Battle b;
    b.SetMonster(Sturdy("100000000"));
    b.EnterGame();
    b.OpenBattle();
    std::uint64_t last_press = 0;
    b.Then([&] { last_press = PressAttackRepeatedly(b, c.presses, c.per_second); });
    int exchanges = 0;
    b.Then([&] {
      // Script steps run only when no attack is under way.
      EXPECT_LE(b.h.Now() - last_press, 30000u);
      exchanges = (100000000 - b.Number("怪物当前血", Property::Caption)) / 15;
      EXPECT_GT(exchanges, 0);
      EXPECT_EQ(b.Caption("当前血量"), ToText(100 + 5 * exchanges));
      EXPECT_EQ(b.Stored("/js.tnw", "属性", "当前血量"), ToText(100 + 5 * exchanges));
      b.Press("攻击");
    });
    b.Then([&] { EXPECT_EQ(b.Caption("当前血量"), ToText(100 + 5 * (exchanges + 1))); });
    b.Run();
  }
}

TEST_F(AttackTest, AtTheNestingBoundTheBattleStillClosesAndWins) {
  struct Case {
    const char* name;
    std::string monster_total;
    bool close;  // close from the title bar while the waits are nested to the bound
  };
  // A monster of 15 falls to the innermost attack, whose victory message comes while the others
  // still wait.
  const Case cases[] = {{"closed", "1000", true}, {"won", "15", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Battle b;
    b.SetMonster(Sturdy(c.monster_total));
    b.EnterGame();
    b.OpenBattle();
    b.Then([&] {
      PressAttackRepeatedly(b, 20, 100);
      if (c.close) b.h.CloseByTitleBar(BattleWindow, 300);
    });
    b.Then([&] {
      EXPECT_FALSE(IsWindowLoaded(BattleWindow));
      EXPECT_TRUE(IsWindowTakingInput(HallWindow));
    });
    b.Run();
    if (c.close) {
      EXPECT_TRUE(b.h.MessageTexts().empty());
      EXPECT_EQ(b.Stored("/js.tnw", "属性", "当前血量"), "100");
    } else {
      EXPECT_EQ(b.h.MessageTexts(), std::vector<std::string>{Victory(kMonster, "25")});
      EXPECT_EQ(b.Stored("/cj.tnw", "击杀成就", kMonster), "1");
      EXPECT_EQ(b.Stored("/js.tnw", "属性", "当前血量"), "105");
    }
  }
}

TEST_F(AttackTest, CloseButtonEndsTheBattleWithoutReward) {
  Battle b;
  b.EnterGame();
  b.OpenBattle();
  b.Then([&] { b.Press("攻击"); });
  b.Then([&] {
    EXPECT_EQ(b.Stored("/js.tnw", "属性", "当前血量"), "105");
    b.h.CloseByTitleBar(BattleWindow);
  });
  b.Then([&] {
    EXPECT_FALSE(IsWindowLoaded(BattleWindow));
    EXPECT_TRUE(IsWindowTakingInput(HallWindow));
  });
  // Closed in the middle of an attack: the attack stops and stores nothing.
  b.OpenBattle();
  b.Then([&] {
    b.Press("攻击");
    b.h.CloseByTitleBar(BattleWindow);
  });
  b.Then([&] { EXPECT_FALSE(IsWindowLoaded(BattleWindow)); });
  b.Run();
  EXPECT_TRUE(b.h.MessageTexts().empty());
  EXPECT_EQ(b.Stored("/js.tnw", "属性", "当前血量"), "105");
  EXPECT_EQ(b.Stored("/js.tnw", "属性", "当前经验"), "0");
  EXPECT_FALSE(b.h.FileExists("/cj.tnw"));
}

// ---- Flight -------------------------------------------------------------------------------------

constexpr const char* kFled = "逃跑成功";
constexpr const char* kNotFled = "逃跑失败，本次战斗无法再次逃跑";

TEST_F(FlightTest, AttemptsOfAFreshRunFollowTheGenerator) {
  Battle b;
  const std::string role_before = b.h.FileBytes("/js.tnw");
  const std::vector<bool> expected = {false, false, true, true, false, true};
  b.EnterGame();
  for (bool success : expected) {
    b.OpenBattle();
    b.Then([&] { b.Press("按钮EX2"); });
    b.Then([&, success] {
      EXPECT_EQ(IsWindowLoaded(BattleWindow), !success);
      if (!success) {
        EXPECT_TRUE(b.Flag("按钮EX2", Property::Disabled));
        b.h.CloseByTitleBar(BattleWindow);
      }
    });
  }
  b.Run();
  std::vector<std::string> texts;
  for (bool success : expected) texts.push_back(success ? kFled : kNotFled);
  EXPECT_EQ(b.h.MessageTexts(), texts);
  for (const MessageRecord& m : MessageLog()) EXPECT_EQ(m.title, "Tarnwyld");
  // A flight stores nothing.
  EXPECT_EQ(b.h.FileBytes("/js.tnw"), role_before);
  EXPECT_FALSE(b.h.FileExists("/cj.tnw"));
}

TEST_F(FlightTest, AfterAFailureTheButtonIsDeadAndTheBattleGoesOn) {
  Battle b;
  b.EnterGame();
  b.OpenBattle();
  b.Then([&] {
    // The message comes while the button is still enabled.
    b.h.auto_close_messages = false;
    b.Press("按钮EX2");
  });
  b.Then([&] {
    ASSERT_TRUE(IsMessageBoxOpen());
    EXPECT_FALSE(b.Flag("按钮EX2", Property::Disabled));
    b.h.CloseMessageBox();
  });
  b.Then([&] {
    EXPECT_TRUE(b.Flag("按钮EX2", Property::Disabled));
    b.h.auto_close_messages = true;
    b.Press("按钮EX2");
  });
  b.Then([&] {
    EXPECT_EQ(MessageLog().size(), 1u);
    b.Press("攻击");
  });
  b.Then([&] { EXPECT_EQ(b.Caption("怪物当前血"), "145"); });
  b.Run();
  EXPECT_EQ(b.h.MessageTexts(), std::vector<std::string>{kNotFled});
}

TEST_F(FlightTest, FlightKeepsTheDamageOfEarlierPresses) {
  Battle b;
  b.SetMonster(MonsterStats().Attack("20"));
  // The third attempt of a run is the first to succeed.
  RandomInRange(1, 2);
  RandomInRange(1, 2);
  b.EnterGame();
  b.OpenBattle();
  b.Then([&] { b.Press("攻击"); });
  b.Then([&] { b.Press("攻击"); });
  b.Then([&] { b.Press("按钮EX2"); });
  b.Then([&] { EXPECT_FALSE(IsWindowLoaded(BattleWindow)); });
  b.Run();
  // 100 - 35 - 35.
  EXPECT_EQ(b.Stored("/js.tnw", "属性", "当前血量"), "30");
  EXPECT_EQ(b.Stored("/js.tnw", "属性", "当前经验"), "0");
  EXPECT_FALSE(b.h.FileExists("/cj.tnw"));
  EXPECT_EQ(b.h.MessageTexts(), std::vector<std::string>{kFled});
}

TEST_F(FlightTest, FlightInsideTheWaitEndsTheWaitingAttack) {
  // In each wait of the attack, a flight that succeeds leaves the attack nothing to do.
  for (int delay : {300, 900}) {
    SCOPED_TRACE(delay);
    Battle b;
    RandomInRange(1, 2);
    RandomInRange(1, 2);
    b.EnterGame();
    b.OpenBattle();
    b.Then([&] {
      b.Press("攻击");
      b.h.PressAfter(static_cast<std::uint64_t>(delay), BattleWindow, "按钮EX2");
    });
    b.Then([&] { EXPECT_FALSE(IsWindowLoaded(BattleWindow)); });
    b.Run();
    EXPECT_EQ(b.Stored("/js.tnw", "属性", "当前血量"), "100");
    EXPECT_FALSE(b.h.FileExists("/cj.tnw"));
    EXPECT_EQ(b.h.MessageTexts(), std::vector<std::string>{kFled});
  }
}

}  // namespace
}  // namespace tw
