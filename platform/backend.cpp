#include "platform/backend.h"

namespace tw {

namespace {
std::unique_ptr<Backend>& Slot() {
  static std::unique_ptr<Backend> backend;
  return backend;
}
}  // namespace

void InstallBackend(std::unique_ptr<Backend> backend) {
  Slot() = std::move(backend);
}
Backend* CurrentBackend() {
  return Slot().get();
}
std::unique_ptr<Backend> ReleaseBackend() {
  return std::move(Slot());
}

}  // namespace tw
