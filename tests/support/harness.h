// Drives the program headless, the way a player would: a script of steps that run whenever the
// program waits for input, presses and key strokes at controls by name, message boxes recorded
// and closed, and a temporary run directory holding the save files. The error log (stderr) is
// watched: a line the test did not expect fails it. At a test's first failure, every window then
// loaded is saved as a PNG under the build folder's test_artifacts/<Suite.Test>/, and the
// test's output says where.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "runtime/runtime.h"
#include "runtime/testing.h"

namespace tw::testing {

class Harness {
 public:
  // Makes a fresh run directory and a fresh headless program state. A harness inside a death
  // test leaves the error log alone, so that the dying message reaches the test.
  explicit Harness(bool watch_error_log = true);
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  // Leaves the display closed until the program needs it, as the real program starts: the first
  // window is then built and drawn on the start-up threads while the display opens. Call before
  // anything else is asked of Backend().
  void OpenDisplayWithFirstWindow();

  const std::string& RunDir() const { return m_run_dir; }
  // The run directory followed by name ("/js.tnw").
  std::string PathOf(std::string_view name) const { return m_run_dir + std::string(name); }
  // The file's bytes ("" when missing).
  std::string FileBytes(std::string_view name) const;
  bool FileExists(std::string_view name) const;
  // Writes raw bytes into the run directory (folders created as needed).
  void PutFile(std::string_view name, std::string_view bytes) const;
  void PutFile(std::string_view name, std::span<const std::uint8_t> bytes) const;

  // Adds a step to the script. Steps run one at a time whenever the program waits for input with
  // nothing queued; when they are used up the program is told to quit.
  void Then(std::function<void()> step);
  // Runs the program's entry with the script. Returns its result. Fails the test when steps were
  // left over.
  int Run(int (*entry)());

  // While true (the default), every message box is closed with OK as soon as the program waits
  // in it; the box is still recorded in MessageLog() with the windows open at that moment.
  bool auto_close_messages = true;

  // Lines containing `text` are expected on the error log, and at least one must appear before
  // the harness goes.
  void ExpectErrorLine(std::string text);

  // ---- Input, posted at the current virtual time (or later) ----
  void Press(WindowId window, std::string_view unit, MouseButton button = MouseButton::Left);
  void PressAfter(std::uint64_t delay_ms, WindowId window, std::string_view unit);
  void MouseDownOn(WindowId window, std::string_view unit, MouseButton button = MouseButton::Left);
  void MouseDownAt(WindowId window, int x, int y, MouseButton button = MouseButton::Left);
  void MouseUpAt(WindowId window, int x, int y, MouseButton button = MouseButton::Left);
  void ClickAt(WindowId window, int x, int y, MouseButton button = MouseButton::Left);
  // Clicks into the edit box and types the text.
  void Type(WindowId window, std::string_view unit, std::string_view text);
  void Key(WindowId window, tw::Key key);
  // The close button of the window's title bar, pressed now or delay_ms later.
  void CloseByTitleBar(WindowId window, std::uint64_t delay_ms = 0);
  // OK of the open message box.
  void CloseMessageBox();

  // ---- Looking ----
  std::string Caption(WindowId window, std::string_view unit) const;
  int Number(WindowId window, std::string_view unit, Property property) const;
  bool Flag(WindowId window, std::string_view unit, Property property) const;
  std::vector<std::string> MessageTexts() const;
  HeadlessBackend& Backend() { return *m_backend; }
  std::uint64_t Now() const;
  // Draws the window and saves it as a PNG under the build folder; returns the path.
  std::string Screenshot(WindowId window, std::string_view file_name) const;

 private:
  // A fresh headless display that runs the script when the program waits.
  std::unique_ptr<HeadlessBackend> NewBackend();
  bool OnIdle();
  void PostAt(InputEvent event, std::uint64_t at = 0);
  // A left click at the point, delay_ms from now.
  void ClickAfter(std::uint64_t delay_ms, WindowId window, int x, int y);
  void Center(WindowId window, std::string_view unit, int& x, int& y) const;

  void CheckErrorLog();

  std::string m_run_dir;
  int m_saved_stderr = -1;
  std::FILE* m_error_log = nullptr;
  std::vector<std::string> m_expected_errors;
  HeadlessBackend* m_backend = nullptr;
  std::deque<std::function<void()>> m_steps;
};

// The bytes of a picture under tests/fixtures/pictures ("" when missing).
std::string PictureFixture(std::string_view name);

}  // namespace tw::testing
