// The dispatcher: one turn draws what changed, waits for an event and hands it to its window; the
// message loop, the modal loop and the delay are that turn run until their end.
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kit/draw.h"
#include "platform/backend.h"
#include "runtime/runtime.h"
#include "runtime/services.h"
#include "runtime/window_state.h"

namespace tw {
namespace detail {

void (*g_present_hook)() = nullptr;
bool g_cannot_show = false;

// Brings the window's canvas up to now, drawing only the parts that changed since it was last
// drawn, and returns those parts.
std::vector<Rect> DrawWindow(LoadedWindow& window) {
  MarkActiveWindow();
  std::uint64_t now = Display().Ticks();
  Form& form = *window.form;
  const bool enabled = TakesInput(window);
  // Dimming or undimming touches every pixel.
  if (enabled != window.drawn_enabled) form.Invalidate();
  form.MarkTimedChanges(window.drawn_at, now);
  std::vector<Rect> drawn = DrawFormChanges(form, window.canvas, now, enabled);
  window.drawn_at = now;
  window.drawn_enabled = enabled;
  window.redraw_at = form.NextRedrawDeadline(now);
  return drawn;
}

// Shows the parts of the window's canvas (all of it when none are given). A window that cannot
// reach the screen ends the program: a game nobody can see would wait for ever.
void Present(const LoadedWindow& window, std::span<const Rect> parts) {
  std::string error;
  if (Display().Present(window.handle, window.canvas, parts, error)) return;
  g_cannot_show = true;
  FatalError("cannot show a window: " +
             (error.empty() ? std::string("the display gives it nothing to draw on") : error));
}

namespace {

// Draws and presents whatever changed, on a backend that shows every change.
void Repaint() {
  Backend& display = Display();
  if (!display.DrawsContinuously()) return;
  MarkActiveWindow();
  std::uint64_t now = display.Ticks();
  for (auto& w : State().windows) {
    if (!w->shown) continue;
    // A wake-up that comes late still draws the frame that is due, never skips it.
    if (w->form->NeedsDrawing() || w->drawn_enabled != TakesInput(*w) ||
        (w->redraw_at != 0 && w->redraw_at <= now)) {
      std::vector<Rect> drawn = DrawWindow(*w);
      if (drawn.empty()) continue;
      Present(*w, drawn);
      if (g_present_hook) g_present_hook();
    }
  }
}

std::int64_t NextAnimationWait(std::uint64_t now) {
  if (!Display().DrawsContinuously()) return -1;
  std::uint64_t best = 0;
  for (auto& w : State().windows) {
    if (!w->shown) continue;
    if (w->redraw_at != 0 && (best == 0 || w->redraw_at < best)) best = w->redraw_at;
  }
  if (best == 0) return -1;
  return best > now ? static_cast<std::int64_t>(best - now) : 0;
}

void UpdateTextInput() {
  bool wanted = false;
  for (auto& w : State().windows) {
    if (TakesInput(*w) && w->form->WantsTextInput()) wanted = true;
  }
  Display().SetTextInput(wanted);
}

// Tells the backend which part of each window drags it: a window that takes no input (behind a
// modal window or a message box) must not move either.
void UpdateDragAreas() {
  for (auto& w : State().windows) {
    const Rect area = TakesInput(*w) ? w->form->DragArea() : Rect{};
    const Rect& told = w->drag_area;
    if (area.x == told.x && area.y == told.y && area.w == told.w && area.h == told.h) continue;
    w->drag_area = area;
    Display().SetDragArea(w->handle, area);
  }
}

void Execute(const FormAction& action, LoadedWindow& window) {
  switch (action.kind) {
    case FormAction::Kind::None:
      break;
    case FormAction::Kind::CallHandler:
      if (action.handler) {
        PressNetworkScope network;
        action.handler();
      }
      break;
    case FormAction::Kind::Close:
      // The title bar's close button: the runtime's normal close path, no handler runs.
      if (window.message_box) {
        CloseTopMessageBox();
      } else {
        Destroy(window.serial);
      }
      break;
    case FormAction::Kind::Minimise:
      Display().MinimiseWindow(window.handle);
      break;
    case FormAction::Kind::MoveBy:
      Display().MoveWindowBy(window.handle, action.dx, action.dy);
      break;
  }
}

// Brings forward the newest window that takes input (the open message box or modal window),
// with the keyboard, restored when minimised.
void RaiseTopInputWindow() {
  auto& windows = State().windows;
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if (TakesInput(**it)) {
      BringForward(**it);
      return;
    }
  }
}

void HandleEvent(const InputEvent& event, bool in_delay) {
  using Type = InputEvent::Type;
  if (event.type == Type::Quit) {
    // A delay lets everything through but the quit request; it is served after the delay.
    if (in_delay) {
      State().quit_pending = true;
      return;
    }
    CloseAllWindows();
    return;
  }
  LoadedWindow* window = FindByHandle(event.window);
  if (!window) return;
  std::uint64_t now = Display().Ticks();
  Form& form = *window->form;
  switch (event.type) {
    case Type::Expose:
      form.Invalidate();
      return;
    case Type::CloseRequest:
      if (!TakesInput(*window)) return;
      Execute({FormAction::Kind::Close}, *window);
      return;
    case Type::MouseLeave:
      form.CancelInput();
      return;
    default:
      break;
  }
  if (!TakesInput(*window)) {
    // A window behind a modal one that is pressed or given the focus (a window manager may
    // just have raised it) brings the modal one forward in its place.
    if (event.type == Type::MouseDown || event.type == Type::FocusGained) RaiseTopInputWindow();
    return;
  }
  // Deep inside nested waits a press starts nothing more; a message box's button always works.
  form.HoldPresses(!window->message_box && State().nested_waits >= kMaxNestedWaits);
  FormAction action;
  switch (event.type) {
    case Type::FocusGained:
      // A window manager decides which window has the keyboard; the title bar follows it.
      Activate(*window);
      return;
    case Type::MouseDown:
      // Where no window manager raises the window pressed, the game does.
      if (ActiveWindow() != window) BringForward(*window);
      action = form.MouseDown(event.x, event.y, event.button, event.screen_x, event.screen_y, now);
      break;
    case Type::MouseUp:
      action = form.MouseUp(event.x, event.y, event.button, event.screen_x, event.screen_y);
      break;
    case Type::MouseMove:
      action = form.MouseMove(event.x, event.y, event.screen_x, event.screen_y);
      break;
    case Type::KeyDown:
      if (window->message_box &&
          (event.key == Key::Enter || event.key == Key::Space || event.key == Key::Escape)) {
        CloseTopMessageBox();
        return;
      }
      form.KeyDown(event.key, now);
      break;
    case Type::TextInput:
      form.TextInput(event.text, now);
      break;
    default:
      break;
  }
  // A handler run here may destroy any window, this one included: nothing touches it afterwards.
  Execute(action, *window);
}

}  // namespace

// One turn of the dispatcher: serve posted destructions, repaint, wait for one event (at most
// timeout_ms; negative: no limit) and handle it.
void DispatchOnce(std::int64_t timeout_ms, bool in_delay) {
  auto& state = State();
  if (!state.posted_destroys.empty()) {
    while (!state.posted_destroys.empty()) {
      std::uint64_t serial = state.posted_destroys.front();
      state.posted_destroys.pop_front();
      Destroy(serial);
    }
    return;
  }
  if (state.quit_pending && !in_delay) {
    state.quit_pending = false;
    CloseAllWindows();
    return;
  }
  Repaint();
  UpdateTextInput();
  UpdateDragAreas();
  Backend& display = Display();
  std::int64_t wait = timeout_ms;
  std::int64_t animation = NextAnimationWait(display.Ticks());
  if (animation >= 0 && (wait < 0 || animation < wait)) wait = animation;
  InputEvent event;
  if (display.WaitEvent(event, wait)) HandleEvent(event, in_delay);
}

// Disables every other window while `window` is open, runs the dispatcher until it is gone and
// gives the others back their earlier state.
void RunModalFor(std::uint64_t serial) {
  std::vector<std::pair<std::uint64_t, bool>> saved;
  for (auto& w : State().windows) {
    if (w->serial == serial) continue;
    saved.emplace_back(w->serial, w->enabled);
    w->enabled = false;
    w->form->CancelInput();
  }
  while (FindBySerial(serial)) DispatchOnce(-1, false);
  for (auto& [other, enabled] : saved) {
    if (LoadedWindow* w = FindBySerial(other)) {
      w->enabled = enabled;
    }
  }
  HandBackFocus();
}

}  // namespace detail

using namespace detail;

void RunMessageLoop() {
  while (!State().windows.empty()) DispatchOnce(-1, false);
}

void DelayPumpingEvents(int milliseconds) {
  if (milliseconds <= 0) return;
  Backend& display = Display();
  std::uint64_t end = display.Ticks() + static_cast<std::uint64_t>(milliseconds);
  ++State().nested_waits;
  while (display.Ticks() <= end) {
    std::uint64_t now = display.Ticks();
    DispatchOnce(static_cast<std::int64_t>(end + 1 - now), true);
  }
  --State().nested_waits;
}

}  // namespace tw
