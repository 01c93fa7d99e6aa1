// A window described as data: its size, its skinned frame and its units, each with kind, name,
// place, size, group, initial properties, looks and bound events. The game writes one template
// per window, a table of rows; the kit builds the window's controls from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/bytes.h"

namespace tw {


// A bound event: the game's handlers take no arguments (a label's MouseDown passes a position
// and key flags that no handler uses, so they are dropped here).
using Handler = void (*)();

enum class ControlKind {
  ButtonEx,
  LabelEx,
  PictureEx,
  RadiobuttonsEx,
  ProgressbarEx,
  EditboxEx,
  MinutesboxEx,  // the group box
  WindowEx,      // the skinned frame; its settings live in WindowTemplate
  PlainLabel,    // the runtime's own label (no skin)
};

// Where a caption sits in its box: the column (left, centre, right) and the row (top, middle,
// bottom). The values are the kit's 0..8, column * 3 + row; anything outside counts as TopLeft.
enum class Alignment : int {
  TopLeft = 0,
  MiddleLeft = 1,
  BottomLeft = 2,
  TopCentre = 3,
  Centre = 4,
  BottomCentre = 5,
  TopRight = 6,
  MiddleRight = 7,
  BottomRight = 8,
};

// Colours are 0xRRGGBB.
struct Looks {
  int font_size = 12;
  std::uint32_t colour = 0x000000;
  bool glow = true;  // the kit's white glow around the text
  bool underline = false;
  bool default_font = false;  // true: the kit's default font instead of "宋体" at font_size
  Alignment alignment = Alignment::Centre;
  bool word_wrap = false;
  std::uint32_t back_colour = 0;  // 0: transparent background
  int transparency = 255;         // 0..255, 255 opaque

  bool operator==(const Looks&) const = default;
};

// One unit of a window, written as one row of the window's table. Every member has an
// initialiser, so that a row names only what differs from the defaults.
// Besides its name, kind, place, size, looks, group and events, which stay as written, a unit's
// members are its properties (kit/property.h): building the window applies each start value
// through the property's own setter, and the loaded control (Control, kit/controls.h) keeps its
// current values in these same members.
struct UnitTemplate {
  struct Place {
    int x = 0, y = 0;  // window coordinates of the top-left corner
    bool operator==(const Place&) const = default;
  };
  struct Size {
    int width = 0, height = 0;
    bool operator==(const Size&) const = default;
  };

  std::string name = {};
  ControlKind kind = ControlKind::LabelEx;
  Place at = {};
  Size size = {};
  std::string caption = {};
  Looks looks = {};
  // The group box the unit belongs to, empty when it lies on the window.
  std::string parent = {};
  std::string content = {};  // an edit box's text
  bool visible = true;
  bool disabled = false;
  bool checked = false;
  int minimum = 0, maximum = 100, position = 0;
  Bytes picture = {};  // as written, kept unchanged
  int fit_mode = 1;    // 1: the picture is stretched to the box
  bool animate = false;

  // Bound events.
  Handler on_click = nullptr;       // ButtonEx: left press and release over the same button
  Handler on_mouse_down = nullptr;  // LabelEx: left button going down over it

  bool operator==(const UnitTemplate&) const = default;
};

struct WindowTemplate {
  std::string name = {};  // the window's identity, e.g. "HallWindow"
  int width = 0, height = 0;
  // The WindowEx frame.
  std::string title_text = {};
  Bytes background_picture = {};
  int background_mode = 1;  // 1 plain stretch, 0 stretch with the kit's translucent gradient
  int drag_mode = 1;        // 1: the title bar drags the window
  bool minimise_button = true;
  bool resizable = true;
  // Units in drawing order: a later unit is drawn above an earlier one and takes the press.
  std::vector<UnitTemplate> units = {};
  Handler on_created = nullptr;
};

}  // namespace tw
