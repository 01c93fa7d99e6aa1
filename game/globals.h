// The eleven globals of a run. None is saved; each lives from start to end of the process and
// is only touched on the GUI thread. Text globals own their text (std::string does that).
#pragma once

#include <optional>
#include <string>

namespace tw {

extern int RoleCreatedFlag;
extern std::optional<std::string> PlayerQqNumber;
extern std::optional<std::string> BattleMonsterName;
extern int FleeRoll;
extern std::optional<std::string> CurrentFigureName;
extern int MonsterTotalHp;
extern int PlayerAttack;
extern int PlayerDefence;
extern int MonsterAttack;
extern int MonsterDefence;
extern int MonsterKillCount;

// Does nothing: every global already starts at 0 or empty.
void InitGlobals();
// The game's exit routine: releases the text globals that hold a text.
void ReleaseGlobalTexts();
// Back to the state of a fresh process (tests run many programs in one process).
void ResetGlobalsForTesting();

}  // namespace tw
