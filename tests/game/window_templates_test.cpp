// The five window templates hold together: names are unique, a unit of a group lies inside the
// group's frame, clicks are taken by buttons and presses of the mouse button by labels, and every
// start value a row gives is one its kind has. What each press does is played in
// presses_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "game/windows/windows.h"
#include "kit/controls.h"

namespace tw {
namespace {

const UnitTemplate* Find(const WindowTemplate& t, const std::string& name) {
  auto it = std::find_if(t.units.begin(), t.units.end(),
                         [&](const UnitTemplate& u) { return u.name == name; });
  return it == t.units.end() ? nullptr : &*it;
}

TEST(WindowTemplatesTest, EveryWindowHoldsTogether) {
  for (const WindowTemplate& t : GameWindowTemplates()) {
    SCOPED_TRACE(t.name);
    EXPECT_GT(t.width, 0);
    EXPECT_GT(t.height, 0);

    std::set<std::string> names;
    for (const UnitTemplate& u : t.units) {
      EXPECT_FALSE(u.name.empty());
      EXPECT_TRUE(names.insert(u.name).second) << "twice: " << u.name;
      // A click belongs to buttons, a press of the mouse button to labels.
      EXPECT_TRUE(!u.on_click || u.kind == ControlKind::ButtonEx) << u.name;
      EXPECT_TRUE(!u.on_mouse_down || u.kind == ControlKind::LabelEx) << u.name;
      if (u.parent.empty()) continue;
      const UnitTemplate* group = Find(t, u.parent);
      ASSERT_NE(group, nullptr) << u.name << " in " << u.parent;
      EXPECT_EQ(group->kind, ControlKind::MinutesboxEx) << u.parent;
      EXPECT_GE(u.at.x, group->at.x) << u.name;
      EXPECT_GE(u.at.y, group->at.y) << u.name;
      EXPECT_LE(u.at.x + u.size.width, group->at.x + group->size.width) << u.name;
      EXPECT_LE(u.at.y + u.size.height, group->at.y + group->size.height) << u.name;
    }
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
