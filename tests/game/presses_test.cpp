// Every unit of every window, pressed the way a player presses it. The units that act do what the
// player expects, the names on the map as the mouse button goes down and buttons as it comes up;
// every other unit the player can reach does nothing to be seen: no window opens or goes, no
// message shows, no save file changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "game/globals.h"
#include "game/program.h"
#include "game/windows/windows.h"
#include "kit/controls.h"
#include "runtime/runtime.h"
#include "runtime/testing.h"
#include "tests/support/game_test.h"
#include "tests/support/harness.h"
#include "tests/support/saved_role.h"

namespace tw {
namespace {

using testing::Harness;
using testing::SavedRole;

// What the player can tell of the game at a moment: the windows, the messages so far and every
// file of the run folder.
struct Seen {
  std::vector<std::string> windows;
  std::vector<std::string> messages;
  std::map<std::string, std::string> files;
  bool operator==(const Seen&) const = default;
};

Seen Look(const Harness& h) {
  Seen seen{LoadedWindows(), h.MessageTexts(), {}};
  for (const auto& entry : std::filesystem::recursive_directory_iterator(h.RunDir())) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().string().substr(h.RunDir().size());
    seen.files[name] = h.FileBytes(name);
  }
  return seen;
}

// A point where a press lands on the unit itself, its centre where that is free; false when the
// unit is hidden or other units cover all of it.
bool PointOn(WindowId window, std::string_view unit, int& x, int& y) {
  const Form* form = FindForm(window);
  const Control* c = form ? form->Find(unit) : nullptr;
  if (!c) {
    ADD_FAILURE() << "no unit " << unit << " in " << window;
    return false;
  }
  const int index = static_cast<int>(c - form->Controls().data());
  auto lands = [&](int px, int py) {
    return py >= kTitleBarHeight && form->HitTest(px, py) == index;
  };
  x = c->rect.x + c->rect.w / 2;
  y = c->rect.y + c->rect.h / 2;
  if (lands(x, y)) return true;
  for (y = c->rect.y; y < c->rect.y + c->rect.h; ++y) {
    for (x = c->rect.x; x < c->rect.x + c->rect.w; ++x) {
      if (lands(x, y)) return true;
    }
  }
  return false;
}

// A window and the way a player reaches it.
struct Scene {
  WindowId window;
  bool role_created;
  std::vector<std::function<void(Harness&)>> way;
};

const Scene kScenes[] = {
    {StartWindow, false, {}},
    {CreateRoleWindow, false, {[](Harness& h) { h.Press(StartWindow, "按钮EX1"); }}},
    {HallWindow, true, {[](Harness& h) { h.Press(StartWindow, "按钮EX1"); }}},
    {FigureWindow,
     true,
     {[](Harness& h) { h.Press(StartWindow, "按钮EX1"); },
      [](Harness& h) { h.Press(HallWindow, "按钮EX4"); }}},
    {BattleWindow,
     true,
     {[](Harness& h) { h.Press(StartWindow, "按钮EX1"); },
      [](Harness& h) { h.MouseDownOn(HallWindow, "怪物1"); }}},
};

// A unit that acts, and what the player sees once it has.
struct Act {
  const char* name;
  WindowId window;
  const char* unit;
  bool as_the_button_goes_down;
  std::function<void(Harness&)> seen;
};

const Act kActs[] = {
    {"StartButton", StartWindow, "按钮EX1", false,
     [](Harness&) {
       EXPECT_TRUE(IsWindowShown(CreateRoleWindow));
       EXPECT_FALSE(IsWindowLoaded(StartWindow));
     }},
    {"CreateRoleButton", CreateRoleWindow, "按钮EX1", false,
     [](Harness& h) {
       EXPECT_TRUE(IsWindowShown(FigureWindow));
       EXPECT_TRUE(h.FileExists("/csh.tnw"));
     }},
    {"FigureConfirm", FigureWindow, "按钮EX1", false,
     [](Harness& h) {
       EXPECT_FALSE(IsWindowLoaded(FigureWindow));
       EXPECT_EQ(ReadIniValue(h.PathOf("/hb.tnw"), "货币", "金钻"), "-5");
     }},
    {"HallFigureButton", HallWindow, "按钮EX4", false,
     [](Harness&) { EXPECT_TRUE(IsWindowShown(FigureWindow)); }},
    {"NpcName", HallWindow, "NPC", true,
     [](Harness& h) {
       EXPECT_EQ(h.MessageTexts(), std::vector<std::string>{"npc任务系统正在制作"});
     }},
    {"BossName", HallWindow, "BOSS", true,
     [](Harness& h) { EXPECT_EQ(h.MessageTexts(), std::vector<std::string>{"boss系统正在制作"}); }},
    {"FirstMonsterName", HallWindow, "怪物1", true,
     [](Harness& h) {
       ASSERT_TRUE(IsWindowShown(BattleWindow));
       EXPECT_EQ(h.Caption(BattleWindow, "怪物名"), "史莱姆");
     }},
    {"SecondMonsterName", HallWindow, "怪物2", true,
     [](Harness& h) {
       ASSERT_TRUE(IsWindowShown(BattleWindow));
       EXPECT_EQ(h.Caption(BattleWindow, "怪物名"), "野狼");
     }},
    {"Attack", BattleWindow, "攻击", false,
     [](Harness& h) { EXPECT_LT(ToInt(h.Caption(BattleWindow, "怪物当前血")), 200); }},
    {"Flee", BattleWindow, "按钮EX2", false,
     [](Harness& h) {
       ASSERT_EQ(h.MessageTexts().size(), 1u);
       if (h.MessageTexts()[0] == "逃跑成功") {
         EXPECT_FALSE(IsWindowLoaded(BattleWindow));
       } else {
         EXPECT_EQ(h.MessageTexts()[0], "逃跑失败，本次战斗无法再次逃跑");
         EXPECT_TRUE(h.Flag(BattleWindow, "按钮EX2", Property::Disabled));
       }
     }},
};

// Cases are named in test names and failures by their names alone.
void PrintTo(const Act& act, std::ostream* out) {
  *out << act.name;
}
void PrintTo(const Scene& scene, std::ostream* out) {
  *out << scene.window;
}

// The hall's avatar request goes to a closed loopback port and fails at once.
class PressesTest : public testing::GameTest {
 protected:
  // Puts the save the scene needs, with the map and two monsters that outlive a blow, and posts
  // the way to its window.
  void Reach(Harness& h, const Scene& scene) {
    if (scene.role_created) SavedRole().WriteTo(h);
    testing::WriteMap(h);
    for (const char* monster : {"史莱姆", "野狼"}) {
      const std::string file = h.PathOf("/monster/" + std::string(monster) + ".tnw");
      ASSERT_TRUE(WriteIniValue(file, "怪物", "总血量", "200"));
      ASSERT_TRUE(WriteIniValue(file, "怪物", "攻击", "10"));
      ASSERT_TRUE(WriteIniValue(file, "怪物", "防御", "5"));
    }
    for (const auto& step : scene.way) h.Then([&h, &step] { step(h); });
  }
};

class UnitThatActs : public PressesTest, public ::testing::WithParamInterface<Act> {};

TEST_P(UnitThatActs, DoesSoAsThePlayerPressesIt) {
  const Act& act = GetParam();
  Harness h;
  for (const Scene& scene : kScenes) {
    if (scene.window == act.window) Reach(h, scene);
  }
  Seen before;
  int x = 0, y = 0;
  h.Then([&] {
    ASSERT_TRUE(IsWindowTakingInput(act.window));
    before = Look(h);
    ASSERT_TRUE(PointOn(act.window, act.unit, x, y));
    h.MouseDownAt(act.window, x, y);
  });
  h.Then([&] {
    if (act.as_the_button_goes_down) {
      act.seen(h);
    } else {
      EXPECT_TRUE(Look(h) == before) << "acted before the button came up";
    }
    h.MouseUpAt(act.window, x, y);
  });
  h.Then([&] { act.seen(h); });
  h.Run(ProgramMain);
}

INSTANTIATE_TEST_SUITE_P(PressesTest, UnitThatActs, ::testing::ValuesIn(kActs),
                         [](const ::testing::TestParamInfo<Act>& info) {
                           return std::string(info.param.name);
                         });

class OtherUnits : public PressesTest, public ::testing::WithParamInterface<Scene> {};

TEST_P(OtherUnits, DoNothing) {
  const Scene& scene = GetParam();
  Harness h;
  Reach(h, scene);
  Seen before;
  int pressed = 0;
  h.Then([&] {
    ASSERT_TRUE(IsWindowTakingInput(scene.window));
    before = Look(h);
    for (const Control& c : FindForm(scene.window)->Controls()) {
      bool acts = false;
      for (const Act& act : kActs) acts |= act.window == scene.window && c.name == act.unit;
      int x, y;
      if (acts || !PointOn(scene.window, c.name, x, y)) continue;
      h.ClickAt(scene.window, x, y);
      ++pressed;
    }
  });
  h.Then([&] {
    EXPECT_GT(pressed, 0);
    EXPECT_TRUE(Look(h) == before);
    EXPECT_TRUE(IsWindowTakingInput(scene.window));
  });
  h.Run(ProgramMain);
}

INSTANTIATE_TEST_SUITE_P(PressesTest, OtherUnits, ::testing::ValuesIn(kScenes),
                         [](const ::testing::TestParamInfo<Scene>& info) {
                           return std::string(info.param.window);
                         });

}  // namespace
}  // namespace tw
