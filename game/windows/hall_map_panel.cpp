// The hall's map panel: the current map's name, picture, NPC, two monsters and boss, and what a
// press on one of the four names does.
#include <string>
#include <string_view>

#include "game/globals.h"
#include "game/store/save_store.h"
#include "game/windows/windows.h"
#include "runtime/runtime.h"

namespace tw {

namespace {

std::string CaptionOf(std::string_view label) {
  return AsText(ReadProperty(HallWindow, label, Property::Caption));
}

// The monster's name is the label's caption, whatever it holds; the battle runs modally and the
// hall waits here until it is over.
void OpenBattleAgainst(std::string_view label) {
  BattleMonsterName = CaptionOf(label);
  LoadWindow(BattleWindow, {}, true);
}

}  // namespace

void RefreshMapPanel() {
  // 1-2. The map's name, as the role file holds it.
  WriteProperty(HallWindow, "地图名", Property::Caption, ReadIniValue(RoleFile(), "地图", "位置"));
  // 3. The map's picture: the whole file, handed over as it is.
  WriteProperty(HallWindow, "地图", Property::Picture,
                ReadFileBytes(MapPicture(CaptionOf("地图名"))));
  // 4. Who lives on the map. Each label takes its name from the key of the same name.
  for (std::string_view key : {"NPC", "怪物1", "怪物2", "BOSS"}) {
    WriteProperty(HallWindow, key, Property::Caption,
                  ReadIniValue(MapFile(CaptionOf("地图名")), "地图", key));
  }
}

void OnMonster1Label() {
  OpenBattleAgainst("怪物1");
}

void OnMonster2Label() {
  OpenBattleAgainst("怪物2");
}

void OnNpcLabel() {
  ShowMessageBox("npc任务系统正在制作", 0, "提示：");
}

void OnBossLabel() {
  ShowMessageBox("boss系统正在制作", 0, "提示：");
}

}  // namespace tw
