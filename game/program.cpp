/*
 * Builds the game's window template list in a fixed order and puts the entry's start-up steps in
 * the order the runtime is given them.
 */
#include "game/program.h"

#include "assets/embedded.h"
#include "game/globals.h"
#include "game/windows/windows.h"
#include "runtime/runtime.h"

namespace tw {

std::vector<WindowTemplate> GameWindowTemplates() {
  std::vector<WindowTemplate> templates;
  templates.push_back(StartWindowTemplate());
  templates.push_back(CreateRoleWindowTemplate());
  templates.push_back(FigureWindowTemplate());
  templates.push_back(HallWindowTemplate());
  templates.push_back(BattleWindowTemplate());
  return templates;
}

int ProgramMain() {
  // Comes first, with the template list passed as a function rather than built here.
  RuntimeInit(GameWindowTemplates, assets::icon());
  InitGlobals();
  RegisterExitRoutine(ReleaseGlobalTexts);
  LoadFirstWindow(StartWindow);
  RunMessageLoop();
  return 0;
}

}  // namespace tw
