// What the SDL backend asks of X11 directly, kept apart from it: Xlib's headers define macros
// (None, Bool, Status) that clash with everything else.
#pragma once

#include <string>

struct SDL_SysWMmsg;
struct SDL_Window;

namespace tw {

// Keeps an X error about a window that is already gone from ending the program, and ends it
// with one message and exit code -1 when the display itself is lost. Installed once, before
// SDL starts.
void InstallX11ErrorHandler();

// True when a window manager runs on the X display that shows `window`.
bool X11WindowManagerRunning(SDL_Window* window);

// Tells the window manager to stop a move of `window` it was asked to start.
void X11CancelWindowManagerMove(SDL_Window* window);

// The X window that shows `window`; 0 elsewhere.
unsigned long X11WindowId(SDL_Window* window);

// Waits until the X connection that shows `window` has input for SDL to read, or until
// timeout_ms has passed (negative: no limit). False when the time ran out. Called only after
// SDL has read and queued everything that had arrived.
bool X11WaitForInput(SDL_Window* window, int timeout_ms);

// What an X pointer event (press, release, motion, entering or leaving a window) says: the
// window, the pointer's place in it and on the screen.
struct X11Pointer {
  bool motion = false;
  bool release = false;
  unsigned long window = 0;
  int x = 0, y = 0;
  int screen_x = 0, screen_y = 0;
};
// False for any event that is not a pointer event.
bool X11PointerEvent(const SDL_SysWMmsg& message, X11Pointer& pointer);

// The X server reports the pointer through its input extension instead of core events to a
// window that asked for them (SDL does, for some windows) unless the pointer is grabbed. Such
// an event's details live in data that SDL frees as soon as it has sent the event on, so they
// can only be read while it is being sent (`X11ReadDevicePointer`, from an event watch);
// `X11DevicePointerSerial` recognises the queued copy later. Both false for other events.
bool X11ReadDevicePointer(const SDL_SysWMmsg& message, X11Pointer& pointer,
                          unsigned long& serial);
bool X11DevicePointerSerial(const SDL_SysWMmsg& message, unsigned long& serial);

// Why the X display named by DISPLAY does not take a connection, in a few words.
std::string X11ConnectionProblem();

// Before `window` is first shown: tells the window manager that it is a dialog modal for
// `owner`, or for every window of the program when owner is null.
void X11MarkModal(SDL_Window* window, SDL_Window* owner);

// Brings `window` to the front with the keyboard focus. A window manager is asked to activate
// it with `time`, the X time of the player's last input: managers refuse an activation older
// than what the player did since, and SDL would send the time of the last input to that very
// window, none for a window the player has not touched. While the focus is in one of the
// program's windows (`focus_ours`) the program may move it itself, as it does without a manager.
void X11ActivateWindow(SDL_Window* window, unsigned long time, bool window_manager,
                       bool focus_ours);

// The X time of a press, a release or a key, or false for any other event. Reads an input
// extension event's details, so it is called while SDL sends the event (see above).
bool X11InputTime(const SDL_SysWMmsg& message, unsigned long& time);

}  // namespace tw
