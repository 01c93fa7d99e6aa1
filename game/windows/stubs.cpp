// Placeholder handlers until each window's unit defines them.
#include "game/windows/windows.h"

namespace tw {
}  // namespace tw
