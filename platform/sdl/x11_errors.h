#pragma once

namespace tw {

// Keeps an X error about a window that is already gone from ending the program (see the .cpp).
void InstallX11ErrorHandler();

}  // namespace tw
