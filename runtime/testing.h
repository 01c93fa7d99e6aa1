// What the tests may see and set of the window runtime beyond the game's own operations.
#pragma once

#include <string>
#include <vector>

#include "kit/canvas.h"
#include "kit/controls.h"
#include "runtime/runtime.h"

namespace tw {

struct MessageRecord {
  std::string text;
  std::string title;
  std::vector<std::string> windows_loaded;  // at the moment the box opened, in load order
  std::vector<std::string> windows_shown;
};

// Every message box of the run, in order.
const std::vector<MessageRecord>& MessageLog();
bool IsMessageBoxOpen();
// The backend handle of the topmost message box, or 0.
int MessageBoxWindow();

// The backend handle of a loaded window, or 0.
int WindowHandle(WindowId window);
Form* FindForm(WindowId window);
bool IsWindowShown(WindowId window);
// False while a modal window or a message box keeps the window from taking input.
bool IsWindowTakingInput(WindowId window);
std::vector<std::string> LoadedWindows();
// Draws the window's canvas as it looks now (empty canvas when the window is not loaded).
Canvas RenderWindow(WindowId window);
// How often each window's Created handler ran in this run.
int CreatedCount(WindowId window);

// Called after every canvas the runtime presents on a real screen (benchmarks time the first).
void SetPresentHook(void (*hook)());

// Destroys every window without running handlers and forgets the exit routines, the message
// log, the generator's state and what the INI store kept, so the next test starts as a fresh
// program.
void ResetRuntimeForTesting();

}  // namespace tw
