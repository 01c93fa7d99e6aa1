// The start window: the news frame and the start button, which sends a new player to role
// creation and a returning one to the hall.
#include "assets/embedded.h"
#include "game/globals.h"
#include "game/store/save_store.h"
#include "game/windows/windows.h"
#include "runtime/runtime.h"

namespace tw {

namespace {

UnitTemplate Button(std::string name, int x, int y, int width, int height, std::string caption,
                    Handler on_click = nullptr) {
  UnitTemplate u;
  u.kind = ControlKind::ButtonEx;
  u.name = std::move(name);
  u.x = x;
  u.y = y;
  u.width = width;
  u.height = height;
  u.caption = std::move(caption);
  u.on_click = on_click;
  return u;
}

}  // namespace

WindowTemplate StartWindowTemplate() {
  WindowTemplate t;
  t.name = StartWindow;
  t.width = 525;
  t.height = 424;
  t.title_text = "Tarnwyld";
  auto background = assets::start_background();
  t.background_picture = Bytes(background.begin(), background.end());
  t.background_mode = 0;
  t.drag_mode = 1;
  t.resizable = true;

  UnitTemplate news_frame;
  news_frame.kind = ControlKind::MinutesboxEx;
  news_frame.name = "分组框EX1";
  news_frame.x = 50;
  news_frame.y = 48;
  news_frame.width = 424;
  news_frame.height = 264;
  news_frame.caption = "最新消息";
  news_frame.looks.default_font = true;
  t.units.push_back(news_frame);

  // The news text never changes. It wraps, so it reads best from the top-left corner.
  UnitTemplate news;
  news.kind = ControlKind::LabelEx;
  news.name = "最新消息";
  news.x = 64;
  news.y = 80;
  news.width = 392;
  news.height = 208;
  news.parent = "分组框EX1";
  news.caption = "读取中";
  news.looks.alignment = 0;
  news.looks.word_wrap = true;
  news.looks.back_colour = 0;
  t.units.push_back(news);

  t.units.push_back(Button("按钮EX1", 210, 336, 104, 72, "开始游戏", OnStartClicked));
  t.units.push_back(Button("按钮EX2", 96, 368, 104, 40, "关于游戏"));
  t.units.push_back(Button("按钮EX3", 320, 368, 104, 40, "更新游戏"));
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
