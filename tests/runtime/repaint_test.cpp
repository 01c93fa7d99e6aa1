// Drawing only what changed must show exactly what drawing everything shows. The headless
// backend draws as a real screen does here and keeps only the parts the runtime presents, so a
// change that marks too little leaves stale pixels on its screen.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "runtime/runtime.h"
#include "runtime/testing.h"
#include "tests/runtime/unit_template.h"
#include "tests/support/harness.h"

namespace tw {
namespace {

using testing::Harness;

Bytes Fixture(const char* name) {
  std::ifstream in(std::string(TW_FIXTURES_DIR) + "/pictures/" + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Every kind of unit, some overlapping, over a background picture with the gradient, and an
// animation running under a label.
std::vector<WindowTemplate> Templates() {
  WindowTemplate w;
  w.name = "Scene";
  w.width = 360;
  w.height = 260;
  w.title_text = "场景";
  w.background_picture = Fixture("baseline.jpg");
  w.background_mode = 0;
  auto group = Unit(ControlKind::MinutesboxEx, "分组", 180, 30, 170, 120);
  group.caption = "分组框";
  w.units.push_back(group);
  auto anim = Unit(ControlKind::PictureEx, "动画", 10, 30, 120, 90);
  anim.picture = Fixture("anim.gif");
  anim.animate = true;
  w.units.push_back(anim);
  auto over = Unit(ControlKind::LabelEx, "标签", 40, 60, 120, 40);
  over.caption = "压在动画上";
  w.units.push_back(over);
  auto button = Unit(ControlKind::ButtonEx, "按钮", 190, 60, 80, 30);
  button.caption = "攻击";
  button.parent = "分组";
  w.units.push_back(button);
  auto radio = Unit(ControlKind::RadiobuttonsEx, "单选", 190, 100, 100, 24);
  radio.caption = "法师";
  radio.parent = "分组";
  w.units.push_back(radio);
  auto bar = Unit(ControlKind::ProgressbarEx, "血条", 10, 140, 160, 16);
  bar.maximum = 100;
  bar.position = 40;
  w.units.push_back(bar);
  w.units.push_back(Unit(ControlKind::EditboxEx, "编辑", 10, 170, 160, 26));
  auto plain = Unit(ControlKind::PlainLabel, "说明", 190, 170, 150, 60);
  plain.caption = "一段会换行的说明文字";
  plain.looks.word_wrap = true;
  w.units.push_back(plain);
  return {w};
}

struct Counts {
  int presents = 0;
  int partial = 0;
  int mismatches = 0;
};
Counts g_counts;
HeadlessBackend* g_backend = nullptr;

// After every present: the screen put together from presented parts against a fresh whole
// drawing at the same moment.
void CompareScreen() {
  ++g_counts.presents;
  const int handle = WindowHandle("Scene");
  const Canvas* screen = g_backend->Screen(handle);
  const HeadlessBackend::WindowRecord* record = g_backend->Window(handle);
  if (!screen || !record) return;
  if (!record->last_present.empty()) ++g_counts.partial;
  const Canvas whole = RenderWindow("Scene");
  if (screen->pixels == whole.pixels) return;
  if (++g_counts.mismatches > 1) return;
  for (int y = 0; y < whole.height; ++y) {
    for (int x = 0; x < whole.width; ++x) {
      if (screen->At(x, y) != whole.At(x, y)) {
        ADD_FAILURE() << "first stale pixel at (" << x << ", " << y << ") at " << g_backend->Ticks()
                      << " ms: shown " << std::hex << screen->At(x, y) << ", drawn "
                      << whole.At(x, y);
        return;
      }
    }
  }
}

// Either the display is open before the window loads, or the program opens it with the first
// window, which is then built and drawn on the start-up threads and handed to the window after.
class RepaintTest : public ::testing::TestWithParam<bool> {};

TEST_P(RepaintTest, DrawingOnlyTheChangesShowsWhatAWholeDrawingShows) {
  Harness h;
  if (GetParam()) h.OpenDisplayWithFirstWindow();
  h.Backend().SetDrawsContinuously(true);
  g_backend = &h.Backend();
  g_counts = {};
  SetPresentHook(CompareScreen);
  RuntimeInit(Templates);
  LoadFirstWindow("Scene");
  const int handle = WindowHandle("Scene");
  auto move = [&](int x, int y) {
    InputEvent e;
    e.type = InputEvent::Type::MouseMove;
    e.window = handle;
    e.x = x;
    e.y = y;
    h.Backend().Post(e);
  };
  // Each step, then a while of animation frames (and the caret's blinking) before the next.
  const std::vector<std::function<void()>> steps = {
      [&] { move(230, 75); },  // onto the button in the group box
      [&] { move(60, 80); },   // off it, onto the label over the animation
      [&] { h.MouseDownOn("Scene", "按钮"); },
      [&] { h.Press("Scene", "单选"); },
      [&] { WriteProperty("Scene", "标签", Property::Caption, std::string("新的文字稍长一些")); },
      [&] { WriteProperty("Scene", "血条", Property::Position, 85); },
      [&] { h.Type("Scene", "编辑", "勇者abc"); },
      [&] { h.Key("Scene", Key::Left); },
      [&] { WriteProperty("Scene", "动画", Property::Visible, false); },
      [&] { WriteProperty("Scene", "动画", Property::Visible, true); },
      [&] { WriteProperty("Scene", "分组", Property::Caption, std::string("改名")); },
      [&] { WriteProperty("Scene", "说明", Property::Disabled, true); },
      [&] {
        InputEvent leave;
        leave.type = InputEvent::Type::MouseLeave;
        leave.window = handle;
        h.Backend().Post(leave);
      },
  };
  for (const auto& step : steps) {
    step();
    DelayPumpingEvents(730);
  }
  SetPresentHook(nullptr);
  EXPECT_EQ(g_counts.mismatches, 0);
  // The animation ran and most presents were parts, not the whole window.
  EXPECT_GT(g_counts.presents, 60);
  EXPECT_GT(g_counts.partial, g_counts.presents / 2);
}

INSTANTIATE_TEST_SUITE_P(Display, RepaintTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "OpenedWithTheFirstWindow" : "OpenBefore";
                         });

}  // namespace
}  // namespace tw
