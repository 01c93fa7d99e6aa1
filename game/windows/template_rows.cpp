#include "game/windows/template_rows.h"

namespace tw {

std::vector<UnitTemplate> Units(std::initializer_list<UnitRow> rows) {
  std::vector<UnitTemplate> units;
  units.reserve(rows.size());
  for (const UnitRow& row : rows) {
    UnitTemplate& u = units.emplace_back();
    u.kind = row.kind;
    u.name = row.name;
    u.x = row.at.x;
    u.y = row.at.y;
    u.width = row.size.width;
    u.height = row.size.height;
    u.parent = row.parent;
    u.caption = row.caption;
    u.visible = row.visible;
    u.disabled = row.disabled;
    u.checked = row.checked;
    u.minimum = 0;
    u.maximum = row.maximum;
    u.position = row.position;
    u.picture = row.picture;
    u.fit_mode = 1;
    u.animate = row.animate;
    u.looks = row.looks;
    u.on_click = row.on_click;
    u.on_mouse_down = row.on_mouse_down;
  }
  return units;
}

Bytes AssetBytes(std::span<const std::uint8_t> asset) {
  return Bytes(asset.begin(), asset.end());
}

}  // namespace tw
