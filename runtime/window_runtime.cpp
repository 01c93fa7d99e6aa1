// The window runtime: loading and destroying windows, the message loop (the same dispatcher
// nested for modal windows, message boxes and delays), control properties, message boxes and
// the program's start and end.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "base/threads.h"
#include "kit/draw.h"
#include "kit/font.h"
#include "kit/skin.h"
#include "platform/backend.h"
#include "runtime/runtime.h"
#include "runtime/services.h"
#include "runtime/testing.h"

namespace tw {

namespace {

struct LoadedWindow {
  std::uint64_t serial = 0;
  std::string name;
  std::shared_ptr<const WindowTemplate> owned_template;  // message boxes build their own
  const WindowTemplate* tpl = nullptr;
  std::unique_ptr<Form> form;
  int handle = 0;
  bool closing = false;  // destruction requested and not yet served
  bool enabled = true;   // false while a modal window or message box is open above it
  bool shown = false;
  bool message_box = false;
  Canvas canvas;                // what the screen shows, kept between repaints
  std::uint64_t drawn_at = 0;   // the time the canvas shows
  bool drawn_enabled = true;    // whether the canvas shows the window dimmed
  std::uint64_t redraw_at = 0;  // when the drawing changes by itself next (animation, caret)
  Rect drag_area;               // as last told to the backend
};

struct RuntimeState {
  std::vector<WindowTemplate> templates;
  std::vector<std::unique_ptr<LoadedWindow>> windows;  // in load order
  std::deque<std::uint64_t> posted_destroys;
  std::vector<void (*)()> exit_routines;
  bool exit_routines_ran = false;
  bool quit_pending = false;
  std::uint64_t next_serial = 1;
  std::vector<std::uint64_t> activations;  // windows by when they were last shown or pressed
  std::vector<MessageRecord> message_log;
  std::map<std::string, int, std::less<>> created_counts;
};

void (*g_present_hook)() = nullptr;

RuntimeState& State() {
  static RuntimeState state;
  return state;
}

// A real display opens with the first window, and that window's controls and canvas are built
// while it opens: SDL's set-up mostly waits for the X server, the building mostly decodes and
// draws. What the worker made waits here for the window to open.
struct Startup {
  bool display_pending = false;
  const WindowTemplate* first = nullptr;
  std::unique_ptr<Form> form;
  Canvas canvas;
};

Startup& PendingStartup() {
  static Startup startup;
  return startup;
}

// Opens the display RuntimeInit left for later, building first's form (when given) and finding
// the font meanwhile. Ends the program as RuntimeInit did when either fails.
void OpenPendingDisplay(const WindowTemplate* first) {
  Startup& startup = PendingStartup();
  startup.display_pending = false;
  std::string font_error;
  bool fonts_ok = false;
  // Three at once: the font is found, the window's pictures decoded, the display opened. Where
  // no thread can start (a process limit), each is done in turn on this one instead.
  std::thread fonts = StartOrRun([&] { fonts_ok = InitFonts(font_error); });
  std::thread worker = StartOrRun([&] {
    // The display's clock starts as it opens: time 0 is the moment the window began.
    auto form = first ? std::make_unique<Form>(*first, 0) : nullptr;
    if (fonts.joinable()) fonts.join();
    if (!fonts_ok || !form) return;
    DrawForm(*form, startup.canvas, 0, true);
    startup.form = std::move(form);
    startup.first = first;
  });
  std::string error;
  std::unique_ptr<Backend> backend = OpenBackend(error);
  if (worker.joinable()) worker.join();
  if (!backend) FatalError(error.empty() ? "cannot open a display" : error);
  InstallBackend(std::move(backend));
  if (!fonts_ok) FatalError(font_error);
}

Backend& Display() {
  Backend* backend = CurrentBackend();
  if (!backend && PendingStartup().display_pending) {
    OpenPendingDisplay(nullptr);
    backend = CurrentBackend();
  }
  if (!backend) FatalError("the window runtime is not initialised");
  return *backend;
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

bool TakesInput(const LoadedWindow& window) {
  return window.enabled && !window.closing && window.shown && !AnyMessageBoxAbove(window);
}

void Destroy(std::uint64_t serial) {
  auto& windows = State().windows;
  auto it = std::find_if(windows.begin(), windows.end(),
                         [&](const auto& w) { return w->serial == serial; });
  if (it == windows.end()) return;
  std::unique_ptr<LoadedWindow> window = std::move(*it);
  windows.erase(it);
  Display().CloseWindow(window->handle);
}

void Activate(const LoadedWindow& window) {
  auto& order = State().activations;
  std::erase(order, window.serial);
  order.push_back(window.serial);
}

// Tells every form whether it is the active window: of those that take input, the one last
// shown or pressed, so closing a message box or a modal window hands the title back to the
// window the player came from. A change marks the form for redrawing.
void MarkActiveWindow() {
  auto& order = State().activations;
  std::erase_if(order, [](std::uint64_t serial) { return !FindBySerial(serial); });
  const LoadedWindow* active = nullptr;
  for (auto it = order.rbegin(); it != order.rend() && !active; ++it) {
    const LoadedWindow* w = FindBySerial(*it);
    if (w->shown && TakesInput(*w)) active = w;
  }
  for (auto& w : State().windows) w->form->SetActive(w.get() == active);
}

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
      display.Present(w->handle, w->canvas, drawn);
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

void CloseTopMessageBox();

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

// Brings forward the newest window that takes input: the open message box or modal window.
void RaiseTopInputWindow() {
  auto& windows = State().windows;
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if (TakesInput(**it)) {
      Display().RaiseWindow((*it)->handle);
      return;
    }
  }
}

void CloseAllWindows() {
  while (!State().windows.empty()) Destroy(State().windows.back()->serial);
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
    // A press on a window behind a modal one brings the modal one forward, as a window manager
    // may just have raised the window that was pressed.
    if (event.type == Type::MouseDown) RaiseTopInputWindow();
    return;
  }
  FormAction action;
  switch (event.type) {
    case Type::MouseDown:
      Activate(*window);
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
}

void Show(LoadedWindow& window) {
  Backend& display = Display();
  window.shown = true;
  Activate(window);
  if (display.DrawsContinuously()) {
    DrawWindow(window);
    display.Present(window.handle, window.canvas, {});
  }
  display.ShowWindow(window.handle);
  display.RaiseWindow(window.handle);
  if (display.DrawsContinuously() && g_present_hook) g_present_hook();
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

const WindowTemplate* FindTemplate(WindowId name) {
  for (const WindowTemplate& t : State().templates) {
    if (t.name == name) return &t;
  }
  return nullptr;
}

void CloseTopMessageBox() {
  auto& windows = State().windows;
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if ((*it)->message_box) {
      Destroy((*it)->serial);
      return;
    }
  }
}

// A message box is a small window of its own: the title in its title bar, the text wrapped,
// and an OK button.
std::shared_ptr<WindowTemplate> MessageBoxTemplate(std::string_view text, std::string_view title) {
  const Skin& skin = kSkin;
  auto tpl = std::make_shared<WindowTemplate>();
  tpl->name = "\x01MessageBox";
  tpl->title_text = std::string(title);
  tpl->background_mode = 1;
  // Minimised, a box would leave every window of the game disabled with nothing to close.
  tpl->minimise_button = false;
  UnitTemplate label;
  label.kind = ControlKind::LabelEx;
  label.name = "消息";
  label.caption = std::string(text);
  label.looks.word_wrap = true;
  label.looks.glow = false;
  // The box is as wide as the text within the skin's bounds; a longer text takes more lines.
  const int text_width = TextWidth(text, FontPixelSize(label.looks));
  const int inner = std::clamp(text_width + skin.message_text_slack, skin.message_text_min_width,
                               skin.message_text_max_width);
  const int lines = std::max(1, (text_width + inner - 1) / inner);
  label.looks.alignment = lines > 1 ? Alignment::MiddleLeft : Alignment::Centre;
  label.x = skin.message_margin;
  label.y = kTitleBarHeight + skin.message_text_top;
  label.width = inner;
  label.height = lines * skin.message_line_height + skin.message_text_padding;
  tpl->units.push_back(label);
  UnitTemplate ok;
  ok.kind = ControlKind::ButtonEx;
  ok.name = "确定";
  ok.caption = "确定";
  ok.width = skin.message_button_width;
  ok.height = skin.message_button_height;
  tpl->width = inner + 2 * skin.message_margin;
  tpl->height =
      label.y + label.height + skin.message_button_gap + ok.height + skin.message_button_bottom;
  ok.x = (tpl->width - ok.width) / 2;
  ok.y = tpl->height - ok.height - skin.message_button_bottom;
  ok.on_click = [] { CloseTopMessageBox(); };
  tpl->units.push_back(ok);
  return tpl;
}

[[maybe_unused]] void CheckedFailure(std::string_view what) {
#if TW_CHECKS
  FatalError(what);
#else
  std::cerr << "tarnwyld: " << what << "\n";
#endif
}

}  // namespace

// ---- Start and end ------------------------------------------------------------------------------

void RuntimeInit(TemplateSource templates) {
  InitRunDirectory();
  State().templates = templates ? templates() : std::vector<WindowTemplate>{};
  if (State().templates.empty()) FatalError("the window templates could not be loaded");
  for (const WindowTemplate& t : State().templates) {
    if (t.name.empty() || t.width <= 0 || t.height <= 0) {
      FatalError("a window template is malformed: " + t.name);
    }
  }
  if (!CurrentBackend()) {
    // Opened with the first window (or the first thing that needs the display).
    PendingStartup() = Startup{};
    PendingStartup().display_pending = true;
    return;
  }
  std::string font_error;
  if (!InitFonts(font_error)) FatalError(font_error);
}

void RegisterExitRoutine(void (*routine)()) {
  if (routine) State().exit_routines.push_back(routine);
}

void RunExitRoutines() {
  auto& state = State();
  if (state.exit_routines_ran) return;
  state.exit_routines_ran = true;
  for (auto routine : state.exit_routines) routine();
}

void LoadFirstWindow(WindowId window) {
  if (!LoadWindow(window))
    FatalError("the first window could not be loaded: " + std::string(window));
}

void RunMessageLoop() {
  while (!State().windows.empty()) DispatchOnce(-1, false);
}

namespace {

// Shows the fatal message in a box of our own kit and waits until it is closed, where a display
// shows windows and the fonts are there to draw the text. (A toolkit's own box would need fonts
// that many machines lack, and then shows an empty box or nothing.)
void ShowFatalBox(std::string_view message) {
  static bool showing = false;
  Backend* backend = CurrentBackend();
  // A failure while the box itself is shown ends the program at once.
  if (showing || !backend || !backend->DrawsContinuously()) return;
  showing = true;
  std::string font_error;
  if (!InitFonts(font_error)) return;
  std::shared_ptr<WindowTemplate> tpl = MessageBoxTemplate(message, "Tarnwyld");
  std::string error;
  LoadedWindow* box = Open(*tpl, tpl, true, error);
  if (!box) return;
  const std::uint64_t serial = box->serial;
  Show(*box);
  while (FindBySerial(serial)) DispatchOnce(-1, false);
}

}  // namespace

void FatalError(std::string_view message) {
  std::cerr << "tarnwyld: " << message << std::endl;
  ShowFatalBox(message);
  std::fflush(nullptr);
  std::_Exit(-1);
}

// ---- Windows ------------------------------------------------------------------------------------

bool LoadWindow(WindowId window, WindowId parent, bool modal) {
  (void)parent;  // every window is centred on the screen and has no owner
  if (LoadedWindow* loaded = FindLoaded(window)) {
    Backend& display = Display();
    if (display.IsMinimised(loaded->handle)) {
      display.RestoreWindow(loaded->handle);
    } else {
      display.RaiseWindow(loaded->handle);
    }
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
  Show(*still);
  if (modal) RunModalFor(serial);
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

// ---- Messages and waiting
// ---------------------------------------------------------------------------

int ShowMessageBox(std::string_view text, int flags, std::string_view title) {
  (void)flags;  // always an OK box
  MessageRecord record{std::string(text), std::string(title), {}, {}};
  for (auto& w : State().windows) {
    if (w->message_box) continue;
    record.windows_loaded.push_back(w->name);
    if (w->shown) record.windows_shown.push_back(w->name);
  }
  State().message_log.push_back(std::move(record));
  std::shared_ptr<WindowTemplate> tpl = MessageBoxTemplate(text, title);
  LoadedWindow& box = OpenOrEnd(*tpl, tpl, true);
  std::uint64_t serial = box.serial;
  for (auto& w : State().windows) {
    if (w->serial != serial) w->form->CancelInput();
  }
  Show(box);
  while (FindBySerial(serial)) DispatchOnce(-1, false);
  return 1;
}

void DelayPumpingEvents(int milliseconds) {
  if (milliseconds <= 0) return;
  Backend& display = Display();
  std::uint64_t end = display.Ticks() + static_cast<std::uint64_t>(milliseconds);
  while (display.Ticks() <= end) {
    std::uint64_t now = display.Ticks();
    DispatchOnce(static_cast<std::int64_t>(end + 1 - now), true);
  }
}

// ---- Testing
// ------------------------------------------------------------------------------------------

const std::vector<MessageRecord>& MessageLog() {
  return State().message_log;
}

bool IsMessageBoxOpen() {
  return MessageBoxWindow() != 0;
}

int MessageBoxWindow() {
  auto& windows = State().windows;
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if ((*it)->message_box) return (*it)->handle;
  }
  return 0;
}

int WindowHandle(WindowId window) {
  LoadedWindow* loaded = FindLoaded(window);
  return loaded ? loaded->handle : 0;
}

Form* FindForm(WindowId window) {
  LoadedWindow* loaded = FindLoaded(window);
  return loaded ? loaded->form.get() : nullptr;
}

bool IsWindowShown(WindowId window) {
  LoadedWindow* loaded = FindLoaded(window);
  return loaded && loaded->shown;
}

bool IsWindowTakingInput(WindowId window) {
  LoadedWindow* loaded = FindLoaded(window);
  return loaded && TakesInput(*loaded);
}

std::vector<std::string> LoadedWindows() {
  std::vector<std::string> names;
  for (auto& w : State().windows) {
    if (!w->message_box) names.push_back(w->name);
  }
  return names;
}

Canvas RenderWindow(WindowId window) {
  LoadedWindow* loaded = FindLoaded(window);
  if (!loaded) return {};
  MarkActiveWindow();
  // A whole drawing of its own, leaving the window's canvas and its marks as they are.
  Canvas canvas;
  canvas.Resize(loaded->form->Width(), loaded->form->Height());
  DrawFormArea(*loaded->form, canvas, Rect{0, 0, canvas.width, canvas.height}, Display().Ticks(),
               TakesInput(*loaded));
  return canvas;
}

int CreatedCount(WindowId window) {
  auto it = State().created_counts.find(window);
  return it == State().created_counts.end() ? 0 : it->second;
}

void SetPresentHook(void (*hook)()) {
  g_present_hook = hook;
}

void ResetRuntimeForTesting() {
  if (CurrentBackend()) CloseAllWindows();
  State() = RuntimeState{};
  PendingStartup() = Startup{};
  ResetRandomForTesting();
}

}  // namespace tw
