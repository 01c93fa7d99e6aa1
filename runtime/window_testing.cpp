// What the tests may see and set of the window runtime (runtime/testing.h).
#include <string>
#include <vector>

#include "kit/draw.h"
#include "platform/backend.h"
#include "runtime/services.h"
#include "runtime/testing.h"
#include "runtime/window_state.h"

namespace tw {

using namespace detail;

const std::vector<MessageRecord>& MessageLog() {
  return State().message_log;
}

bool IsMessageBoxOpen() {
  return MessageBoxWindow() != 0;
}

// Searches from the newest loaded window backwards, so the handle returned is that of the most
// recently loaded message box; the result is 0 when none is loaded, which IsMessageBoxOpen relies
// on.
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

// Names come in load order, with message boxes left out.
std::vector<std::string> LoadedWindows() {
  std::vector<std::string> names;
  for (auto& w : State().windows) {
    if (!w->message_box) names.push_back(w->name);
  }
  return names;
}

// An unknown window gives an empty canvas. Display() may open a display that RuntimeInit deferred,
// or end the program when there is none. The drawing uses the backend's current ticks as its time
// and shows the window dimmed when it does not take input.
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

// Windows are closed while the backend still exists, and only then is the state replaced. The run
// directory is unlocked last, so the next test's RuntimeInit can lock it again.
void ResetRuntimeForTesting() {
  if (CurrentBackend()) CloseAllWindows();
  State() = RuntimeState{};
  PendingStartup() = Startup{};
  g_cannot_show = false;
  ResetRandomForTesting();
  ResetIniStoreForTesting();
  UnlockRunDirectory();
}

}  // namespace tw
