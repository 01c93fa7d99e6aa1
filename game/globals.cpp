/*
 * Defines the run's globals with zero or empty starting values, the exit routine that clears the
 * text ones, and a reset that also clears the save store's failure state.
 */
#include "game/globals.h"

#include "game/store/save_store.h"

namespace tw {

int RoleCreatedFlag = 0;
std::optional<std::string> PlayerQqNumber;
std::optional<std::string> BattleMonsterName;
int FleeRoll = 0;
std::optional<std::string> CurrentFigureName;
int MonsterTotalHp = 0;
int PlayerAttack = 0;
int PlayerDefence = 0;
int MonsterAttack = 0;
int MonsterDefence = 0;
int MonsterKillCount = 0;

void InitGlobals() {}

void ReleaseGlobalTexts() {
  if (PlayerQqNumber) PlayerQqNumber.reset();
  if (BattleMonsterName) BattleMonsterName.reset();
  if (CurrentFigureName) CurrentFigureName.reset();
}

void ResetGlobalsForTesting() {
  RoleCreatedFlag = FleeRoll = MonsterTotalHp = 0;
  PlayerAttack = PlayerDefence = MonsterAttack = MonsterDefence = MonsterKillCount = 0;
  ReleaseGlobalTexts();
  // Without this, a failure or notice left by an earlier run would affect the next run's notice.
  ResetFailedSaveForTesting();
}

}  // namespace tw
