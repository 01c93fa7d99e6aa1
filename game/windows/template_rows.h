// The named values a window's rows (UnitTemplate, kit/template.h) are written with: the kinds,
// the caption colours, the background modes and the looks windows share.
#pragma once

#include <cstdint>
#include <span>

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

// A picture built into the executable, copied into a template.
Bytes AssetBytes(std::span<const std::uint8_t> asset);

}  // namespace tw
