// A backend without a screen: a virtual millisecond clock that only input and waits move, an
// input queue of timed events, and windows that exist as records. Tests drive the game through
// it; the runtime and the kit above it are the same code as with real windows.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "platform/backend.h"

namespace tw {

class HeadlessBackend : public Backend {
 public:
  struct WindowRecord {
    int width = 0, height = 0;
    int x = 0, y = 0;
    bool shown = false;
    bool minimised = false;
    int raised = 0;  // how often it was brought to the front
    bool modal = false;
    int owner = 0;                   // the window it is modal for; 0: every window
    std::vector<Rect> last_present;  // the parts the last present showed, empty: all of it
    Rect drag_area;
  };

  std::uint64_t Ticks() override { return m_now; }
  int OpenWindow(int width, int height, std::string& error) override;
  void ShowWindow(int window) override;
  void CloseWindow(int window) override;
  bool Present(int window, const Canvas& canvas, std::span<const Rect> rects,
               std::string& error) override;
  void MoveWindowBy(int window, int dx, int dy) override;
  void RaiseWindow(int window) override;
  void MinimiseWindow(int window) override;
  void RestoreWindow(int window) override;
  bool IsMinimised(int window) override;
  void SetModalFor(int window, int owner) override;
  void SetDragArea(int window, Rect area) override;
  bool WaitEvent(InputEvent& event, std::int64_t timeout_ms) override;
  bool DrawsContinuously() const override { return m_draws_continuously; }
  void SetTextInput(bool) override {}  // injected text arrives either way

  // Queues an event at the given virtual time (now when at is 0 or in the past).
  void Post(InputEvent event, std::uint64_t at = 0);
  // Called when the runtime waits without a time limit and nothing is queued. It may post events
  // and returns true; false means the script is over and the runtime gets a Quit event.
  std::function<bool()> on_idle;

  const WindowRecord* Window(int window) const;
  // The window with the keyboard focus: the one last brought forward, or given the focus by a
  // FocusGained event (a test playing a window manager posts one). 0: none.
  int Focused() const { return m_focused; }
  // Off by default: the runtime then draws only when a test asks. On, it draws and presents
  // every change as on a real screen, and Screen shows what the presents put together.
  void SetDrawsContinuously(bool on) { m_draws_continuously = on; }
  // The window's picture as built from the parts presented so far (nullptr before any).
  const Canvas* Screen(int window) const;
  // Makes OpenWindow fail from now on, as a display that refuses new windows does.
  void RefuseWindows(std::string reason) { m_refusal = std::move(reason); }
  // Makes every present fail from now on, as a display that gives a window no surface does.
  void RefusePresents(std::string reason) { m_present_refusal = std::move(reason); }

 private:
  struct Timed {
    std::uint64_t at;
    std::uint64_t serial;
    InputEvent event;
  };
  std::uint64_t m_now = 1000;
  std::uint64_t m_serial = 0;
  // Kept sorted by (at, serial). Taken from the front, mostly added at the back: a test may queue
  // tens of thousands of presses.
  std::deque<Timed> m_queue;
  std::map<int, WindowRecord> m_windows;
  int m_next_window = 1;
  int m_focused = 0;
  bool m_draws_continuously = false;
  std::map<int, Canvas> m_screens;
  std::string m_refusal;
  std::string m_present_refusal;
};

}  // namespace tw
