// Control properties by name, shared by the kit's controls and the runtime's ReadProperty and
// WriteProperty.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "kit/template.h"

namespace tw {

enum class Property {
  Caption,
  Content,
  Maximum,
  Minimum,
  Position,
  Checked,
  Picture,
  FitMode,
  Animate,
  Visible,
  Disabled,
};

std::string_view PropertyName(Property property);

// A property's value: a text, a whole number, a logical or a picture's bytes. The default value
// (an empty text) is what reads of a window that is not loaded give.
using PropertyValue = std::variant<std::string, int, bool, Bytes>;

// Which of those a property holds, in PropertyValue's order. The kit takes a write only in the
// property's own kind; the runtime converts what the game writes, with the game's number rules.
enum class ValueKind { Text, Number, Logical, Bytes };
ValueKind KindOf(Property property);

}  // namespace tw
