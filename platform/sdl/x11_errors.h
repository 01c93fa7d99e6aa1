#pragma once

namespace tw {

// Keeps an X error about a window that is already gone from ending the program, and ends it
// with one message and exit code -1 when the display itself is lost (see the .cpp).
void InstallX11ErrorHandler();

}  // namespace tw
