// The start window: its template (the news frame and three buttons) and the start button's
// handler, which sends a new player to role creation and a returning one to the hall.
#include "assets/embedded.h"
#include "game/globals.h"
#include "game/store/save_store.h"
#include "game/windows/template_rows.h"
#include "game/windows/window.h"
#include "game/windows/windows.h"
#include "runtime/runtime.h"

namespace tw {

namespace {

// The news text never changes. It wraps, so it reads best from the top-left corner.
constexpr Looks kNews{.alignment = Alignment::TopLeft, .word_wrap = true};

}  // namespace

WindowTemplate StartWindowTemplate() {
  // clang-format off
  return {.name = StartWindow, .width = 525, .height = 424, .title_text = "Tarnwyld",
          .background_picture = AssetBytes(assets::start_background()),
          .background_mode = kStretchWithGradient,
          .units = {
    {.name = "分组框EX1", .kind = Kind::MinutesboxEx, .at = {50, 48}, .size = {424, 264},
     .caption = "最新消息", .looks = kKitFont},
    {.name = "最新消息", .kind = Kind::LabelEx, .at = {64, 80}, .size = {392, 208},
     .caption = "读取中", .looks = kNews, .parent = "分组框EX1"},
    {.name = "按钮EX1", .kind = Kind::ButtonEx, .at = {210, 336}, .size = {104, 72},
     .caption = "开始游戏", .on_click = OnStartClicked},
    {.name = "按钮EX2", .kind = Kind::ButtonEx, .at = {96, 368}, .size = {104, 40},
     .caption = "关于游戏"},
    {.name = "按钮EX3", .kind = Kind::ButtonEx, .at = {320, 368}, .size = {104, 40},
     .caption = "更新游戏"},
  }};
  // clang-format on
}

void OnStartClicked() {
  // 1-3. Has a role been created? Any non-zero number says so.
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

  // A level-up while the hall was built may not have been stored.
  TellOfFailedSave(HallWindow);
}

}  // namespace tw
