#include "platform/backend.h"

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

}  // namespace tw
