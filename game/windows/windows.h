// The five windows: their templates and their handlers.
#pragma once

#include <vector>

#include "kit/template.h"

namespace tw {

// Window identities.
inline constexpr const char* StartWindow = "StartWindow";
inline constexpr const char* CreateRoleWindow = "CreateRoleWindow";
inline constexpr const char* FigureWindow = "FigureWindow";
inline constexpr const char* HallWindow = "HallWindow";
inline constexpr const char* BattleWindow = "BattleWindow";

// The program's built-in templates, all five windows.
std::vector<WindowTemplate> GameWindowTemplates();

WindowTemplate StartWindowTemplate();
WindowTemplate CreateRoleWindowTemplate();
WindowTemplate FigureWindowTemplate();
WindowTemplate HallWindowTemplate();
WindowTemplate BattleWindowTemplate();

// Start window.
void OnStartClicked();
// Role creation.
void OnCreateRoleConfirmed();
// Writes the whole level table; false when any of its values could not be stored.
bool WriteLevelTable();
// Figure choice.
void OnFigureButton();
void OnFigureWindowCreated();
void OnFigureConfirmed();
// Hall.
void OnHallCreated();
void RefreshRolePanel();
void RefreshExperience();
void LevelUp();
void RefreshMapPanel();
void OnMonster1Label();
void OnMonster2Label();
void OnNpcLabel();
void OnBossLabel();
// Battle.
void OnBattleCreated();
void RefreshBattleStats();
void LoadCombatStats();
void OnAttackClicked();
void GrantBattleReward();
void OnFleeClicked();

}  // namespace tw
