// Kept apart from the SDL backend: Xlib's headers define macros (None, Bool, Status) that clash
// with everything else.
#include "platform/sdl/x11_errors.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace tw {

namespace {

// SDL wakes its own blocking wait by sending an event to one of our windows over a second X
// connection. When that window is destroyed at the same moment, the server answers BadWindow on
// that connection, and Xlib's default handler would end the whole program over a message to a
// window that no longer matters. Every other error still goes to the handler before ours.
XErrorHandler g_previous = nullptr;

int IgnoreVanishedWindows(Display* display, XErrorEvent* event) {
  if (event->error_code == BadWindow) return 0;
  return g_previous ? g_previous(display, event) : 0;
}

// The display went away (the X server ended or the connection broke). Xlib's own handler calls
// exit(), whose clean-up would close our windows through that dead connection and spin there
// for ever; end the program at once instead, with our fatal exit code.
int DisplayLost(Display*) {
  std::fputs("tarnwyld: the connection to the display was lost\n", stderr);
  std::fflush(stderr);
  std::_Exit(-1);
}

}  // namespace

void InstallX11ErrorHandler() {
  XErrorHandler previous = XSetErrorHandler(IgnoreVanishedWindows);
  if (previous != IgnoreVanishedWindows) g_previous = previous;
  XSetIOErrorHandler(DisplayLost);
}

}  // namespace tw
