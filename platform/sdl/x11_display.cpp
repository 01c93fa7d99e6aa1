#include "platform/sdl/x11_display.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tw {

namespace {

// SDL wakes its own blocking wait by sending an event to one of our windows over a second X
// connection. When that window is destroyed at the same moment, the server answers BadWindow on
// that connection (often read only when SDL closes it at the end), and Xlib's default handler
// would end the whole program over a message to a window that no longer matters. Every other
// error still goes to the handler before ours.
XErrorHandler g_previous = nullptr;

int IgnoreVanishedWindows(Display* display, XErrorEvent* event) {
  if (event->error_code == BadWindow) return 0;
  // The focus given to a window that a window manager has just minimised.
  if (event->error_code == BadMatch && event->request_code == X_SetInputFocus) return 0;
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

bool X11WaitForInput(SDL_Window* window, int timeout_ms) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  Display* display = info.info.x11.display;
  // Xlib may hold events it read while waiting for a reply; they never show on the socket.
  if (XPending(display) > 0) return true;
  pollfd connection{ConnectionNumber(display), POLLIN, 0};
  // A signal ends the wait too (-1): SDL turns an interrupt into a quit event as it reads.
  return poll(&connection, 1, timeout_ms < 0 ? -1 : timeout_ms) != 0;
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

namespace {

// A pointer event of the input extension: its serial, or false.
bool DevicePointerCookie(const XEvent& event, unsigned long& serial) {
  const XGenericEventCookie& cookie = event.xcookie;
  if (cookie.type != GenericEvent) return false;
  static int opcode = -1;
  if (opcode == -1) {
    int first_event = 0, first_error = 0;
    if (!XQueryExtension(cookie.display, "XInputExtension", &opcode, &first_event, &first_error)) {
      opcode = -2;
    }
  }
  if (cookie.extension != opcode) return false;
  if (cookie.evtype != XI_Motion && cookie.evtype != XI_ButtonPress &&
      cookie.evtype != XI_ButtonRelease) {
    return false;
  }
  serial = cookie.serial;
  return true;
}

}  // namespace

bool X11ReadDevicePointer(const SDL_SysWMmsg& message, X11Pointer& pointer,
                          unsigned long& serial) {
  if (message.subsystem != SDL_SYSWM_X11 || !DevicePointerCookie(message.msg.x11.event, serial)) {
    return false;
  }
  const XGenericEventCookie& cookie = message.msg.x11.event.xcookie;
  const auto* device = static_cast<const XIDeviceEvent*>(cookie.data);
  if (!device) return false;
  pointer = {cookie.evtype == XI_Motion,
             cookie.evtype == XI_ButtonRelease && device->detail == Button1,
             device->event,
             static_cast<int>(device->event_x),
             static_cast<int>(device->event_y),
             static_cast<int>(device->root_x),
             static_cast<int>(device->root_y)};
  return true;
}

bool X11DevicePointerSerial(const SDL_SysWMmsg& message, unsigned long& serial) {
  return message.subsystem == SDL_SYSWM_X11 && DevicePointerCookie(message.msg.x11.event, serial);
}

bool X11InputTime(const SDL_SysWMmsg& message, unsigned long& time) {
  if (message.subsystem != SDL_SYSWM_X11) return false;
  const XEvent& event = message.msg.x11.event;
  switch (event.type) {
    case ButtonPress:
    case ButtonRelease:
      time = event.xbutton.time;
      return true;
    case KeyPress:
    case KeyRelease:
      time = event.xkey.time;
      return true;
    default:
      break;
  }
  unsigned long serial = 0;
  if (!DevicePointerCookie(event, serial) || event.xcookie.evtype == XI_Motion) return false;
  const auto* device = static_cast<const XIDeviceEvent*>(event.xcookie.data);
  if (!device) return false;
  time = device->time;
  return true;
}

void X11MarkModal(SDL_Window* window, SDL_Window* owner) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  const Window xwindow = info.info.x11.window;
  // Transient for the root window: for every window of the program's group (SDL puts all of
  // its windows in one).
  const unsigned long owner_window = owner ? X11WindowId(owner) : 0;
  XSetTransientForHint(display, xwindow, owner_window ? owner_window : DefaultRootWindow(display));
  const Atom dialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  XChangeProperty(display, xwindow, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&dialog), 1);
  // The manager reads the state as it maps the window; SDL has set it already.
  const Atom modal = XInternAtom(display, "_NET_WM_STATE_MODAL", False);
  XChangeProperty(display, xwindow, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32,
                  PropModeAppend, reinterpret_cast<const unsigned char*>(&modal), 1);
  XFlush(display);
}

void X11ActivateWindow(SDL_Window* window, unsigned long time, bool window_manager,
                       bool focus_ours) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  const Window xwindow = info.info.x11.window;
  XRaiseWindow(display, xwindow);
  if (window_manager) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = xwindow;
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;  // asked by a normal application
    event.xclient.data.l[1] = static_cast<long>(time);
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
  }
  XWindowAttributes attributes;
  if ((!window_manager || focus_ours) && XGetWindowAttributes(display, xwindow, &attributes) &&
      attributes.map_state == IsViewable) {
    // The current time: a focus change the manager made since the player's input would make
    // the server ignore one with that input's time.
    XSetInputFocus(display, xwindow, RevertToParent, CurrentTime);
  }
  XFlush(display);
}

std::string X11ConnectionProblem() {
  const char* env = std::getenv("DISPLAY");
  const std::string name = env ? env : "";
  const std::string where = "the X server at " + name;
  // Only a display on this machine (":0", "unix:0") can be looked for; its server listens on a
  // socket named after the display's number. Xlib's own failure leaves no reliable reason.
  std::string::size_type colon = name.rfind(':');
  const std::string host = colon == std::string::npos ? name : name.substr(0, colon);
  if (colon == std::string::npos || !(host.empty() || host == "unix")) {
    return where + " did not accept the connection";
  }
  const std::string number = name.substr(colon + 1, name.find('.', colon) - colon - 1);
  const std::string path = "/tmp/.X11-unix/X" + number;
  bool listening = false;
  for (bool abstract : {true, false}) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An abstract socket's name starts with a zero byte.
    const std::string socket_name = (abstract ? std::string(1, '\0') : std::string()) + path;
    if (socket_name.size() > sizeof address.sun_path) continue;
    std::memcpy(address.sun_path, socket_name.data(), socket_name.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) continue;
    const socklen_t size =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + socket_name.size());
    listening = connect(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0;
    close(fd);
    if (listening) break;
  }
  if (!listening) return where + " is not there (nothing listens on " + path + ")";
  return where + " closed the connection while it was being set up";
}

}  // namespace tw
