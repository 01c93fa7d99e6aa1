#include "platform/sdl/x11_display.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// The single window a property of `window` names, or 0.
Window WindowProperty(Display* display, Window window, Atom property) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  Window result = 0;
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format,
                         &count, &left, &data) == Success &&
      type == XA_WINDOW && format == 32 && count == 1 && data) {
    result = *reinterpret_cast<Window*>(data);
  }
  if (data) XFree(data);
  return result;
}

}  // namespace

void InstallX11ErrorHandler() {
  XErrorHandler previous = XSetErrorHandler(IgnoreVanishedWindows);
  if (previous != IgnoreVanishedWindows) g_previous = previous;
  XSetIOErrorHandler(DisplayLost);
}

bool X11WindowManagerRunning(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* display = info.info.x11.display;
  // A running manager that follows the desktop conventions names a window of its own on the
  // root window, and that window names itself again; a stale property left by a manager that
  // has gone names a window that no longer exists (BadWindow, which our handler ignores).
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  const Window child = WindowProperty(display, DefaultRootWindow(display), check);
  return child != 0 && WindowProperty(display, child, check) == child;
}

void X11CancelWindowManagerMove(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  constexpr long kMoveResizeCancel = 11;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = info.info.x11.window;
  event.xclient.message_type = XInternAtom(display, "_NET_WM_MOVERESIZE", False);
  event.xclient.format = 32;
  event.xclient.data.l[2] = kMoveResizeCancel;
  event.xclient.data.l[3] = Button1;
  event.xclient.data.l[4] = 1;  // asked by a normal application
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
}

unsigned long X11WindowId(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

bool X11PointerEvent(const SDL_SysWMmsg& message, X11Pointer& pointer) {
  if (message.subsystem != SDL_SYSWM_X11) return false;
  const XEvent& event = message.msg.x11.event;
  pointer = X11Pointer{};
  switch (event.type) {
    case ButtonPress:
    case ButtonRelease:
      pointer = {false, event.type == ButtonRelease && event.xbutton.button == Button1,
                 event.xbutton.window, event.xbutton.x, event.xbutton.y, event.xbutton.x_root,
                 event.xbutton.y_root};
      return true;
    case MotionNotify:
      pointer = {true, false, event.xmotion.window, event.xmotion.x, event.xmotion.y,
                 event.xmotion.x_root, event.xmotion.y_root};
      return true;
    case EnterNotify:
    case LeaveNotify:
      pointer = {false, false, event.xcrossing.window, event.xcrossing.x, event.xcrossing.y,
                 event.xcrossing.x_root, event.xcrossing.y_root};
      return true;
    default:
      return false;
  }
}

std::string X11ConnectionProblem() {
  const char* name = std::getenv("DISPLAY");
  const std::string where = std::string("the X server at ") + (name ? name : "");
  errno = 0;
  Display* display = XOpenDisplay(nullptr);
  const int error = errno;
  if (display) {
    XCloseDisplay(display);
    return where + " accepted a connection only later";
  }
  if (error == ENOENT || error == ECONNREFUSED) {
    return where + " is not there (" + std::strerror(error) + ")";
  }
  return where + " closed the connection while it was being set up";
}

}  // namespace tw
