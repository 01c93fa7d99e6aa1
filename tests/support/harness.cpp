/*
 * Runs a game program inside a test. The constructor makes a temporary run folder, can redirect
 * stderr into a temporary file, resets the runtime and installs a headless backend. That backend's
 * idle hook runs the steps queued by Then. The input helpers post mouse, text and key events to
 * that backend, either now or at a later tick, aimed at the centres of units. Run calls the entry,
 * runs the exit routines and expects the step queue to be empty. The destructor saves windows on
 * failure, tears down the runtime, checks the error log against the expected lines and deletes the
 * run folder.
 */
#include "tests/support/harness.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <sstream>

#include "runtime/services.h"

namespace tw::testing {

namespace fs = std::filesystem;

namespace {
// The display a harness keeps back for the program to open.
std::unique_ptr<Backend> g_display_for_program;

// The kept display is handed over only once: the pointer is moved out and left empty, so a second
// call gets null and sets an error saying why.
std::unique_ptr<Backend> OpenDisplayForProgram(std::string& error) {
  if (!g_display_for_program) error = "the test's display was opened already";
  return std::move(g_display_for_program);
}

// The harness whose program is running, if any, and its test's full name: taken when the
// harness is made, since a listener may not ask GoogleTest while it reports a failure.
const Harness* g_running = nullptr;
std::string g_test;
// The test whose windows were saved last: a test keeps the windows of its first failure.
std::string g_saved_for;

// Saves every loaded window as a PNG under test_artifacts/<Suite.Test>/ of the build folder,
// once per test, and names the files on the test's output (the error log is the harness's).
void SaveWindowsOfFailedTest() {
  const std::vector<std::string> windows = LoadedWindows();
  // Returns early when there is no test name, when this test's windows are already saved, or when
  // no window is loaded.
  if (g_test.empty() || g_test == g_saved_for || windows.empty()) return;
  g_saved_for = g_test;
  std::string folder_name = g_test;
  // A parameterised test name holds '/', which would otherwise make nested folders; for example
  // Suite.Case/0 becomes the folder Suite.Case_0.
  for (char& c : folder_name) {
    if (c == '/') c = '_';
  }
  const fs::path folder = fs::path(TW_BINARY_DIR) / "test_artifacts" / folder_name;
  std::error_code ignored;
  fs::remove_all(folder, ignored);  // nothing left from an earlier run
  fs::create_directories(folder, ignored);
  for (const std::string& window : windows) {
    const std::string path = (folder / (window + ".png")).string();
    // A window whose PNG fails to save is left out of the output and fails nothing.
    if (SaveCanvasPng(RenderWindow(window), path)) {
      std::cout << "the failed test's window " << window << " is saved as " << path << std::endl;
    }
  }
}

// Saves the windows at the first failure of a test, while its program still shows them.
class SaveWindowsOnFailure : public ::testing::EmptyTestEventListener {
  void OnTestPartResult(const ::testing::TestPartResult& result) override {
    if (result.failed() && g_running) SaveWindowsOfFailedTest();
  }
};

}  // namespace

Harness::Harness(bool watch_error_log) {
  // This static initialiser runs once per process, so only one listener is appended however many
  // harnesses are made, and GoogleTest takes ownership of it.
  static const bool listening = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new SaveWindowsOnFailure);
    return true;
  }();
  (void)listening;
  // mkdtemp replaces the trailing X's in place and creates the folder, which is why the string is
  // edited through data().
  std::string pattern = (fs::temp_directory_path() / "tarnwyld-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  m_run_dir = pattern;
  // Text already buffered for stderr is flushed before the swap, so it goes to the real stderr and
  // not into the log.
  std::fflush(stderr);
  m_error_log = watch_error_log ? std::tmpfile() : nullptr;
  if (m_error_log) {
    // A duplicate of the real stderr is kept so that CheckErrorLog can put it back.
    m_saved_stderr = dup(STDERR_FILENO);
    dup2(fileno(m_error_log), STDERR_FILENO);
  }
  // The runtime is reset before a fresh backend and run folder are installed, so nothing is
  // carried over from an earlier harness.
  ResetRuntimeForTesting();
  InstallBackend(NewBackend());
  SetRunDirectoryForTesting(m_run_dir);
  g_running = this;
  // current_test_info is null outside a running test; the name is then left empty, which turns
  // window saving off.
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  g_test = info ? std::string(info->test_suite_name()) + "." + info->name() : std::string();
}

Harness::~Harness() {
  // A failure found while no program ran, with windows still loaded.
  if (::testing::Test::HasFailure()) SaveWindowsOfFailedTest();
  // Cleared only if this harness is the one recorded, so the registration of a different harness
  // is not undone.
  if (g_running == this) g_running = nullptr;
  ResetRuntimeForTesting();
  InstallBackend(nullptr);
  SetBackendFactory(nullptr);
  g_display_for_program.reset();
  // Runs after the runtime has been torn down, so lines written during teardown are checked too.
  CheckErrorLog();
  std::error_code ec;
  fs::remove_all(m_run_dir, ec);
}

std::unique_ptr<HeadlessBackend> Harness::NewBackend() {
  auto backend = std::make_unique<HeadlessBackend>();
  // The backend is owned by whoever installs it; Now and PostAt reach it through this raw pointer.
  m_backend = backend.get();
  m_backend->on_idle = [this] { return OnIdle(); };
  return backend;
}

void Harness::OpenDisplayWithFirstWindow() {
  // No backend is installed until the program opens its first window; the factory then hands over
  // the kept one, only once.
  InstallBackend(nullptr);
  g_display_for_program = NewBackend();
  SetBackendFactory(OpenDisplayForProgram);
}

void Harness::ExpectErrorLine(std::string text) {
  m_expected_errors.push_back(std::move(text));
}

void Harness::CheckErrorLog() {
  if (!m_error_log) return;
  std::fflush(stderr);
  dup2(m_saved_stderr, STDERR_FILENO);
  close(m_saved_stderr);
  std::rewind(m_error_log);
  std::string log;
  char buffer[4096];
  // Reads 4096 bytes at a time until fread returns 0 at end of file.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, m_error_log)) > 0;) {
    log.append(buffer, n);
  }
  std::fclose(m_error_log);
  m_error_log = nullptr;
  // Still shown, so that a failing test's output tells the whole story.
  std::fputs(log.c_str(), stderr);

  // An expectation is marked seen when any line contains its text. One line can satisfy several
  // expectations, and one expectation can cover many lines. For example, expecting "bad map"
  // passes the line "error: bad map file" but fails the line "warning: slow".
  std::vector<bool> seen(m_expected_errors.size(), false);
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    bool expected = false;
    for (std::size_t i = 0; i < m_expected_errors.size(); ++i) {
      if (line.find(m_expected_errors[i]) != std::string::npos) expected = seen[i] = true;
    }
    if (!expected) ADD_FAILURE() << "unexpected line on the error log: " << line;
  }
  // An expectation that no line matched is also a failure, so a test cannot expect an error that
  // never occurs.
  for (std::size_t i = 0; i < m_expected_errors.size(); ++i) {
    if (!seen[i]) ADD_FAILURE() << "no line on the error log says: " << m_expected_errors[i];
  }
}

std::string Harness::FileBytes(std::string_view name) const {
  // A missing file reads as an empty string and does not fail.
  std::ifstream in(PathOf(name), std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool Harness::FileExists(std::string_view name) const {
  return fs::exists(PathOf(name));
}

void Harness::PutFile(std::string_view name, std::string_view bytes) const {
  fs::path path = PathOf(name);
  // Missing parent folders are created and any existing file is truncated, so PutFile replaces the
  // file and never appends to it.
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void Harness::PutFile(std::string_view name, std::span<const std::uint8_t> bytes) const {
  PutFile(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void Harness::Then(std::function<void()> step) {
  m_steps.push_back(std::move(step));
}

int Harness::Run(int (*entry)()) {
  int result = entry();
  RunExitRoutines();
  // Leftover steps mean the program returned before the script finished; its result is returned
  // all the same.
  EXPECT_TRUE(m_steps.empty()) << m_steps.size() << " script steps never ran";
  return result;
}

bool Harness::OnIdle() {
  // An open message box is answered before any step runs, one box per idle call, while
  // auto_close_messages is set; the return value says whether anything was done.
  if (IsMessageBoxOpen() && auto_close_messages) {
    CloseMessageBox();
    return true;
  }
  if (m_steps.empty()) return false;
  // The step is popped before it runs, so steps it queues with Then go after the ones already
  // waiting, and it cannot run twice.
  auto step = std::move(m_steps.front());
  m_steps.pop_front();
  step();
  return true;
}

std::uint64_t Harness::Now() const {
  return m_backend->Ticks();
}

void Harness::PostAt(InputEvent event, std::uint64_t at) {
  m_backend->Post(std::move(event), at);
}

void Harness::Center(WindowId window, std::string_view unit, int& x, int& y) const {
  Form* form = FindForm(window);
  if (!form) {
    ADD_FAILURE() << "window not loaded: " << window;
    x = y = 0;
    return;
  }
  const Control* c = form->Find(unit);
  if (!c) {
    ADD_FAILURE() << "no unit " << unit << " in " << window;
    x = y = 0;
    return;
  }
  // The centre of the part of the unit that lies inside the window.
  int left = std::max(c->rect.x, 0), top = std::max(c->rect.y, kTitleBarHeight);
  int right = std::min(c->rect.x + c->rect.w, form->Width());
  int bottom = std::min(c->rect.y + c->rect.h, form->Height());
  x = (left + right) / 2;
  y = (top + bottom) / 2;
}

namespace {

InputEvent MouseEventAt(InputEvent::Type type, WindowId window, int x, int y, MouseButton button) {
  InputEvent e;
  e.type = type;
  e.window = WindowHandle(window);
  e.x = e.screen_x = x;
  e.y = e.screen_y = y;
  e.button = button;
  return e;
}

}  // namespace

void Harness::MouseDownAt(WindowId window, int x, int y, MouseButton button) {
  PostAt(MouseEventAt(InputEvent::Type::MouseDown, window, x, y, button));
}

void Harness::MouseUpAt(WindowId window, int x, int y, MouseButton button) {
  PostAt(MouseEventAt(InputEvent::Type::MouseUp, window, x, y, button));
}

void Harness::ClickAt(WindowId window, int x, int y, MouseButton button) {
  MouseDownAt(window, x, y, button);
  MouseUpAt(window, x, y, button);
}

void Harness::Press(WindowId window, std::string_view unit, MouseButton button) {
  int x, y;
  Center(window, unit, x, y);
  ClickAt(window, x, y, button);
}

void Harness::PressAfter(std::uint64_t delay_ms, WindowId window, std::string_view unit) {
  int x, y;
  Center(window, unit, x, y);
  ClickAfter(delay_ms, window, x, y);
}

void Harness::ClickAfter(std::uint64_t delay_ms, WindowId window, int x, int y) {
  const MouseButton left = MouseButton::Left;
  // Both events fall due at the same tick, and the down event is posted first.
  PostAt(MouseEventAt(InputEvent::Type::MouseDown, window, x, y, left), Now() + delay_ms);
  PostAt(MouseEventAt(InputEvent::Type::MouseUp, window, x, y, left), Now() + delay_ms);
}

void Harness::MouseDownOn(WindowId window, std::string_view unit, MouseButton button) {
  int x, y;
  Center(window, unit, x, y);
  MouseDownAt(window, x, y, button);
  MouseUpAt(window, x, y, button);
}

void Harness::Type(WindowId window, std::string_view unit, std::string_view text) {
  Press(window, unit);
  InputEvent e;
  e.type = InputEvent::Type::TextInput;
  e.window = WindowHandle(window);
  e.text = std::string(text);
  PostAt(e);
}

void Harness::Key(WindowId window, tw::Key key) {
  InputEvent e;
  e.type = InputEvent::Type::KeyDown;
  e.window = WindowHandle(window);
  e.key = key;
  PostAt(e);
}

void Harness::CloseByTitleBar(WindowId window, std::uint64_t delay_ms) {
  Form* form = FindForm(window);
  if (!form) {
    ADD_FAILURE() << "window not loaded: " << window;
    return;
  }
  Rect r = form->CloseButtonRect();
  // Clicks the middle of the close button; for example, a rect of 280,4,16,16 gives the point
  // 288,12.
  ClickAfter(delay_ms, window, r.x + r.w / 2, r.y + r.h / 2);
}

void Harness::CloseMessageBox() {
  InputEvent e;
  e.type = InputEvent::Type::KeyDown;
  e.window = MessageBoxWindow();
  e.key = tw::Key::Enter;
  PostAt(e);
}

std::string Harness::Caption(WindowId window, std::string_view unit) const {
  return AsText(ReadProperty(window, unit, Property::Caption));
}

int Harness::Number(WindowId window, std::string_view unit, Property property) const {
  return AsInt(ReadProperty(window, unit, property));
}

bool Harness::Flag(WindowId window, std::string_view unit, Property property) const {
  return AsBool(ReadProperty(window, unit, property));
}

std::vector<std::string> Harness::MessageTexts() const {
  std::vector<std::string> texts;
  for (const MessageRecord& m : MessageLog()) texts.push_back(m.text);
  return texts;
}

std::string Harness::Screenshot(WindowId window, std::string_view file_name) const {
  // Screenshots go to one fixed folder in the build tree, and a file with the same name is
  // overwritten; the path is returned whatever SaveCanvasPng reports.
  fs::path dir = fs::path(TW_BINARY_DIR) / "screenshots";
  fs::create_directories(dir);
  std::string path = (dir / std::string(file_name)).string();
  SaveCanvasPng(RenderWindow(window), path);
  return path;
}

std::string PictureFixture(std::string_view name) {
  // A missing fixture gives an empty string and no error.
  std::ifstream in(std::string(TW_FIXTURES_DIR) + "/pictures/" + std::string(name),
                   std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace tw::testing
