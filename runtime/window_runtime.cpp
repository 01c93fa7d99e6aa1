// The window runtime's windows: the state of the loaded windows and their lookups, which window
// is active, opening, showing, loading and destroying windows, and control properties.
#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "runtime/runtime.h"
#include "runtime/window_state.h"

namespace tw {
namespace detail {

RuntimeState& State() {
  static RuntimeState state;
  return state;
}

LoadedWindow* FindLoaded(WindowId name) {
  for (auto& w : State().windows) {
    if (!w->message_box && w->name == name) return w.get();
  }
  return nullptr;
}

LoadedWindow* FindByHandle(int handle) {
  for (auto& w : State().windows) {
    if (w->handle == handle) return w.get();
  }
  return nullptr;
}

LoadedWindow* FindBySerial(std::uint64_t serial) {
  for (auto& w : State().windows) {
    if (w->serial == serial) return w.get();
  }
  return nullptr;
}

namespace {

bool AnyMessageBoxAbove(const LoadedWindow& window) {
  // A message box is modal for the whole program; only the newest one takes input.
  bool seen = false;
  for (auto& w : State().windows) {
    if (w.get() == &window) {
      seen = true;
      continue;
    }
    if (w->message_box && (seen || !window.message_box)) return true;
  }
  return false;
}

}  // namespace

bool TakesInput(const LoadedWindow& window) {
  return window.enabled && !window.closing && window.shown && !AnyMessageBoxAbove(window);
}

void Activate(const LoadedWindow& window) {
  auto& order = State().activations;
  std::erase(order, window.serial);
  order.push_back(window.serial);
}

// The window the player works in: of those that take input, the one last activated (shown,
// pressed, loaded again or focused by a window manager), so closing a message box or a modal
// window hands the part back to the window the player came from. nullptr when none takes input.
LoadedWindow* ActiveWindow() {
  auto& order = State().activations;
  std::erase_if(order, [](std::uint64_t serial) { return !FindBySerial(serial); });
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    LoadedWindow* w = FindBySerial(*it);
    if (w->shown && TakesInput(*w)) return w;
  }
  return nullptr;
}

// Gives the keyboard to the active window, as closing the window that had it leaves the
// keyboard with no window of the game, or with one that takes no input.
void HandBackFocus() {
  if (LoadedWindow* active = ActiveWindow()) Display().RaiseWindow(active->handle);
}

// hand_back: when the window was the active one, the next active one takes the keyboard.
void Destroy(std::uint64_t serial, bool hand_back) {
  auto& windows = State().windows;
  auto it = std::find_if(windows.begin(), windows.end(),
                         [&](const auto& w) { return w->serial == serial; });
  if (it == windows.end()) return;
  hand_back = hand_back && ActiveWindow() == it->get();
  std::unique_ptr<LoadedWindow> window = std::move(*it);
  windows.erase(it);
  Display().CloseWindow(window->handle);
  if (hand_back) HandBackFocus();
}

// Activates the window and brings it forward with the keyboard: restored when minimised.
void BringForward(LoadedWindow& window) {
  Activate(window);
  Backend& display = Display();
  if (display.IsMinimised(window.handle)) {
    display.RestoreWindow(window.handle);
  } else {
    display.RaiseWindow(window.handle);
  }
}

// Tells every form whether it is the active window; its title bar shows it. A change marks the
// form for redrawing.
void MarkActiveWindow() {
  const LoadedWindow* active = ActiveWindow();
  for (auto& w : State().windows) w->form->SetActive(w.get() == active);
}

void CloseAllWindows() {
  while (!State().windows.empty()) Destroy(State().windows.back()->serial, false);
}

void Show(LoadedWindow& window) {
  Backend& display = Display();
  window.shown = true;
  Activate(window);
  if (display.DrawsContinuously()) {
    DrawWindow(window);
    Present(window, {});
  }
  display.ShowWindow(window.handle);
  display.RaiseWindow(window.handle);
  if (display.DrawsContinuously() && g_present_hook) g_present_hook();
}

// Shows a window that blocks others: modal for `owner`, or for every window when it is null.
void ShowModal(LoadedWindow& window, const LoadedWindow* owner) {
  Display().SetModalFor(window.handle, owner ? owner->handle : 0);
  Show(window);
}

// Opens the window on the display; nullptr with the display's reason when it refuses.
LoadedWindow* Open(const WindowTemplate& tpl, std::shared_ptr<const WindowTemplate> owned,
                   bool message_box, std::string& error) {
  Backend& display = Display();
  const int handle = display.OpenWindow(tpl.width, tpl.height, error);
  if (handle == 0) return nullptr;
  auto window = std::make_unique<LoadedWindow>();
  window->serial = State().next_serial++;
  window->name = tpl.name;
  window->owned_template = std::move(owned);
  window->tpl = &tpl;
  Startup& startup = PendingStartup();
  if (startup.first == &tpl && startup.form) {
    // Built and drawn while the display opened: its canvas shows it as of time 0.
    window->form = std::move(startup.form);
    window->canvas = std::move(startup.canvas);
    startup.first = nullptr;
  } else {
    window->form = std::make_unique<Form>(tpl, display.Ticks());
  }
  window->message_box = message_box;
  window->handle = handle;
  State().windows.push_back(std::move(window));
  return State().windows.back().get();
}

// A window nobody can see would leave the game waiting for ever.
LoadedWindow& OpenOrEnd(const WindowTemplate& tpl, std::shared_ptr<const WindowTemplate> owned,
                        bool message_box) {
  std::string error;
  LoadedWindow* window = Open(tpl, std::move(owned), message_box, error);
  if (!window) FatalError("cannot open a window: " + (error.empty() ? "refused" : error));
  return *window;
}

namespace {

const WindowTemplate* FindTemplate(WindowId name) {
  for (const WindowTemplate& t : State().templates) {
    if (t.name == name) return &t;
  }
  return nullptr;
}

[[maybe_unused]] void CheckedFailure(std::string_view what) {
#if TW_CHECKS
  FatalError(what);
#else
  std::cerr << "tarnwyld: " << what << "\n";
#endif
}

}  // namespace

}  // namespace detail

using namespace detail;

// ---- Windows ------------------------------------------------------------------------------------

bool LoadWindow(WindowId window, WindowId parent, bool modal) {
  (void)parent;  // every window is centred on the screen; a modal one belongs to its opener
  if (LoadedWindow* loaded = FindLoaded(window)) {
    BringForward(*loaded);
    return true;
  }
  const WindowTemplate* tpl = FindTemplate(window);
  if (!tpl) return false;
  if (PendingStartup().display_pending) OpenPendingDisplay(tpl);
  LoadedWindow& opened = OpenOrEnd(*tpl, nullptr, false);
  std::uint64_t serial = opened.serial;
  State().created_counts[tpl->name]++;
  if (tpl->on_created) tpl->on_created();
  LoadedWindow* still = FindBySerial(serial);
  if (!still) return true;
  if (!modal) {
    Show(*still);
    return true;
  }
  // Modal for the window the player was working in, the one that opened it.
  ShowModal(*still, ActiveWindow());
  RunModalFor(serial);
  return true;
}

void DestroyWindowDeferred(WindowId window) {
  LoadedWindow* loaded = FindLoaded(window);
  if (!loaded) return;
  loaded->closing = true;
  loaded->form->CancelInput();
  State().posted_destroys.push_back(loaded->serial);
}

bool IsWindowLoaded(WindowId window) {
  return FindLoaded(window) != nullptr;
}

// ---- Properties
// -----------------------------------------------------------------------------------

std::string AsText(const PropertyValue& value) {
  if (const std::string* s = std::get_if<std::string>(&value)) return *s;
  if (const int* i = std::get_if<int>(&value)) return ToText(*i);
  if (const bool* b = std::get_if<bool>(&value)) return *b ? "1" : "0";
  const Bytes& bytes = std::get<Bytes>(value);
  return std::string(bytes.begin(), bytes.end());
}

int AsInt(const PropertyValue& value) {
  if (const int* i = std::get_if<int>(&value)) return *i;
  if (const bool* b = std::get_if<bool>(&value)) return *b ? 1 : 0;
  if (const std::string* s = std::get_if<std::string>(&value)) return ToInt(*s);
  return 0;
}

bool AsBool(const PropertyValue& value) {
  return AsInt(value) == 1;
}

Bytes AsBytes(const PropertyValue& value) {
  if (const Bytes* b = std::get_if<Bytes>(&value)) return *b;
  if (const std::string* s = std::get_if<std::string>(&value)) return Bytes(s->begin(), s->end());
  return {};
}

PropertyValue ReadProperty(WindowId window, std::string_view control, Property property) {
  LoadedWindow* loaded = FindLoaded(window);
  if (!loaded) return std::string();
  PropertyValue value;
  if (!loaded->form->Read(control, property, value)) {
    CheckedFailure("no property " + std::string(PropertyName(property)) + " of a control " +
                   std::string(control) + " in " + std::string(window));
    return std::string();
  }
  return value;
}

void WriteProperty(WindowId window, std::string_view control, Property property,
                   PropertyValue value) {
  LoadedWindow* loaded = FindLoaded(window);
  if (!loaded) return;
  switch (KindOf(property)) {
    case ValueKind::Text:
      value = AsText(value);
      break;
    case ValueKind::Number:
      value = AsInt(value);
      break;
    case ValueKind::Logical:
      value = AsBool(value);
      break;
    case ValueKind::Bytes:
      // A picture comes as bytes already, often megabytes of them: moved, never copied.
      if (!std::holds_alternative<Bytes>(value)) value = AsBytes(value);
      break;
  }
  if (!loaded->form->Write(control, property, std::move(value), Display().Ticks())) {
    CheckedFailure("no property " + std::string(PropertyName(property)) + " of a control " +
                   std::string(control) + " in " + std::string(window));
  }
}

}  // namespace tw
