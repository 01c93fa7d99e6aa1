// Drawing of the skinned controls, checked on the pixels that matter. Every test draws a small
// throw-away window into a canvas; a failing test leaves its canvas as a PNG under the build
// folder (kit_failures/) so the fault can be looked at.
#include "kit/draw.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "kit/canvas.h"
#include "kit/controls.h"
#include "kit/font.h"
#include "kit/skin.h"
#include "tests/common/temp_dir.h"

namespace tw {
namespace {

constexpr int kRed(std::uint32_t c) {
  return (c >> 16) & 0xFF;
}
constexpr int kGreen(std::uint32_t c) {
  return (c >> 8) & 0xFF;
}
constexpr int kBlue(std::uint32_t c) {
  return c & 0xFF;
}

bool Near(std::uint32_t pixel, std::uint32_t rgb, int tolerance) {
  return std::abs(kRed(pixel) - kRed(rgb)) <= tolerance &&
         std::abs(kGreen(pixel) - kGreen(rgb)) <= tolerance &&
         std::abs(kBlue(pixel) - kBlue(rgb)) <= tolerance;
}

template <typename Predicate>
int CountPixels(const Canvas& canvas, Rect area, Predicate predicate) {
  int count = 0;
  for (int y = std::max(0, area.y); y < std::min(canvas.height, area.y + area.h); ++y) {
    for (int x = std::max(0, area.x); x < std::min(canvas.width, area.x + area.w); ++x) {
      if (predicate(canvas.At(x, y))) ++count;
    }
  }
  return count;
}

bool SameArea(const Canvas& a, const Canvas& b, Rect area) {
  for (int y = area.y; y < area.y + area.h; ++y) {
    for (int x = area.x; x < area.x + area.w; ++x) {
      if (a.At(x, y) != b.At(x, y)) return false;
    }
  }
  return true;
}

UnitTemplate Unit(ControlKind kind, std::string name, Rect rect, std::string caption = {}) {
  return {.name = std::move(name),
          .kind = kind,
          .at = {rect.x, rect.y},
          .size = {rect.w, rect.h},
          .caption = std::move(caption)};
}

Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A 2 x 2 PNG: red, green on top; blue, yellow below.
Bytes FourColourPng(const test::TempDir& dir) {
  Canvas canvas;
  canvas.Resize(2, 2);
  canvas.pixels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
  const std::string path = dir.File("four.png");
  EXPECT_TRUE(SaveCanvasPng(canvas, path));
  return ReadBytes(path);
}

// A GIF whose frames are each one plain colour, standing delays_cs centiseconds each.
Bytes PlainColourGif(const std::vector<GifColorType>& colours, const std::vector<int>& delays_cs) {
  Bytes out;
  auto write = [](GifFileType* gif, const GifByteType* data, int length) {
    auto* bytes = static_cast<Bytes*>(gif->UserData);
    bytes->insert(bytes->end(), data, data + length);
    return length;
  };
  int error = 0;
  GifFileType* gif = EGifOpen(&out, write, &error);
  if (!gif) return {};
  std::vector<GifColorType> palette = colours;
  palette.resize(4, GifColorType{0, 0, 0});
  ColorMapObject* map = GifMakeMapObject(4, palette.data());
  const int side = 4;
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, side, side, 2, 0, map);
  for (size_t f = 0; f < colours.size(); ++f) {
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, delays_cs[f], NO_TRANSPARENT_COLOR};
    GifByteType extension[4];
    EGifGCBToExtension(&gcb, extension);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
    EGifPutImageDesc(gif, 0, 0, side, side, false, nullptr);
    std::vector<GifPixelType> row(side, static_cast<GifPixelType>(f));
    for (int y = 0; y < side; ++y) EGifPutLine(gif, row.data(), side);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

class DrawTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    ASSERT_TRUE(InitFonts(error)) << error;
  }

  void SetUp() {
    m_window.width = 240;
    m_window.height = 160;
  }

  // Leaves the canvas of a failed test where people can open it.
  void TearDown() override {
    if (!HasFailure() || m_canvas.width == 0) return;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path folder = std::filesystem::path(TW_BINARY_DIR) / "kit_failures";
    std::filesystem::create_directories(folder);
    std::string name = std::string(info->test_suite_name()) + "." + info->name() + ".png";
    for (char& ch : name) {
      if (ch == '/') ch = '_';
    }
    SaveCanvasPng(m_canvas, (folder / name).string());
    std::cerr << "canvas saved as " << (folder / name).string() << "\n";
  }

  Canvas& Draw(std::uint64_t now_ms = 0, bool input_enabled = true) {
    m_form = std::make_unique<Form>(m_window, 0);
    DrawForm(*m_form, m_canvas, now_ms, input_enabled);
    return m_canvas;
  }

  WindowTemplate m_window;
  std::unique_ptr<Form> m_form;
  Canvas m_canvas;
};

TEST_F(DrawTest, ButtonCaptionIsInkOfItsColourWithWhiteGlowAround) {
  const Rect box{20, 40, 104, 40};
  UnitTemplate button = Unit(ControlKind::ButtonEx, "按钮EX1", box, "开始游戏");
  button.looks.colour = 0xFF0000;
  button.looks.glow = false;
  m_window.units = {button};
  Canvas plain = Draw();
  m_window.units[0].looks.glow = true;
  Canvas& glowing = Draw();

  auto red_ink = [](std::uint32_t p) { return kRed(p) > 200 && kGreen(p) < 70 && kBlue(p) < 70; };
  EXPECT_GT(CountPixels(glowing, box, red_ink), 30) << "the caption's glyphs are missing";
  EXPECT_EQ(CountPixels(glowing, Rect{0, 0, 240, 160}, red_ink), CountPixels(glowing, box, red_ink))
      << "ink outside the button";
  // The caption sits in the middle of the button, not at an edge.
  EXPECT_EQ(CountPixels(glowing, Rect{box.x, box.y, 20, box.h}, red_ink), 0);
  EXPECT_EQ(CountPixels(glowing, Rect{box.x, box.y, box.w, 10}, red_ink), 0);

  // The glow turns the pale face next to the glyphs white.
  int whitened = 0;
  for (int y = box.y; y < box.y + box.h; ++y) {
    for (int x = box.x; x < box.x + box.w; ++x) {
      std::uint32_t before = plain.At(x, y), after = glowing.At(x, y);
      if (kBlue(after) >= kBlue(before) + 12 && Near(after, 0xFFFFFF, 16)) ++whitened;
    }
  }
  EXPECT_GT(whitened, 40);
}

// Every caption colour the game's buttons use keeps a contrast ratio of 3:1 or better against
// what the player sees around its glyphs, the face and the white halo over it, in every state a
// button shows, at the heights the windows use.
TEST_F(DrawTest, ButtonCaptionsStandOutFromTheFaceAndHaloAroundThem) {
  struct Case {
    const char* name;
    std::uint32_t caption;
  };
  const Case cases[] = {{"black", 0x000000},    {"grey", 0x606060}, {"violet", 0x9000FF},
                        {"blue", 0x0088FF},     {"pink", 0xFF80C0}, {"olive", 0x808000},
                        {"dark red", 0x800000}, {"navy", 0x000080}};
  enum class State { Resting, Hovered, Held, Disabled };
  const std::pair<State, const char*> states[] = {{State::Resting, "resting"},
                                                  {State::Hovered, "hovered"},
                                                  {State::Held, "held"},
                                                  {State::Disabled, "disabled"}};
  const std::uint32_t disabled_caption = kSkin.button_disabled_text & 0xFFFFFF;
  for (const int height : {40, 72}) {
    const Rect box{20, 40, 104, height};
    auto draw = [&](std::uint32_t caption, State state) -> const Canvas& {
      UnitTemplate button = Unit(ControlKind::ButtonEx, "按钮EX1", box, "开始游戏");
      button.looks.colour = caption;
      button.disabled = state == State::Disabled;
      m_window.units = {button};
      Draw();
      const int x = box.x + box.w / 2, y = box.y + box.h / 2;
      if (state == State::Hovered || state == State::Held) m_form->MouseMove(x, y, 0, 0);
      if (state == State::Held) m_form->MouseDown(x, y, MouseButton::Left, 0, 0, 0);
      DrawForm(*m_form, m_canvas, 0, true);
      return m_canvas;
    };
    // Where the glyphs touch the pixels: a second caption colour on the same face is drawn and
    // compared. A disabled caption has its own grey whatever the colour, and lies where the
    // resting one does.
    auto glyphs = [&](std::uint32_t caption, State state) {
      std::uint32_t twin = caption;
      for (std::uint32_t step : {0x40u, 0x20u, 0x10u}) {
        for (std::uint32_t channels = 7; channels > 0 && twin == caption; --channels) {
          std::uint32_t change = 0;
          for (int c = 0; c < 3; ++c) {
            if (channels & (1u << c)) change |= step << (8 * c);
          }
          if (&ButtonLookFor(caption ^ change) == &ButtonLookFor(caption)) twin = caption ^ change;
        }
      }
      EXPECT_NE(twin, caption) << "no second colour on the same face";
      if (state == State::Disabled) state = State::Resting;
      const Canvas first = draw(caption, state), second = draw(twin, state);
      std::vector<bool> touched(first.pixels.size());
      for (std::size_t i = 0; i < touched.size(); ++i)
        touched[i] = first.pixels[i] != second.pixels[i];
      return touched;
    };
    for (const Case& c : cases) {
      for (const auto& [state, state_name] : states) {
        SCOPED_TRACE(std::string(c.name) + " " + state_name + " " + std::to_string(height) +
                     " high");
        const std::vector<bool> touched = glyphs(c.caption, state);
        const Canvas& canvas = draw(c.caption, state);
        const std::uint32_t ink = state == State::Disabled ? disabled_caption : c.caption;
        // Every pixel the glyphs leave untouched, across the rows and columns they span and
        // as far around them as the halo reaches, inside the border.
        int top = box.y + box.h, bottom = box.y, left = box.x + box.w, right = box.x;
        for (int y = box.y; y < box.y + box.h; ++y) {
          for (int x = box.x; x < box.x + box.w; ++x) {
            if (!touched[y * canvas.width + x]) continue;
            top = std::min(top, y), bottom = std::max(bottom, y);
            left = std::min(left, x), right = std::max(right, x);
          }
        }
        ASSERT_LT(top, bottom) << "the caption is missing";
        const int reach = kSkin.glow_radius_large + 1;
        int seen = 0;
        double worst = 21.0;
        for (int y = std::max(box.y + 2, top - reach);
             y <= std::min(box.y + box.h - 3, bottom + reach); ++y) {
          for (int x = std::max(box.x + 2, left - reach);
               x <= std::min(box.x + box.w - 3, right + reach); ++x) {
            if (touched[y * canvas.width + x]) continue;
            ++seen;
            worst = std::min(worst, ContrastRatio(ink, canvas.At(x, y)));
          }
        }
        EXPECT_GT(seen, 100);
        EXPECT_GE(worst, 3.0);
      }
    }
  }
}

// While held, a button's face and caption sink by one pixel; the top row then shows what lies
// behind the button.
TEST_F(DrawTest, HeldButtonSinksByAPixel) {
  const Rect box{20, 40, 104, 40};
  m_window.units = {Unit(ControlKind::ButtonEx, "按钮EX1", box, "开始游戏")};
  Canvas resting = Draw();
  auto ink_top = [&](const Canvas& canvas) {
    for (int y = box.y; y < box.y + box.h; ++y) {
      for (int x = box.x; x < box.x + box.w; ++x) {
        if (Near(canvas.At(x, y), 0x000000, 60)) return y;
      }
    }
    return -1;
  };
  m_form->MouseMove(box.x + 50, box.y + 20, 0, 0);
  m_form->MouseDown(box.x + 50, box.y + 20, MouseButton::Left, 0, 0, 0);
  DrawForm(*m_form, m_canvas, 0, true);
  const Canvas& held = m_canvas;

  ASSERT_GE(ink_top(resting), 0);
  EXPECT_EQ(ink_top(held), ink_top(resting) + 1);
  const int mid = box.x + box.w / 2;
  EXPECT_TRUE(Near(held.At(mid, box.y), resting.At(mid, box.y - 1), 4)) << "top row uncovered";
  EXPECT_TRUE(Near(held.At(mid, box.y + 1), kSkin.button.pressed.border, 40)) << "border moved";
  EXPECT_TRUE(Near(held.At(mid, box.y + box.h - 1), kSkin.button.pressed.border, 40));
}

TEST_F(DrawTest, ButtonLooksDifferWhenDisabled) {
  const Rect enabled_box{10, 40, 100, 40}, disabled_box{120, 40, 100, 40};
  UnitTemplate enabled = Unit(ControlKind::ButtonEx, "a", enabled_box, "道具");
  UnitTemplate disabled = Unit(ControlKind::ButtonEx, "b", disabled_box, "道具");
  enabled.looks.colour = disabled.looks.colour = 0x0000FF;
  disabled.disabled = true;
  m_window.units = {enabled, disabled};
  Canvas& canvas = Draw();

  int differing = 0;
  for (int y = 0; y < enabled_box.h; ++y) {
    for (int x = 0; x < enabled_box.w; ++x) {
      if (canvas.At(enabled_box.x + x, enabled_box.y + y) !=
          canvas.At(disabled_box.x + x, disabled_box.y + y)) {
        ++differing;
      }
    }
  }
  EXPECT_GT(differing, enabled_box.w * enabled_box.h / 2);
  auto blue_ink = [](std::uint32_t p) { return kBlue(p) > 200 && kRed(p) < 80 && kGreen(p) < 80; };
  EXPECT_GT(CountPixels(canvas, enabled_box, blue_ink), 10);
  EXPECT_EQ(CountPixels(canvas, disabled_box, blue_ink), 0) << "a disabled caption is greyed";
}

// Large labels over a dark picture read at a glance: strokes a pixel heavier than the face
// draws them, inside a solid white halo.
TEST_F(DrawTest, LargeLabelsCarryASolidWhiteHalo) {
  const Rect box{10, 40, 200, 48};
  UnitTemplate label = Unit(ControlKind::LabelEx, "昵称", box, "勇者abc");
  label.looks.font_size = 22;
  label.looks.alignment = Alignment::Centre;
  label.looks.back_colour = 0x601010;
  m_window.units = {label};
  Canvas& canvas = Draw();
  const int halo = CountPixels(canvas, box, [](std::uint32_t p) { return Near(p, 0xFFFFFF, 4); });
  const int ink = CountPixels(canvas, box, [](std::uint32_t p) { return Near(p, 0x000000, 40); });
  EXPECT_GT(halo, 200) << "the halo is faint";
  EXPECT_GT(ink, 130) << "the strokes are thin";
}

TEST_F(DrawTest, ProgressBarFillFollowsHeldPosition) {
  struct Case {
    int maximum, position;
    bool quarter_filled, three_quarters_filled;
  };
  const std::vector<Case> cases = {
      {100, 100, true, true},  {100, 0, false, false}, {100, 150, true, true},
      {100, -5, false, false}, {0, 10, false, false},  {-3, 10, false, false},
      {100, 50, true, false},
  };
  // Reference bars: one full, one empty; every case sits in its own row below them.
  const int width = 200, height = 12;
  auto row = [&](size_t i) {
    return Rect{20, 30 + static_cast<int>(i) * (height + 2), width, height};
  };
  UnitTemplate full = Unit(ControlKind::ProgressbarEx, "full", row(0));
  full.maximum = 10;
  full.position = 10;
  UnitTemplate empty = Unit(ControlKind::ProgressbarEx, "empty", row(1));
  empty.maximum = 10;
  m_window.units = {full, empty};
  for (size_t i = 0; i < cases.size(); ++i) {
    UnitTemplate bar = Unit(ControlKind::ProgressbarEx, "bar" + std::to_string(i), row(i + 2));
    bar.maximum = cases[i].maximum;
    bar.position = cases[i].position;
    m_window.units.push_back(bar);
  }
  Canvas& canvas = Draw();
  ASSERT_NE(canvas.At(20 + width / 2, row(0).y + height / 2),
            canvas.At(20 + width / 2, row(1).y + height / 2));

  auto filled_at = [&](size_t i, int x) {
    const int y = row(i + 2).y + height / 2;
    const std::uint32_t p = canvas.At(x, y);
    EXPECT_TRUE(p == canvas.At(x, row(0).y + height / 2) ||
                p == canvas.At(x, row(1).y + height / 2))
        << "case " << i << " at x " << x;
    return p == canvas.At(x, row(0).y + height / 2);
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(filled_at(i, 20 + width / 4), cases[i].quarter_filled) << "case " << i;
    EXPECT_EQ(filled_at(i, 20 + width * 3 / 4), cases[i].three_quarters_filled) << "case " << i;
  }
}

TEST_F(DrawTest, PicturesAreStretchedOverTheirBoxAndTheWindow) {
  test::TempDir dir;
  const Bytes png = FourColourPng(dir);
  ASSERT_FALSE(png.empty());
  const Rect box{30, 50, 40, 30};
  UnitTemplate picture = Unit(ControlKind::PictureEx, "图片框EX1", box);
  picture.picture = png;
  m_window.units = {picture};
  m_window.background_picture = png;
  m_window.background_mode = 1;
  Canvas plain = Draw();

  // Every corner of the box shows its own corner of the picture.
  EXPECT_TRUE(Near(plain.At(box.x, box.y), 0xFF0000, 8));
  EXPECT_TRUE(Near(plain.At(box.x + box.w - 1, box.y), 0x00FF00, 8));
  EXPECT_TRUE(Near(plain.At(box.x, box.y + box.h - 1), 0x0000FF, 8));
  EXPECT_TRUE(Near(plain.At(box.x + box.w - 1, box.y + box.h - 1), 0xFFFF00, 8));
  EXPECT_FALSE(Near(plain.At(box.x - 1, box.y + box.h - 1), 0x0000FF, 60))
      << "spills out of its box";
  // The background covers the whole window: its lower corners lie below the title bar.
  EXPECT_TRUE(Near(plain.At(0, 159), 0x0000FF, 8));
  EXPECT_TRUE(Near(plain.At(239, 159), 0xFFFF00, 8));

  // BackgroundMode 0 lays the kit's translucent gradient over the same picture: a light touch
  // that keeps the picture's colours even at the top, where it is strongest.
  m_window.background_mode = 0;
  Canvas& washed = Draw();
  EXPECT_NE(washed.At(0, 100), plain.At(0, 100));
  EXPECT_TRUE(Near(washed.At(0, kTitleBarHeight + 1), 0xFF0000, 40)) << "washed out";
  EXPECT_GT(kBlue(washed.At(0, 159)), kRed(washed.At(0, 159))) << "the picture still shows";
  EXPECT_TRUE(SameArea(washed, plain, box)) << "the gradient lies under the controls";
}

TEST_F(DrawTest, LabelAlignmentPutsTheCaptionInItsCorner) {
  struct Case {
    int alignment;
    int column, row;  // 0, 1, 2 thirds of the label where all ink must fall
  };
  const std::vector<Case> cases = {{0, 0, 0}, {8, 2, 2}, {4, 1, 1}, {1, 0, 1},
                                   {5, 1, 2}, {6, 2, 0}, {68, 0, 0}};
  const Rect box{20, 40, 180, 96};
  for (const Case& c : cases) {
    UnitTemplate label = Unit(ControlKind::LabelEx, "标签", box, "字");
    label.looks.font_size = 22;
    label.looks.alignment = static_cast<Alignment>(c.alignment);
    m_window.units = {label};
    Canvas& canvas = Draw();
    auto ink = [](std::uint32_t p) { return kRed(p) + kGreen(p) + kBlue(p) < 150; };
    const int all = CountPixels(canvas, box, ink);
    const Rect third{box.x + c.column * box.w / 3, box.y + c.row * box.h / 3, box.w / 3, box.h / 3};
    EXPECT_GT(all, 20) << "alignment " << c.alignment;
    EXPECT_EQ(CountPixels(canvas, third, ink), all) << "alignment " << c.alignment;
  }
}

TEST_F(DrawTest, WordWrapBreaksAtSpacesBetweenCjkAndInsideLongWords) {
  struct Case {
    std::string text;
    int width_in_chars;  // of the widest character in the text
    std::vector<std::string> lines;
  };
  const int size = 12;
  const std::vector<Case> cases = {
      {"一二三四五六", 3, {"一二三", "四五六"}}, {"ab cd ef", 5, {"ab cd", "ef"}},
      {"abcdefgh", 3, {"abc", "def", "gh"}},     {"第一行\n第二行", 10, {"第一行", "第二行"}},
      {"不换行", 1, {"不", "换", "行"}},
  };
  for (const Case& c : cases) {
    const int width = TextWidth("一", size) * c.width_in_chars;
    const int latin = TextWidth("m", size) * c.width_in_chars;
    const bool cjk = static_cast<unsigned char>(c.text[0]) >= 0x80;
    EXPECT_EQ(LayoutLines(c.text, size, cjk ? width : latin, true), c.lines) << c.text;
  }
  // Without word wrap only line feeds break.
  EXPECT_EQ(LayoutLines("一二三四五六", size, 10, false), std::vector<std::string>{"一二三四五六"});
}

TEST_F(DrawTest, HiddenControlsAndEmptyCaptionsDrawNothing) {
  test::TempDir dir;
  m_window.units = {};
  Canvas bare = Draw();

  UnitTemplate button = Unit(ControlKind::ButtonEx, "b", Rect{10, 30, 80, 30}, "逃跑");
  UnitTemplate label = Unit(ControlKind::LabelEx, "l", Rect{100, 30, 80, 30}, "读取中");
  label.looks.back_colour = 0x00FF00;
  UnitTemplate picture = Unit(ControlKind::PictureEx, "p", Rect{10, 80, 80, 60});
  picture.picture = FourColourPng(dir);
  UnitTemplate bar = Unit(ControlKind::ProgressbarEx, "bar", Rect{100, 80, 100, 20});
  bar.position = 50;
  UnitTemplate edit = Unit(ControlKind::EditboxEx, "e", Rect{100, 110, 100, 20});
  UnitTemplate group = Unit(ControlKind::MinutesboxEx, "g", Rect{5, 25, 230, 130}, "战斗吧");
  m_window.units = {group, button, label, picture, bar, edit};
  for (UnitTemplate& unit : m_window.units) unit.visible = false;
  Canvas& hidden = Draw();
  EXPECT_TRUE(SameArea(hidden, bare, Rect{0, 0, 240, 160}));

  // A label with an empty caption and no background leaves the window as it was.
  m_window.units = {Unit(ControlKind::LabelEx, "empty", Rect{20, 40, 100, 40}, "")};
  Canvas& empty = Draw();
  EXPECT_TRUE(SameArea(empty, bare, Rect{0, 0, 240, 160}));
}

TEST_F(DrawTest, AnimatedPictureChangesFrameAtItsDelays) {
  const Bytes gif = PlainColourGif({{255, 0, 0}, {0, 0, 255}}, {10, 20});  // 100 ms, 200 ms
  ASSERT_FALSE(gif.empty());
  const Rect box{40, 40, 60, 60};
  UnitTemplate picture = Unit(ControlKind::PictureEx, "进攻", box);
  picture.picture = gif;
  picture.animate = true;
  const int cx = box.x + box.w / 2, cy = box.y + box.h / 2;
  struct Case {
    bool animate;
    std::uint64_t now_ms;
    std::uint32_t colour;
  };
  const std::vector<Case> cases = {
      {true, 0, 0xFF0000},   {true, 99, 0xFF0000},  {true, 100, 0x0000FF},  {true, 299, 0x0000FF},
      {true, 300, 0xFF0000}, {true, 450, 0x0000FF}, {false, 150, 0xFF0000},
  };
  for (const Case& c : cases) {
    picture.animate = c.animate;
    m_window.units = {picture};
    Canvas& canvas = Draw(c.now_ms);
    EXPECT_TRUE(Near(canvas.At(cx, cy), c.colour, 8))
        << "animate " << c.animate << " at " << c.now_ms << " ms: " << std::hex
        << canvas.At(cx, cy);
  }
}

// The battle's animations are hidden and shown again on every attack: each showing begins with
// the first frame, whatever the frame was when the picture was hidden.
TEST_F(DrawTest, AnimationShownAgainStartsFromItsFirstFrame) {
  // Red for 100 ms, green for 100 ms, blue for 1 s, then again.
  const Bytes gif = PlainColourGif({{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, {10, 10, 100});
  ASSERT_FALSE(gif.empty());
  const Rect box{40, 40, 60, 60};
  UnitTemplate picture = Unit(ControlKind::PictureEx, "进攻", box);
  picture.picture = gif;
  picture.animate = true;
  picture.visible = false;
  m_window.units = {picture};
  Form form(m_window, 0);
  // Shown, hidden while green, and shown again where the first showing would be blue.
  ASSERT_TRUE(form.Write("进攻", Property::Visible, true, 1000));
  ASSERT_TRUE(form.Write("进攻", Property::Visible, false, 1150));
  ASSERT_TRUE(form.Write("进攻", Property::Visible, true, 5170));

  const int cx = box.x + box.w / 2, cy = box.y + box.h / 2;
  for (auto [now_ms, colour] :
       {std::pair{5170u, 0xFF0000u}, {5269u, 0xFF0000u}, {5270u, 0x00FF00u}, {5370u, 0x0000FFu}}) {
    Canvas canvas;
    DrawForm(form, canvas, now_ms, true);
    EXPECT_TRUE(Near(canvas.At(cx, cy), colour, 8))
        << "at " << now_ms << " ms: " << std::hex << canvas.At(cx, cy);
  }
  EXPECT_EQ(form.NextRedrawDeadline(5170), 5270u) << "the first frame's own delay";
}

// The window is redrawn exactly when the caret turns on or off next, whenever it asks, also
// after typing has started the blink again.
TEST_F(DrawTest, CaretRedrawFallsOnItsNextBlink) {
  const Rect box{20, 50, 120, 24};
  m_window.units = {Unit(ControlKind::EditboxEx, "编辑框EX1", box)};
  Form form(m_window, 0);
  form.MouseDown(box.x + 5, box.y + 5, MouseButton::Left, 0, 0, 1000);
  form.MouseUp(box.x + 5, box.y + 5, MouseButton::Left, 0, 0);
  ASSERT_EQ(form.Focused(), 0);
  const std::uint64_t blink = kSkin.caret_blink_ms;
  const std::uint64_t typed = 1000 + blink / 3;
  form.TextInput("7", typed);

  for (std::uint64_t now : {typed, typed + 1, typed + blink / 2, typed + blink - 1, typed + blink,
                            typed + 2 * blink + blink / 2}) {
    SCOPED_TRACE(now);
    const std::uint64_t due = form.NextRedrawDeadline(now);
    ASSERT_GT(due, now);
    form.TakeDamage();
    form.MarkTimedChanges(now, due - 1);
    EXPECT_FALSE(form.NeedsDrawing()) << "the caret changed before the redraw";
    form.MarkTimedChanges(now, due);
    EXPECT_TRUE(form.NeedsDrawing()) << "a redraw without a change of the caret";
    form.TakeDamage();
  }
}

TEST_F(DrawTest, EditBoxCaretBlinksWhileFocused) {
  const Rect box{20, 50, 120, 24};
  UnitTemplate edit = Unit(ControlKind::EditboxEx, "编辑框EX1", box);
  m_window.units = {edit};
  Form form(m_window, 0);
  form.MouseDown(box.x + 5, box.y + 5, MouseButton::Left, 0, 0, 1000);
  form.MouseUp(box.x + 5, box.y + 5, MouseButton::Left, 0, 0);
  form.TextInput("12345", 1000);
  ASSERT_EQ(form.Focused(), 0);

  Canvas shown, hidden;
  DrawForm(form, shown, 1000 + 100, true);
  DrawForm(form, hidden, 1000 + kSkin.caret_blink_ms + 100, true);
  m_canvas = shown;
  auto dark = [](std::uint32_t p) { return kRed(p) + kGreen(p) + kBlue(p) < 200; };
  EXPECT_GT(CountPixels(shown, box, dark), CountPixels(hidden, box, dark)) << "no caret";
  EXPECT_GT(CountPixels(hidden, box, dark), 10) << "the typed text is missing";
  EXPECT_FALSE(form.NeedsDrawing());
}

TEST_F(DrawTest, TitleBarShowsTitleAndItsButtons) {
  m_window.title_text = "创建角色-Tarnwyld";
  Canvas& canvas = Draw();
  const Rect title{0, 0, m_form->MinimiseButtonRect().x, kTitleBarHeight};
  auto white = [](std::uint32_t p) { return Near(p, 0xFFFFFF, 30); };
  EXPECT_GT(CountPixels(canvas, title, white), 30);
  const Rect close = m_form->CloseButtonRect();
  EXPECT_GT(CountPixels(canvas, close, white), 4) << "the close cross";
  EXPECT_LE(close.y + close.h, kTitleBarHeight);

  // Below the title bar the empty window shows the skin's face, shading down from light.
  EXPECT_TRUE(Near(canvas.At(120, 159), kSkin.window_back_bottom, 2));
  EXPECT_GT(kRed(canvas.At(120, 40)), kRed(canvas.At(120, 150)));
  const std::uint32_t face = canvas.At(120, 100), bar = canvas.At(2, 12);

  // A window that is not the active one has a quieter title bar, its title still readable.
  m_form->SetActive(false);
  EXPECT_TRUE(m_form->NeedsDrawing());
  DrawForm(*m_form, m_canvas, 0, true);
  const std::uint32_t quiet = m_canvas.At(2, 12);
  EXPECT_LT(kBlue(quiet) - kRed(quiet), kBlue(bar) - kRed(bar)) << "still as blue as the active";
  EXPECT_GT(CountPixels(m_canvas, title, white), 30);

  // While a modal window blocks it, the window is dimmed a little.
  Canvas& blocked = Draw(0, false);
  EXPECT_LT(kRed(blocked.At(120, 100)), kRed(face));
}

// Without a face that has Chinese characters the game cannot show a single caption; the lookup
// must say so plainly so that the runtime can end with that message. Run in a child process,
// since fonts are set up once per process.
TEST(FontLookupTest, NoUsableFaceGivesAClearError) {
  test::TempDir dir;
  const std::string config = dir.File("fonts.conf");
  test::WriteFileText(config, "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + dir.File("none") +
                                  "</dir><cachedir>" + dir.File("cache") +
                                  "</cachedir></fontconfig>\n");
  EXPECT_EXIT(
      {
        ShutdownFonts();
        setenv("FONTCONFIG_FILE", config.c_str(), 1);
        std::string error;
        const bool found = InitFonts(error);
        std::cerr << error << std::endl;
        std::exit(found ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "no font found for \"宋体\"");
}

// Every text drawn is kept rendered, and a text typed into an edit box is a new one at every
// key, each as wide as the box's whole content: what is kept stays bounded in bytes as well.
TEST_F(DrawTest, KeptTextsStayBoundedWhateverTheirLength) {
  // Heap in use, large blocks (mapped on their own) included.
  const auto in_use = [] {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
  };
  if (in_use() == 0) GTEST_SKIP() << "the allocator gives no figures here";
  Canvas canvas;
  canvas.Resize(120, 40);
  std::string typed(1000, 'W');
  const std::size_t before = in_use();
  for (int key = 0; key < 250; ++key) {
    typed += static_cast<char>('a' + key % 26);
    DrawTextLine(canvas, 0, 0, typed, 22, 0xFF000000, true, false, 255, 0);
  }
  const std::size_t after = in_use();
  EXPECT_LT(after - std::min(after, before), std::size_t{64} << 20);
}

}  // namespace
}  // namespace tw
