// A throw-away template unit for the runtime's tests: kind, name, place and size.
#pragma once

#include <string>
#include <utility>

#include "kit/template.h"

namespace tw {

inline UnitTemplate Unit(ControlKind kind, std::string name, int x, int y, int w, int h) {
  return {.name = std::move(name), .kind = kind, .at = {x, y}, .size = {w, h}};
}

}  // namespace tw
