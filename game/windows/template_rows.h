// A window's units written as the rows of one table: name, kind, place, size, caption and looks,
// then the group, the rest of the initial state and the handler. Rows name their alignment,
// colour and shared looks; Units turns them into the kit's unit templates.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "kit/template.h"

namespace tw {

using Kind = ControlKind;

// Caption colours, 0xRRGGBB.
inline constexpr std::uint32_t kBlack = 0x000000;
inline constexpr std::uint32_t kWhite = 0xFFFFFF;
inline constexpr std::uint32_t kRed = 0xFF0000;
inline constexpr std::uint32_t kDarkRed = 0x800000;
inline constexpr std::uint32_t kOrange = 0xFF8000;
inline constexpr std::uint32_t kGrey = 0x606060;
inline constexpr std::uint32_t kViolet = 0x9000FF;
inline constexpr std::uint32_t kBlue = 0x0088FF;
inline constexpr std::uint32_t kNavy = 0x000080;
inline constexpr std::uint32_t kPink = 0xFF80C0;
inline constexpr std::uint32_t kOlive = 0x808000;

// How a window's frame lays its background picture over the window.
inline constexpr int kStretch = 1;
inline constexpr int kStretchWithGradient = 0;

// Looks every window shares.
// The kit's defaults: "宋体" at 12 pixels with the white glow, centred, on one line.
inline constexpr Looks kPlain{};
// Group boxes, radio buttons and edit boxes: the kit's default font.
inline constexpr Looks kKitFont{.default_font = true};
// A label whose words wrap, left-aligned and centred vertically.
inline constexpr Looks kWrapLeft{.alignment = Alignment::MiddleLeft, .word_wrap = true};
// A label whose words wrap, centred both ways.
inline constexpr Looks kWrapCentre{.alignment = Alignment::Centre, .word_wrap = true};

// The same looks with another caption colour.
constexpr Looks InColour(Looks looks, std::uint32_t colour) {
  looks.colour = colour;
  return looks;
}

// Every member has an initialiser, so that a row names only what differs from the defaults
// without the compiler asking for the rest.
struct UnitRow {
  struct Place {
    int x = 0, y = 0;  // window coordinates of the top-left corner
  };
  struct Size {
    int width = 0, height = 0;
  };

  std::string_view name = {};
  Kind kind = Kind::LabelEx;
  Place at = {};
  Size size = {};
  std::string_view caption = {};
  Looks looks = {};
  // The group box the unit belongs to, empty when it lies on the window.
  std::string_view parent = {};
  bool visible = true;
  bool disabled = false;
  bool checked = false;
  int maximum = 100, position = 0;  // bars; the minimum is always 0
  Bytes picture = {};               // stretched to the box
  bool animate = false;
  Handler on_click = nullptr;
  Handler on_mouse_down = nullptr;
};

// The kit's unit templates for the rows, in the same (drawing) order.
std::vector<UnitTemplate> Units(std::initializer_list<UnitRow> rows);

// A picture built into the executable, copied into a template.
Bytes AssetBytes(std::span<const std::uint8_t> asset);

}  // namespace tw
