// The hall's map panel: the current map's name, picture, NPC, two monsters and boss, and what a
// press on one of the four names does.
#include <string>
#include <string_view>

#include "game/globals.h"
#include "game/store/save_store.h"
#include "game/windows/window.h"
#include "game/windows/windows.h"
#include "runtime/runtime.h"

namespace tw {

namespace {

constexpr Window kHall{HallWindow};

// The title of the notices of what is not built yet.
constexpr std::string_view kNoticeTitle = "提示：";

// The monster's name is the label's caption, whatever it holds; the battle runs modally and the
// hall waits here until it is over.
void OpenBattleAgainst(std::string_view label) {
  BattleMonsterName = kHall.Caption(label);
  LoadWindow(BattleWindow, {}, true);
}

}  // namespace

void RefreshMapPanel() {
  // 1-2. The map's name, as the role file holds it.
  kHall.SetCaption("地图名", ReadIniValue(RoleFile(), "地图", "位置"));
  // 3. The map's picture: the whole file, handed over as it is.
  kHall.SetPicture("地图", ReadFileBytes(MapPicture(kHall.Caption("地图名"))));
  // 4. Who lives on the map. Each label takes its name from the key of the same name.
  for (std::string_view key : {"NPC", "怪物1", "怪物2", "BOSS"}) {
    kHall.SetCaption(key, ReadIniValue(MapFile(kHall.Caption("地图名")), "地图", key));
  }
}

void OnMonster1Label() {
  OpenBattleAgainst("怪物1");
}

void OnMonster2Label() {
  OpenBattleAgainst("怪物2");
}

void OnNpcLabel() {
  ShowMessageBox("npc任务系统正在制作", 0, kNoticeTitle);
}

void OnBossLabel() {
  ShowMessageBox("boss系统正在制作", 0, kNoticeTitle);
}

}  // namespace tw
