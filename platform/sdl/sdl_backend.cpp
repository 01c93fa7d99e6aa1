// The real screen: one borderless SDL2 window per game window, each showing its canvas through
// the window surface. Every SDL type and every translation of SDL input into the kit's terms
// lives in this file.
#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/x11_display.h"

namespace tw {
namespace {

Key MapKey(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_BACKSPACE:
      return Key::Backspace;
    case SDLK_DELETE:
      return Key::Delete;
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    case SDLK_HOME:
      return Key::Home;
    case SDLK_END:
      return Key::End;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::Enter;
    case SDLK_ESCAPE:
      return Key::Escape;
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_TAB:
      return Key::Tab;
    default:
      return Key::Other;
  }
}

bool MapButton(Uint8 sdl_button, MouseButton& button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT:
      button = MouseButton::Left;
      return true;
    case SDL_BUTTON_RIGHT:
      button = MouseButton::Right;
      return true;
    case SDL_BUTTON_MIDDLE:
      button = MouseButton::Middle;
      return true;
    default:
      return false;
  }
}

class SdlBackend final : public Backend {
 public:
  explicit SdlBackend(bool x11) : m_x11(x11) {
    // X11 pointer events carry the pointer's screen position; SDL hands them over only as
    // system events, each just before the mouse event SDL makes of it.
    if (m_x11) {
      SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
      SDL_SetEventFilter(&SdlBackend::KeepPointerMessages, this);
    }
  }
  ~SdlBackend() override {
    for (auto& [handle, window] : m_windows) SDL_DestroyWindow(window);
    m_windows.clear();
    if (m_icon) SDL_FreeSurface(m_icon);
    SDL_Quit();
    SDL_SetEventFilter(nullptr, nullptr);
  }
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  std::uint64_t Ticks() override { return SDL_GetTicks64(); }

  int OpenWindow(int width, int height, std::string& error) override {
    width = std::max(1, width);
    height = std::max(1, height);
    // Centred on the part of the screen the desktop leaves free (on X11 SDL reads the window
    // manager's work area, _NET_WORKAREA), never with the title bar off it. A Wayland compositor
    // places every window itself: a client cannot, and SDL ignores the position there.
    const Rect at = PlaceWindow(FreeArea(), width, height);
    // The kit draws the whole frame itself, title bar included, so the window has no border and
    // an empty system title.
    SDL_Window* window =
        SDL_CreateWindow("", at.x, at.y, width, height, SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
    if (!window) {
      error = SDL_GetError();
      return 0;
    }
    // The titles stay empty, so the icon is what a taskbar or a window list shows (on Wayland the
    // compositor finds it from the class name instead; SDL sets no icon there).
    if (m_icon) SDL_SetWindowIcon(window, m_icon);
    const int handle = m_next_handle++;
    m_windows[handle] = window;
    m_by_sdl_id[SDL_GetWindowID(window)] = handle;
    if (m_x11) m_by_x11_id[X11WindowId(window)] = handle;
    // Whether a window manager moves our windows is decided afresh for each new window, so a
    // manager started or ended while the game runs is taken into account from the next one on.
    // On X11 a manager announces itself on the root window; a Wayland compositor always places
    // the windows, and a program cannot move its own there.
    m_window_manager = !m_x11 || X11WindowManagerRunning(window);
    SDL_SetWindowHitTest(window, &SdlBackend::HitTest, this);
    return handle;
  }

  void ShowWindow(int window) override {
    if (SDL_Window* w = Find(window)) SDL_ShowWindow(w);
  }

  void CloseWindow(int window) override {
    auto found = m_windows.find(window);
    if (found == m_windows.end()) return;
    m_by_sdl_id.erase(SDL_GetWindowID(found->second));
    std::erase_if(m_by_x11_id, [&](const auto& entry) { return entry.second == window; });
    SDL_DestroyWindow(found->second);
    m_windows.erase(found);
    m_drag_areas.erase(window);
  }

  bool Present(int window, const Canvas& canvas, std::span<const Rect> rects,
               std::string& error) override {
    SDL_Window* w = Find(window);
    if (!w || canvas.width <= 0 || canvas.height <= 0 ||
        canvas.pixels.size() < static_cast<size_t>(canvas.width) * canvas.height) {
      return true;
    }
    // No surface means nothing of the window can ever reach the screen. SDL does not always
    // say why, and an older complaint must not stand in for the reason.
    SDL_ClearError();
    SDL_Surface* target = SDL_GetWindowSurface(w);
    if (!target) {
      error = SDL_GetError();
      return false;
    }
    // SDL only reads from a source surface; the cast lets it wrap the canvas without a copy.
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint32_t*>(canvas.pixels.data()), canvas.width, canvas.height, 32,
        canvas.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!source) return true;
    // Copy, not blend: the canvas is the window's whole picture.
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    int updated = 0;
    if (rects.empty()) {
      SDL_BlitSurface(source, nullptr, target, nullptr);
      updated = SDL_UpdateWindowSurface(w);
    } else {
      // Only the changed parts travel to the screen.
      m_update.clear();
      for (const Rect& r : rects) {
        SDL_Rect part{r.x, r.y, r.w, r.h};
        SDL_Rect at = part;
        SDL_BlitSurface(source, &part, target, &at);
        m_update.push_back(part);
      }
      updated = SDL_UpdateWindowSurfaceRects(w, m_update.data(), static_cast<int>(m_update.size()));
    }
    SDL_FreeSurface(source);
    if (updated != 0) {
      error = SDL_GetError();
      return false;
    }
    return true;
  }

  void MoveWindowBy(int window, int dx, int dy) override {
    SDL_Window* w = Find(window);
    if (!w) return;
    int x = 0, y = 0;
    SDL_GetWindowPosition(w, &x, &y);
    SDL_SetWindowPosition(w, x + dx, y + dy);
  }

  void RaiseWindow(int window) override {
    SDL_Window* w = Find(window);
    if (!w) return;
    if (m_x11) {
      X11ActivateWindow(w, m_input_time, m_window_manager, SDL_GetKeyboardFocus() != nullptr);
    } else {
      SDL_RaiseWindow(w);
    }
  }
  void MinimiseWindow(int window) override {
    if (SDL_Window* w = Find(window)) SDL_MinimizeWindow(w);
  }
  void RestoreWindow(int window) override {
    SDL_Window* w = Find(window);
    if (!w) return;
    SDL_RestoreWindow(w);
    // SDL asks for the focus as RaiseWindow would have without the player's time.
    if (m_x11) RaiseWindow(window);
  }
  bool IsMinimised(int window) override {
    SDL_Window* w = Find(window);
    return w && (SDL_GetWindowFlags(w) & SDL_WINDOW_MINIMIZED) != 0;
  }
  void SetModalFor(int window, int owner) override {
    SDL_Window* w = Find(window);
    if (!w) return;
    if (m_x11) {
      X11MarkModal(w, Find(owner));
    } else if (SDL_Window* o = Find(owner)) {
      SDL_SetWindowModalFor(w, o);
    }
  }
  void SetDragArea(int window, Rect area) override {
    if (Find(window)) m_drag_areas[window] = area;
  }

  bool WaitEvent(InputEvent& event, std::int64_t timeout_ms) override {
    const std::uint64_t deadline =
        timeout_ms >= 0 ? SDL_GetTicks64() + static_cast<std::uint64_t>(timeout_ms) : 0;
    for (;;) {
      SDL_Event sdl_event;
      std::int64_t left = -1;
      if (timeout_ms >= 0) {
        const std::uint64_t now = SDL_GetTicks64();
        left = deadline > now ? static_cast<std::int64_t>(deadline - now) : 0;
      }
      if (!NextEvent(sdl_event, left)) return false;
      event = InputEvent{};
      if (Translate(sdl_event, event)) return true;
      // Events the game has no use for are skipped without giving up the rest of the wait.
      if (timeout_ms >= 0 && SDL_GetTicks64() >= deadline) return false;
    }
  }

  bool DrawsContinuously() const override { return true; }

  void SetTextInput(bool on) override {
    if (on == m_text_input) return;
    m_text_input = on;
    if (on) {
      SDL_StartTextInput();
    } else {
      SDL_StopTextInput();
    }
  }

  void SetIcon(const Canvas& icon) override {
    if (m_icon) SDL_FreeSurface(m_icon);
    m_icon = nullptr;
    if (icon.width <= 0 || icon.height <= 0 ||
        icon.pixels.size() < static_cast<size_t>(icon.width) * icon.height) {
      return;
    }
    // A copy: SDL reads the icon again for every window opened later.
    m_icon =
        SDL_CreateRGBSurfaceWithFormat(0, icon.width, icon.height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!m_icon) return;
    for (int y = 0; y < icon.height; ++y) {
      std::memcpy(
          static_cast<std::uint8_t*>(m_icon->pixels) + static_cast<size_t>(y) * m_icon->pitch,
          icon.pixels.data() + static_cast<size_t>(y) * icon.width,
          static_cast<size_t>(icon.width) * 4);
    }
  }

 private:
  // The part of the screen the desktop leaves free for windows: the first display's usable
  // bounds, else the whole display; empty when SDL knows neither.
  static Rect FreeArea() {
    SDL_Rect area{};
    if (SDL_GetDisplayUsableBounds(0, &area) != 0 || area.w <= 0 || area.h <= 0) {
      if (SDL_GetDisplayBounds(0, &area) != 0) return Rect{};
    }
    return Rect{area.x, area.y, area.w, area.h};
  }

  SDL_Window* Find(int window) const {
    auto found = m_windows.find(window);
    return found == m_windows.end() ? nullptr : found->second;
  }

  int HandleOf(Uint32 sdl_id) const {
    auto found = m_by_sdl_id.find(sdl_id);
    return found == m_by_sdl_id.end() ? 0 : found->second;
  }

  // The next SDL event within wait_ms (negative: no limit); false when none came in time.
  bool NextEvent(SDL_Event& event, std::int64_t wait_ms) {
    const int limit = static_cast<int>(std::min<std::int64_t>(wait_ms, INT_MAX));
    if (!m_x11 || m_windows.empty()) {
      if (wait_ms < 0) return SDL_WaitEvent(&event) != 0;
      return (wait_ms == 0 ? SDL_PollEvent(&event) : SDL_WaitEventTimeout(&event, limit)) != 0;
    }
    // On X11 the wait is our own. SDL's wait sends itself a message through the X server for
    // every event it queues while waiting, which doubles the wake-ups of every pointer move.
    const std::uint64_t deadline = wait_ms >= 0 ? SDL_GetTicks64() + wait_ms : 0;
    for (;;) {
      SDL_PumpEvents();
      if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return true;
      int left = -1;
      if (wait_ms >= 0) {
        const std::uint64_t now = SDL_GetTicks64();
        if (now >= deadline) return false;
        left = static_cast<int>(std::min<std::uint64_t>(deadline - now, INT_MAX));
      }
      if (!X11WaitForInput(m_windows.begin()->second, left)) return false;
    }
  }

  // Only the pointer's own X events are of use here; no other system event reaches the queue.
  // SDL's own wait sends itself a wake-up message through the X server for each event queued
  // while it waits, and that message came back as a system event of its own, queued while
  // waiting again: a round trip that could keep the game awake thousands of times a second.
  // The input extension's pointer events are kept too, with their details read here, while SDL
  // still holds them.
  static int KeepPointerMessages(void* data, SDL_Event* event) {
    if (event->type != SDL_SYSWMEVENT) return 1;
    auto* self = static_cast<SdlBackend*>(data);
    self->m_handled_pointer.reset();
    if (!event->syswm.msg) return 0;
    // The time of the player's last input, for asking the window manager to activate a window.
    unsigned long time = 0;
    if (X11InputTime(*event->syswm.msg, time)) self->m_input_time = time;
    X11Pointer pointer;
    if (X11PointerEvent(*event->syswm.msg, pointer)) {
      self->m_handled_pointer = pointer;
      return 1;
    }
    unsigned long serial = 0;
    if (!X11ReadDevicePointer(*event->syswm.msg, pointer, serial)) return 0;
    self->m_handled_pointer = pointer;
    auto& kept = self->m_device_pointers;
    kept.emplace_back(serial, pointer);
    // Bounded, should SDL ever drop the queued copies.
    if (kept.size() > 1024) kept.pop_front();
    return 1;
  }

  // A press in the drag area goes to the window manager, which moves the window; without one it
  // reaches the kit like any other press.
  static SDL_HitTestResult HitTest(SDL_Window* window, const SDL_Point* point, void* data) {
    auto* self = static_cast<SdlBackend*>(data);
    if (!self->m_window_manager) return SDL_HITTEST_NORMAL;
    auto area = self->m_drag_areas.find(self->HandleOf(SDL_GetWindowID(window)));
    if (area == self->m_drag_areas.end() || !area->second.Contains(point->x, point->y)) {
      return SDL_HITTEST_NORMAL;
    }
    self->m_manager_move = area->first;
    self->MatchRealPosition(window);
    return SDL_HITTEST_DRAGGABLE;
  }

  // SDL starts the manager's move from where it believes the window is. A manager that placed
  // the window elsewhere as it mapped it can leave SDL unaware (SDL misses a first move to the
  // screen's corner), and the drag would jump by the difference. The X pointer event being
  // handled tells where the window really is; SDL is put right first, which moves nothing.
  void MatchRealPosition(SDL_Window* window) {
    if (!m_handled_pointer) return;
    const X11Pointer pointer = *m_handled_pointer;
    m_handled_pointer.reset();
    if (pointer.window != X11WindowId(window)) return;
    int x = 0, y = 0;
    SDL_GetWindowPosition(window, &x, &y);
    const int real_x = pointer.screen_x - pointer.x, real_y = pointer.screen_y - pointer.y;
    if (real_x != x || real_y != y) SDL_SetWindowPosition(window, real_x, real_y);
  }

  // The pointer's screen position at the time of the event. SDL's global mouse state will not
  // do: on X11 it is not refreshed while a button is held, so a drag would never move. The X
  // event's own position is exact. Elsewhere the window's position plus the event's
  // coordinates serves, as no window moves itself there.
  void ScreenPosition(SDL_Window* window, InputEvent& event) {
    if (m_pointer_known) {
      m_pointer_known = false;
      event.screen_x = m_pointer.screen_x;
      event.screen_y = m_pointer.screen_y;
      return;
    }
    int x = 0, y = 0;
    if (window) SDL_GetWindowPosition(window, &x, &y);
    event.screen_x = x + event.x;
    event.screen_y = y + event.y;
  }

  // An X pointer event, seen before SDL makes its own mouse event of it. Motion is taken from
  // here: SDL drops a motion that leaves the pointer where it was in the window, and that is
  // every other step of a drag (the window has just moved by what the pointer moved).
  bool TranslateX11(const SDL_SysWMmsg& message, InputEvent& event) {
    m_pointer_known = X11PointerEvent(message, m_pointer) || DevicePointer(message, m_pointer);
    if (!m_pointer_known) return false;
    auto found = m_by_x11_id.find(m_pointer.window);
    if (found == m_by_x11_id.end()) return false;
    // The window manager takes the pointer a moment after it was asked to move the window. A
    // quick click is over before that and its release comes here: the manager must not start a
    // move that nobody holds the button for.
    if (m_pointer.release && m_manager_move == found->second) {
      m_manager_move = 0;
      if (SDL_Window* window = Find(found->second)) X11CancelWindowManagerMove(window);
    }
    if (!m_pointer.motion) return false;
    m_pointer_known = false;
    event.type = InputEvent::Type::MouseMove;
    event.window = found->second;
    event.x = m_pointer.x;
    event.y = m_pointer.y;
    event.screen_x = m_pointer.screen_x;
    event.screen_y = m_pointer.screen_y;
    return true;
  }

  // The kept details of an input extension pointer event read from the queue: they were kept
  // in the same order, and several events can share a serial number.
  bool DevicePointer(const SDL_SysWMmsg& message, X11Pointer& pointer) {
    unsigned long serial = 0;
    if (!X11DevicePointerSerial(message, serial)) return false;
    // Older ones left behind belong to events SDL dropped; a newer one to a later event.
    while (!m_device_pointers.empty() && m_device_pointers.front().first <= serial) {
      auto [kept_serial, kept] = m_device_pointers.front();
      m_device_pointers.pop_front();
      if (kept_serial == serial) {
        pointer = kept;
        return true;
      }
    }
    return false;
  }

  // Turns an SDL event into the kit's terms; false for events the game does not use.
  bool Translate(const SDL_Event& e, InputEvent& event) {
    using Type = InputEvent::Type;
    switch (e.type) {
      case SDL_QUIT:
        event.type = Type::Quit;
        return true;

      case SDL_SYSWMEVENT:
        return e.syswm.msg && TranslateX11(*e.syswm.msg, event);

      case SDL_WINDOWEVENT:
        event.window = HandleOf(e.window.windowID);
        if (event.window == 0) return false;
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            event.type = Type::CloseRequest;
            return true;
          case SDL_WINDOWEVENT_LEAVE:
            event.type = Type::MouseLeave;
            return true;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            event.type = Type::FocusGained;
            return true;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            event.type = Type::Expose;
            return true;
          default:
            return false;
        }

      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        event.window = HandleOf(e.button.windowID);
        if (event.window == 0 || !MapButton(e.button.button, event.button)) return false;
        event.type = e.type == SDL_MOUSEBUTTONDOWN ? Type::MouseDown : Type::MouseUp;
        event.x = e.button.x;
        event.y = e.button.y;
        ScreenPosition(SDL_GetWindowFromID(e.button.windowID), event);
        return true;

      case SDL_MOUSEMOTION:
        event.window = HandleOf(e.motion.windowID);
        if (event.window == 0 || m_x11) return false;
        event.type = Type::MouseMove;
        event.x = e.motion.x;
        event.y = e.motion.y;
        ScreenPosition(SDL_GetWindowFromID(e.motion.windowID), event);
        return true;

      case SDL_KEYDOWN: {
        event.window = HandleOf(e.key.windowID);
        if (event.window == 0) return false;
        const SDL_Keycode sym = e.key.keysym.sym;
        if ((e.key.keysym.mod & KMOD_CTRL) && sym == SDLK_v) {
          // Pasting arrives as typed text, so the edit box has one path for both.
          char* clipboard = SDL_GetClipboardText();
          event.text = clipboard ? clipboard : "";
          SDL_free(clipboard);
          if (event.text.empty()) return false;
          event.type = Type::TextInput;
          return true;
        }
        event.key = MapKey(sym);
        if (event.key == Key::Other) return false;
        event.type = Type::KeyDown;
        return true;
      }

      case SDL_TEXTINPUT:
        event.window = HandleOf(e.text.windowID);
        if (event.window == 0 || e.text.text[0] == '\0') return false;
        event.type = Type::TextInput;
        event.text = e.text.text;
        return true;

      default:
        return false;
    }
  }

  std::map<int, SDL_Window*> m_windows;
  std::map<Uint32, int> m_by_sdl_id;
  std::map<int, Rect> m_drag_areas;
  int m_next_handle = 1;
  bool m_text_input = false;
  std::vector<SDL_Rect> m_update;  // reused by every present
  const bool m_x11;
  bool m_window_manager = false;
  int m_manager_move = 0;  // the window the manager was last asked to move
  std::map<unsigned long, int> m_by_x11_id;
  // The last X pointer event, until the mouse event SDL made of it is read.
  bool m_pointer_known = false;
  X11Pointer m_pointer;
  std::deque<std::pair<unsigned long, X11Pointer>> m_device_pointers;
  // The X pointer event SDL is handling, seen just before it runs the hit test for it.
  std::optional<X11Pointer> m_handled_pointer;
  SDL_Surface* m_icon = nullptr;  // every new window's icon
  unsigned long m_input_time = 0;  // X time of the latest press or key
};

}  // namespace

namespace {

void SetHints(bool x11, bool wayland) {
  // The canvas reaches the screen through the window surface; without this SDL would set up an
  // OpenGL renderer behind it and load the whole GL stack at start-up.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Leave the desktop compositor alone; these are small windows, not a full-screen game.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // The runtime decides when the program ends: closing the last window is its business.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // A click that activates a window is also a press of what lies under the pointer.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Borderless windows need no decorations from a Wayland library (which would only look for
  // plug-ins and complain on stderr).
  SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
  // With one kind of display named, ask for that one alone: when it fails, SDL would go on to
  // probe the others (which print their own complaints) and settle on one that draws nowhere.
  if (x11 != wayland) SDL_SetHint(SDL_HINT_VIDEODRIVER, x11 ? "x11" : "wayland");
}

}  // namespace

// SDL connects to the session bus as it starts. Without one, libdbus would try to launch a bus
// of its own (a fork and a search of PATH for dbus-launch) that nothing here would use. Set
// while the program is still starting, before main: the display opens beside threads that read
// the environment (finding the font), and changing it under them would be a race.
const bool g_session_bus_settled = [] {
  if (!getenv("DBUS_SESSION_BUS_ADDRESS")) setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
  // The class name a taskbar groups the windows by and a Wayland compositor finds the game's
  // icon from, whatever the executable is called. SDL reads these, not hints.
  setenv("SDL_VIDEO_X11_WMCLASS", "tarnwyld", 1);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", "tarnwyld", 1);
  return true;
}();

std::unique_ptr<Backend> CreateSdlBackend(std::string& error) {
  // With neither display named, say so plainly rather than let SDL probe and complain.
  const char* x_display = SDL_getenv("DISPLAY");
  const char* wayland_display = SDL_getenv("WAYLAND_DISPLAY");
  const bool x11 = x_display && *x_display, wayland = wayland_display && *wayland_display;
  if (!x11 && !wayland) {
    error = "cannot open a display (no X11 or Wayland display; is DISPLAY set?)";
    return nullptr;
  }
  // Before SDL starts: SDL keeps the handler it finds and puts it back when it ends, and then
  // closes its connections. An error still on its way then (a wake-up sent to a window that is
  // gone) must meet our handler, not Xlib's, which would end the program with code 1.
  if (x11) InstallX11ErrorHandler();
  // An X server whose last client has just left resets itself, and drops the connections that
  // arrive meanwhile (a bare X server between two programs; a desktop always keeps clients).
  // A short wait gets past the reset. SDL_Quit forgets the hints, so each try sets them again.
  for (int attempt = 0;; ++attempt) {
    SetHints(x11, wayland);
    if (SDL_Init(SDL_INIT_VIDEO) == 0) break;
    std::string reported = SDL_GetError();
    SDL_Quit();
    if (attempt < 3) {
      SDL_Delay(100u << attempt);
      continue;
    }
    if (x11 && !wayland) reported += "; " + X11ConnectionProblem();
    error = "cannot open a display: " + reported;
    return nullptr;
  }
  // Without a display SDL falls back to drivers that draw nowhere ("offscreen", "dummy"); a game
  // nobody can see is no game, so those count as no display at all.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (driver != "x11" && driver != "wayland") {
    error = "cannot open a display (no X11 or Wayland display; is DISPLAY set?)";
    SDL_Quit();
    return nullptr;
  }
  // SDL has no window surface of its own on Wayland: it shows one through a renderer, which
  // SetHints forbids. There the canvas goes through one (the hint is read at the first present);
  // X11 keeps its plain surface and loads no graphics stack.
  if (driver == "wayland") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
  // SDL starts with text input on; edit boxes switch it on when they take the focus.
  SDL_StopTextInput();
  return std::make_unique<SdlBackend>(driver == "x11");
}

}  // namespace tw
