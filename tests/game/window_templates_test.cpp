// The five window templates hold together: names are unique, a unit of a group lies inside the
// group's frame, exactly the events the game handles are bound, each to its own handler, and
// every start value a row gives is one its kind has.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "game/windows/windows.h"
#include "kit/controls.h"

namespace tw {
namespace {

enum class Event { Click, MouseDown };

struct Binding {
  std::string unit;
  Event event;
  Handler handler;
  bool operator==(const Binding&) const = default;
  bool operator<(const Binding& o) const {
    return std::tie(unit, event) < std::tie(o.unit, o.event);
  }
};

struct Bindings {
  const char* window;
  Handler on_created;
  std::vector<Binding> events;
};

const std::vector<Bindings> kBindings = {
    {StartWindow, nullptr, {{"按钮EX1", Event::Click, &OnStartClicked}}},
    {CreateRoleWindow, nullptr, {{"按钮EX1", Event::Click, &OnCreateRoleConfirmed}}},
    {FigureWindow, &OnFigureWindowCreated, {{"按钮EX1", Event::Click, &OnFigureConfirmed}}},
    {HallWindow,
     &OnHallCreated,
     {{"按钮EX4", Event::Click, &OnFigureButton},
      {"NPC", Event::MouseDown, &OnNpcLabel},
      {"怪物1", Event::MouseDown, &OnMonster1Label},
      {"怪物2", Event::MouseDown, &OnMonster2Label},
      {"BOSS", Event::MouseDown, &OnBossLabel}}},
    {BattleWindow,
     &OnBattleCreated,
     {{"攻击", Event::Click, &OnAttackClicked}, {"按钮EX2", Event::Click, &OnFleeClicked}}},
};

const UnitTemplate* Find(const WindowTemplate& t, const std::string& name) {
  auto it = std::find_if(t.units.begin(), t.units.end(),
                         [&](const UnitTemplate& u) { return u.name == name; });
  return it == t.units.end() ? nullptr : &*it;
}

TEST(WindowTemplatesTest, EveryWindowHoldsTogether) {
  const std::vector<WindowTemplate> templates = GameWindowTemplates();
  ASSERT_EQ(templates.size(), kBindings.size());
  for (const Bindings& expected : kBindings) {
    SCOPED_TRACE(expected.window);
    auto t = std::find_if(templates.begin(), templates.end(),
                          [&](const WindowTemplate& w) { return w.name == expected.window; });
    ASSERT_NE(t, templates.end());
    EXPECT_GT(t->width, 0);
    EXPECT_GT(t->height, 0);
    EXPECT_EQ(t->on_created, expected.on_created);

    std::set<std::string> names;
    std::vector<Binding> bound;
    for (const UnitTemplate& u : t->units) {
      EXPECT_FALSE(u.name.empty());
      EXPECT_TRUE(names.insert(u.name).second) << "twice: " << u.name;
      if (u.on_click) bound.push_back({u.name, Event::Click, u.on_click});
      if (u.on_mouse_down) bound.push_back({u.name, Event::MouseDown, u.on_mouse_down});
      // A click belongs to buttons, a press of the mouse button to labels.
      EXPECT_TRUE(!u.on_click || u.kind == ControlKind::ButtonEx) << u.name;
      EXPECT_TRUE(!u.on_mouse_down || u.kind == ControlKind::LabelEx) << u.name;
      if (u.parent.empty()) continue;
      const UnitTemplate* group = Find(*t, u.parent);
      ASSERT_NE(group, nullptr) << u.name << " in " << u.parent;
      EXPECT_EQ(group->kind, ControlKind::MinutesboxEx) << u.parent;
      EXPECT_GE(u.at.x, group->at.x) << u.name;
      EXPECT_GE(u.at.y, group->at.y) << u.name;
      EXPECT_LE(u.at.x + u.size.width, group->at.x + group->size.width) << u.name;
      EXPECT_LE(u.at.y + u.size.height, group->at.y + group->size.height) << u.name;
    }
    std::vector<Binding> want = expected.events;
    std::sort(bound.begin(), bound.end());
    std::sort(want.begin(), want.end());
    EXPECT_TRUE(bound == want) << "events bound other than specified";
  }
}

// The kit applies a row's start values through the property setters, and a kind takes only the
// properties it has: a value given to another kind would be lost. Built, each control still
// holds exactly its row.
TEST(WindowTemplatesTest, EveryStartValueReachesItsControl) {
  for (const WindowTemplate& t : GameWindowTemplates()) {
    SCOPED_TRACE(t.name);
    const Form form(t);
    ASSERT_EQ(form.Controls().size(), t.units.size());
    for (size_t i = 0; i < t.units.size(); ++i) {
      const UnitTemplate& built = form.Controls()[i];
      EXPECT_TRUE(built == t.units[i]) << t.units[i].name;
    }
  }
}

// Minimised, the modal battle would leave the hall disabled with nothing on the screen to
// press; every other window keeps its minimise button. Closing stays possible everywhere.
TEST(WindowTemplatesTest, OnlyTheModalBattleHasNoMinimiseButton) {
  for (const WindowTemplate& t : GameWindowTemplates()) {
    EXPECT_EQ(t.minimise_button, t.name != BattleWindow) << t.name;
  }
}

}  // namespace
}  // namespace tw
