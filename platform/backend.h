// The one small interface between the runtime and a display: open, show and move windows,
// present a canvas, deliver input and tell the time. Two implementations: SDL2 (real windows)
// and headless (no screen, virtual clock, injected input).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "kit/canvas.h"
#include "kit/input.h"

namespace tw {

struct InputEvent {
  enum class Type {
    None,
    MouseDown,
    MouseUp,
    MouseMove,
    MouseLeave,
    KeyDown,
    TextInput,
    CloseRequest,  // the window manager asks to close the window
    Expose,        // the window needs presenting again
    FocusGained,   // the window took the keyboard focus (a window manager may have given it)
    Quit,          // the display is going away; the runtime closes every window
  };
  Type type = Type::None;
  int window = 0;                  // the backend's window handle
  int x = 0, y = 0;                // window coordinates
  int screen_x = 0, screen_y = 0;  // screen coordinates
  MouseButton button = MouseButton::Left;
  Key key = Key::Other;
  std::string text;  // TextInput: UTF-8
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Milliseconds since the backend started.
  virtual std::uint64_t Ticks() = 0;

  // Opens a window of the given size, not yet shown, centred on the part of the screen the
  // desktop leaves free (PlaceWindow). Returns its handle (> 0), or 0 with the display's reason
  // in `error` when the display refuses the window.
  virtual int OpenWindow(int width, int height, std::string& error) = 0;
  virtual void ShowWindow(int window) = 0;
  virtual void CloseWindow(int window) = 0;
  // Shows the given rectangles of the window's canvas (all of it when rects is empty); what
  // was shown elsewhere stays on the screen. False, with the display's reason in `error`, when
  // the window cannot reach the screen at all.
  virtual bool Present(int window, const Canvas& canvas, std::span<const Rect> rects,
                       std::string& error) = 0;
  virtual void MoveWindowBy(int window, int dx, int dy) = 0;
  // Brings the window to the front with the keyboard focus.
  virtual void RaiseWindow(int window) = 0;
  virtual void MinimiseWindow(int window) = 0;
  virtual void RestoreWindow(int window) = 0;
  virtual bool IsMinimised(int window) = 0;
  // Before the window is first shown: it is a dialog modal for `owner`, or for every window of
  // the program when owner is 0, so that a window manager keeps it above them and gives it the
  // focus they are offered.
  virtual void SetModalFor(int window, int owner) = 0;
  // The part of the window, in window coordinates, that drags it (its title bar without the
  // buttons); empty while the window takes no input. Where a window manager runs, it moves the
  // window from there; elsewhere the presses reach the kit, which drags the window itself.
  virtual void SetDragArea(int window, Rect area) = 0;

  // Waits for the next input event, at most timeout_ms (negative: no limit). Returns false when
  // the time ran out first.
  virtual bool WaitEvent(InputEvent& event, std::int64_t timeout_ms) = 0;

  // True when every change should be drawn and presented at once (a real screen). The headless
  // backend draws only when a test asks for a canvas.
  virtual bool DrawsContinuously() const = 0;
  virtual void SetTextInput(bool on) = 0;

  // The picture a taskbar or a window list shows for every window opened from now on.
  virtual void SetIcon(const Canvas& icon) { (void)icon; }
};

// Where a window of the given size goes in the free part of the screen: centred, but a window
// that does not fit keeps its top left (and so its title bar) on the free part. Returns the
// top-left corner as a rectangle of the window's size.
Rect PlaceWindow(Rect free, int width, int height);

// The backend the runtime uses. Tests install a headless one before RuntimeInit; otherwise
// RuntimeInit opens one through the factory the program set.
void InstallBackend(std::unique_ptr<Backend> backend);
Backend* CurrentBackend();

// Opens a display backend; nullptr with an error text when there is no display.
using BackendFactory = std::unique_ptr<Backend> (*)(std::string& error);
// The program picks its display here (the executable: the SDL backend), so the runtime itself
// links no display library.
void SetBackendFactory(BackendFactory factory);
// Opens a backend through the factory; nullptr with an error text when none is set or it fails.
std::unique_ptr<Backend> OpenBackend(std::string& error);

}  // namespace tw
