/*
 * Keeps the single process-wide backend in a function-local static slot, which InstallBackend
 * replaces (destroying any earlier one) and CurrentBackend reads, null until installed;
 * OpenBackend reports an unset factory as an error.
 */
#include "platform/backend.h"

#include <algorithm>

namespace tw {

namespace {
std::unique_ptr<Backend>& Slot() {
  static std::unique_ptr<Backend> backend;
  return backend;
}
BackendFactory g_factory = nullptr;
}  // namespace

void InstallBackend(std::unique_ptr<Backend> backend) {
  Slot() = std::move(backend);
}
Backend* CurrentBackend() {
  return Slot().get();
}

void SetBackendFactory(BackendFactory factory) {
  g_factory = factory;
}
std::unique_ptr<Backend> OpenBackend(std::string& error) {
  if (!g_factory) {
    error = "cannot open a display (this program has no display backend)";
    return nullptr;
  }
  return g_factory(error);
}

// On a free 1280 x 1024 area, a 1400 x 600 window gets margins -60 and 212, so it sits at (0,
// 212).
Rect PlaceWindow(Rect free, int width, int height) {
  // Halves taken wide, so that no size overflows; a negative margin means it does not fit.
  const long long margin_x = (static_cast<long long>(free.w) - width) / 2;
  const long long margin_y = (static_cast<long long>(free.h) - height) / 2;
  return Rect{static_cast<int>(free.x + std::max(0LL, margin_x)),
              static_cast<int>(free.y + std::max(0LL, margin_y)), width, height};
}

}  // namespace tw
