// The real screen's backend. Only this folder knows SDL; the header names no SDL type.
#pragma once

#include <memory>
#include <string>

#include "platform/backend.h"

namespace tw {

// Opens the SDL2 backend; nullptr with an error text when there is no display.
std::unique_ptr<Backend> CreateSdlBackend(std::string& error);

}  // namespace tw
