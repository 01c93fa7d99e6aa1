// The program's start and end: RuntimeInit, the display that opens with the first window (its
// form, icon and fonts made meanwhile), the exit routines, and FatalError with its box.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/threads.h"
#include "kit/draw.h"
#include "kit/font.h"
#include "kit/picture.h"
#include "platform/backend.h"
#include "runtime/runtime.h"
#include "runtime/services.h"
#include "runtime/window_state.h"

namespace tw {
namespace detail {

namespace {

// The icon as the backend takes it: the picture's first frame (an empty canvas when none).
Canvas IconCanvas(std::span<const std::uint8_t> png) {
  Canvas icon;
  if (png.empty()) return icon;
  Picture picture = DecodePicture(png);
  if (picture.Empty()) return icon;
  icon.width = picture.width;
  icon.height = picture.height;
  icon.pixels = std::move(picture.frames.front().pixels);
  return icon;
}

}  // namespace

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
  Canvas icon;
  // Three at once: the font is found, the window's pictures decoded, the display opened. Where
  // no thread can start (a process limit), each is done in turn on this one instead. The kit's
  // caches both threads reach keep their own locks; what each thread makes is its own until
  // joined.
  std::unique_ptr<Form> form;
  Canvas canvas;
  std::thread fonts = StartOrRun([&] { fonts_ok = InitFonts(font_error); });
  std::thread worker = StartOrRun([&] {
    icon = IconCanvas(startup.icon);
    // The display's clock starts as it opens: time 0 is the moment the window began.
    auto built = first ? std::make_unique<Form>(*first, 0) : nullptr;
    if (fonts.joinable()) fonts.join();
    if (!fonts_ok || !built) return;
    DrawForm(*built, canvas, 0, true);
    form = std::move(built);
  });
  std::string error;
  std::unique_ptr<Backend> backend = OpenBackend(error);
  if (worker.joinable()) worker.join();
  if (form) {
    startup.form = std::move(form);
    startup.canvas = std::move(canvas);
    startup.first = first;
  }
  if (!backend) FatalError(error.empty() ? "cannot open a display" : error);
  if (!icon.pixels.empty()) backend->SetIcon(icon);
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

namespace {

// Another copy of the game plays from this folder. The player is told in a box, for which the
// display is opened (that writes nothing here), and this copy ends before its first window.
[[noreturn]] void RefuseSecondCopy() {
  if (!CurrentBackend()) {
    std::string error;
    if (std::unique_ptr<Backend> backend = OpenBackend(error)) InstallBackend(std::move(backend));
  }
  FatalError("Tarnwyld 已在此文件夹中运行。");
}

}  // namespace

}  // namespace detail

using namespace detail;

// ---- Start and end ------------------------------------------------------------------------------

void RuntimeInit(TemplateSource templates, std::span<const std::uint8_t> icon) {
  InitRunDirectory();
  // Before anything can write: two copies playing from one folder mix and lose each other's
  // saves.
  if (!LockRunDirectory()) RefuseSecondCopy();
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
    PendingStartup().icon = icon;
    return;
  }
  if (Canvas picture = IconCanvas(icon); !picture.pixels.empty())
    CurrentBackend()->SetIcon(picture);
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

namespace {

// Shows the fatal message in a box of our own kit and waits until it is closed, where a display
// shows windows and the fonts are there to draw the text. (A toolkit's own box would need fonts
// that many machines lack, and then shows an empty box or nothing.)
void ShowFatalBox(std::string_view message) {
  static bool showing = false;
  Backend* backend = CurrentBackend();
  // A failure while the box itself is shown ends the program at once.
  if (showing || g_cannot_show || !backend || !backend->DrawsContinuously()) return;
  showing = true;
  std::string font_error;
  if (!InitFonts(font_error)) return;
  std::shared_ptr<WindowTemplate> tpl = MessageBoxTemplate(message, "Tarnwyld");
  std::string error;
  LoadedWindow* box = Open(*tpl, tpl, true, error);
  if (!box) return;
  const std::uint64_t serial = box->serial;
  ShowModal(*box, nullptr);
  while (FindBySerial(serial)) DispatchOnce(-1, false);
}

}  // namespace

void FatalError(std::string_view message) {
  std::cerr << "tarnwyld: " << message << std::endl;
  ShowFatalBox(message);
  std::fflush(nullptr);
  std::_Exit(-1);
}

}  // namespace tw
