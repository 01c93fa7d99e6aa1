/*
 * Simulates a display in memory: windows are records keyed by handle, presents are copied into a
 * per-window screen canvas, and input comes from a queue of timed events sorted by time and
 * posting order. The virtual clock moves only when WaitEvent hands out an event or lets a timeout
 * run out, so tests control time exactly. Closing a window drops its record, screen and queued
 * input.
 */
#include "platform/headless/headless_backend.h"

#include <algorithm>

namespace tw {

int HeadlessBackend::OpenWindow(int width, int height, std::string& error) {
  if (!m_refusal.empty()) {
    error = m_refusal;
    return 0;
  }
  // Handles count up from 1 and are never reused, so 0 stays free to mean failure.
  int id = m_next_window++;
  WindowRecord record;
  record.width = width;
  record.height = height;
  // On a free 1280 x 1024 screen, as the real backend would place it.
  const Rect at = PlaceWindow(Rect{0, 0, 1280, 1024}, width, height);
  record.x = at.x;
  record.y = at.y;
  m_windows[id] = record;
  return id;
}

void HeadlessBackend::ShowWindow(int window) {
  if (auto it = m_windows.find(window); it != m_windows.end()) it->second.shown = true;
}

void HeadlessBackend::CloseWindow(int window) {
  m_windows.erase(window);
  // Clearing the focus keeps Focused from naming a window that no longer exists.
  if (m_focused == window) m_focused = 0;
  m_screens.erase(window);
  // Input still queued for a window that is gone has nowhere to go.
  std::erase_if(m_queue, [&](const Timed& t) { return t.event.window == window; });
}

bool HeadlessBackend::Present(int window, const Canvas& canvas, std::span<const Rect> rects,
                              std::string& error) {
  if (!m_present_refusal.empty()) {
    error = m_present_refusal;
    return false;
  }
  auto record = m_windows.find(window);
  // A present to an unknown window succeeds without effect.
  if (record == m_windows.end()) return true;
  record->second.last_present.assign(rects.begin(), rects.end());
  Canvas& screen = m_screens[window];
  // A full present, the first one or a size change replaces the whole screen; only a same-sized
  // screen can take parts row by row.
  if (rects.empty() || screen.width != canvas.width || screen.height != canvas.height) {
    screen = canvas;
    return true;
  }
  // Only the presented parts reach the screen, as with a real window surface.
  for (const Rect& r : rects) {
    // Each part is clipped to the canvas, and because the sizes match, one row offset indexes both
    // buffers.
    const Rect part = Intersect(r, Rect{0, 0, canvas.width, canvas.height});
    for (int y = part.y; y < part.y + part.h; ++y) {
      const size_t row = static_cast<size_t>(y) * canvas.width;
      std::copy_n(canvas.pixels.begin() + static_cast<std::ptrdiff_t>(row + part.x), part.w,
                  screen.pixels.begin() + static_cast<std::ptrdiff_t>(row + part.x));
    }
  }
  return true;
}

const Canvas* HeadlessBackend::Screen(int window) const {
  auto it = m_screens.find(window);
  return it == m_screens.end() ? nullptr : &it->second;
}

void HeadlessBackend::MoveWindowBy(int window, int dx, int dy) {
  if (auto it = m_windows.find(window); it != m_windows.end()) {
    it->second.x += dx;
    it->second.y += dy;
  }
}

void HeadlessBackend::SetDragArea(int window, Rect area) {
  if (auto it = m_windows.find(window); it != m_windows.end()) it->second.drag_area = area;
}

void HeadlessBackend::RaiseWindow(int window) {
  auto it = m_windows.find(window);
  if (it == m_windows.end()) return;
  ++it->second.raised;
  m_focused = window;
}

void HeadlessBackend::MinimiseWindow(int window) {
  if (auto it = m_windows.find(window); it != m_windows.end()) it->second.minimised = true;
}

void HeadlessBackend::RestoreWindow(int window) {
  auto it = m_windows.find(window);
  if (it == m_windows.end()) return;
  it->second.minimised = false;
  m_focused = window;
}

void HeadlessBackend::SetModalFor(int window, int owner) {
  if (auto it = m_windows.find(window); it != m_windows.end()) {
    it->second.modal = true;
    it->second.owner = owner;
  }
}

bool HeadlessBackend::IsMinimised(int window) {
  auto it = m_windows.find(window);
  return it != m_windows.end() && it->second.minimised;
}

void HeadlessBackend::Post(InputEvent event, std::uint64_t at) {
  // Past times are raised to now, and the serial keeps events of the same time in posting order,
  // so upper_bound inserts after them.
  Timed timed{std::max(at, m_now), m_serial++, std::move(event)};
  auto pos =
      std::upper_bound(m_queue.begin(), m_queue.end(), timed, [](const Timed& a, const Timed& b) {
        return a.at != b.at ? a.at < b.at : a.serial < b.serial;
      });
  m_queue.insert(pos, std::move(timed));
}

bool HeadlessBackend::WaitEvent(InputEvent& event, std::int64_t timeout_ms) {
  for (;;) {
    if (!m_queue.empty()) {
      const Timed& next = m_queue.front();
      if (timeout_ms < 0 || next.at <= m_now + static_cast<std::uint64_t>(timeout_ms)) {
        // The clock jumps forward to the event's time but never goes back.
        m_now = std::max(m_now, next.at);
        event = std::move(m_queue.front().event);
        m_queue.pop_front();
        if (event.type == InputEvent::Type::FocusGained) m_focused = event.window;
        return true;
      }
    }
    // With nothing due within the limit, the whole timeout elapses on the clock.
    if (timeout_ms >= 0) {
      m_now += static_cast<std::uint64_t>(timeout_ms);
      return false;
    }
    // On_idle returning true loops back to check the queue again; without it, or when it returns
    // false, the runtime gets a Quit.
    if (on_idle && on_idle()) continue;
    event = InputEvent{};
    event.type = InputEvent::Type::Quit;
    return true;
  }
}

const HeadlessBackend::WindowRecord* HeadlessBackend::Window(int window) const {
  auto it = m_windows.find(window);
  return it == m_windows.end() ? nullptr : &it->second;
}

}  // namespace tw
