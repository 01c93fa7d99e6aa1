/*
 * Builds window and unit templates field by field. Unit fills in a unit's kind, name, place, size
 * and caption. Button, Label, Group, Radio and PictureBox each start from Unit and then set only
 * what their kind adds, while Frame does the same for a window's own settings. Each function
 * returns its template by value, moving the strings and bytes in.
 */
#include "game/windows/template_parts.h"

#include <utility>

namespace tw::parts {

Bytes AssetBytes(std::span<const std::uint8_t> asset) {
  return Bytes(asset.begin(), asset.end());
}

WindowTemplate Frame(std::string name, int width, int height, std::string title, Bytes background,
                     int background_mode) {
  WindowTemplate t;
  t.name = std::move(name);
  t.width = width;
  t.height = height;
  t.title_text = std::move(title);
  t.background_picture = std::move(background);
  t.background_mode = background_mode;
  // Every frame built here gets drag mode 1 and is resizable, and no argument can change either
  // setting.
  t.drag_mode = 1;
  t.resizable = true;
  return t;
}

UnitTemplate Unit(ControlKind kind, std::string name, int x, int y, int width, int height,
                  std::string caption) {
  UnitTemplate u;
  u.kind = kind;
  u.name = std::move(name);
  u.x = x;
  u.y = y;
  u.width = width;
  u.height = height;
  u.caption = std::move(caption);
  return u;
}

UnitTemplate Button(std::string name, int x, int y, int width, int height, std::string caption,
                    Handler on_click) {
  UnitTemplate u =
      Unit(ControlKind::ButtonEx, std::move(name), x, y, width, height, std::move(caption));
  u.on_click = on_click;
  return u;
}

UnitTemplate Label(std::string name, int x, int y, int width, int height, std::string caption,
                   int alignment) {
  UnitTemplate u =
      Unit(ControlKind::LabelEx, std::move(name), x, y, width, height, std::move(caption));
  // The int is cast to Alignment unchecked, so callers keep it within the enum's values, 0..8 as
  // the header says.
  u.looks.alignment = static_cast<Alignment>(alignment);
  u.looks.word_wrap = true;
  return u;
}

UnitTemplate Group(std::string name, int x, int y, int width, int height, std::string caption) {
  UnitTemplate u =
      Unit(ControlKind::MinutesboxEx, std::move(name), x, y, width, height, std::move(caption));
  u.looks.default_font = true;
  return u;
}

UnitTemplate Radio(std::string name, int x, int y, int width, int height, std::string caption,
                   bool checked) {
  UnitTemplate u =
      Unit(ControlKind::RadiobuttonsEx, std::move(name), x, y, width, height, std::move(caption));
  u.checked = checked;
  u.looks.default_font = true;
  return u;
}

UnitTemplate PictureBox(std::string name, int x, int y, int width, int height, Bytes picture) {
  // No caption is passed, so Unit's empty default caption stays.
  UnitTemplate u = Unit(ControlKind::PictureEx, std::move(name), x, y, width, height);
  u.picture = std::move(picture);
  u.fit_mode = 1;
  u.animate = false;
  return u;
}

}  // namespace tw::parts
