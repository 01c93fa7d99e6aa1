// What the units of the window runtime share and the game never sees: the loaded windows, the
// runtime's state, the start-up that waits for the display, and the helpers each unit lends the
// others. Each group of declarations names the unit that defines it.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/canvas.h"
#include "kit/controls.h"
#include "kit/template.h"
#include "platform/backend.h"
#include "runtime/runtime.h"
#include "runtime/testing.h"

namespace tw::detail {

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
  int nested_waits = 0;  // delays under way, one inside another
  std::uint64_t next_serial = 1;
  std::vector<std::uint64_t> activations;  // windows by when they were last shown or pressed
  std::vector<MessageRecord> message_log;
  std::map<std::string, int, std::less<>> created_counts;
};

// A real display opens with the first window, and that window's controls and canvas are built
// while it opens: SDL's set-up mostly waits for the X server, the building mostly decodes and
// draws. What the worker made waits here for the window to open. The main thread's, like the
// rest of the runtime's state: the worker hands its form over only once it has been joined.
struct Startup {
  bool display_pending = false;
  const WindowTemplate* first = nullptr;
  std::unique_ptr<Form> form;
  Canvas canvas;
  std::span<const std::uint8_t> icon;  // the program's icon, a PNG; decoded as the display opens
};

// Called after every canvas presented on a real screen (testing.h's SetPresentHook).
extern void (*g_present_hook)();
// Set once a window could not reach the screen: no box of ours can be seen there either.
extern bool g_cannot_show;

// ---- window_runtime.cpp: the state, lookups, activation, opening, showing and closing

RuntimeState& State();
LoadedWindow* FindLoaded(WindowId name);
LoadedWindow* FindByHandle(int handle);
LoadedWindow* FindBySerial(std::uint64_t serial);
bool TakesInput(const LoadedWindow& window);
void Activate(const LoadedWindow& window);
LoadedWindow* ActiveWindow();
void HandBackFocus();
void Destroy(std::uint64_t serial, bool hand_back = true);
void BringForward(LoadedWindow& window);
void MarkActiveWindow();
void CloseAllWindows();
void Show(LoadedWindow& window);
void ShowModal(LoadedWindow& window, const LoadedWindow* owner);
LoadedWindow* Open(const WindowTemplate& tpl, std::shared_ptr<const WindowTemplate> owned,
                   bool message_box, std::string& error);
LoadedWindow& OpenOrEnd(const WindowTemplate& tpl, std::shared_ptr<const WindowTemplate> owned,
                        bool message_box);

// ---- window_startup.cpp: the display opened with the first window

Startup& PendingStartup();
void OpenPendingDisplay(const WindowTemplate* first);
Backend& Display();

// ---- window_dispatch.cpp: drawing and the dispatcher

std::vector<Rect> DrawWindow(LoadedWindow& window);
void Present(const LoadedWindow& window, std::span<const Rect> parts);
void DispatchOnce(std::int64_t timeout_ms, bool in_delay);
void RunModalFor(std::uint64_t serial);

// ---- window_message_box.cpp

void CloseTopMessageBox();
std::shared_ptr<WindowTemplate> MessageBoxTemplate(std::string_view text, std::string_view title);

}  // namespace tw::detail
