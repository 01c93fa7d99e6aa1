// The start window: the news frame and the start button, which sends a new player to role
// creation and a returning one to the hall.
#include "assets/embedded.h"
#include "game/globals.h"
#include "game/store/save_store.h"
#include "game/windows/template_parts.h"
#include "game/windows/windows.h"
#include "runtime/runtime.h"

namespace tw {

WindowTemplate StartWindowTemplate() {
  WindowTemplate t = parts::Frame(StartWindow, 525, 424, "Tarnwyld",
                                  parts::AssetBytes(assets::start_background()), 0);

  t.units.push_back(parts::Group("分组框EX1", 50, 48, 424, 264, "最新消息"));
  // The news text never changes. It wraps, so it reads best from the top-left corner.
  UnitTemplate news = parts::Label("最新消息", 64, 80, 392, 208, "读取中", 0);
  news.parent = "分组框EX1";
  news.looks.back_colour = 0;
  t.units.push_back(news);

  t.units.push_back(parts::Button("按钮EX1", 210, 336, 104, 72, "开始游戏", OnStartClicked));
  t.units.push_back(parts::Button("按钮EX2", 96, 368, 104, 40, "关于游戏"));
  t.units.push_back(parts::Button("按钮EX3", 320, 368, 104, 40, "更新游戏"));
  return t;
}

void OnStartClicked() {
  // 1.-3. Has a role been created? Any non-zero number says so.
  std::string done = ReadIniValue(InitFile(), "初始化", "完成");
  RoleCreatedFlag = ToInt(done);

  // 4. A returning player goes to the hall, a new one creates a role first.
  if (RoleCreatedFlag != 0) {
    LoadWindow(HallWindow, {}, false);
  } else {
    LoadWindow(CreateRoleWindow, {}, false);
  }

  // 5. The start window goes once this handler has returned.
  DestroyWindowDeferred(StartWindow);
}

}  // namespace tw
