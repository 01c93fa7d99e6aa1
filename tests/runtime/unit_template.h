// A throw-away template unit for the runtime's tests: kind, name, place and size.
#pragma once

#include <string>
#include <utility>

#include "kit/template.h"

namespace tw {

inline UnitTemplate Unit(ControlKind kind, std::string name, int x, int y, int w, int h) {
  UnitTemplate u;
  u.kind = kind;
  u.name = std::move(name);
  u.x = x;
  u.y = y;
  u.width = w;
  u.height = h;
  return u;
}

}  // namespace tw
