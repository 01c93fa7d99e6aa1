// The input the kit understands, in its own terms: which mouse button and which of the few keys
// an edit box acts on. A backend translates its events into these.
#pragma once

namespace tw {

enum class MouseButton { Left, Right, Middle };
enum class Key { Backspace, Delete, Left, Right, Home, End, Enter, Escape, Space, Tab, Other };

}  // namespace tw
