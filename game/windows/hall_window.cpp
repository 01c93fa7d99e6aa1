// The hall, the game's main window: its template and its Created handler, which fills the role
// panel and then the map panel (their rules live in hall_role_panel.cpp and hall_map_panel.cpp).
#include "assets/embedded.h"
#include "game/windows/template_rows.h"
#include "game/windows/windows.h"

namespace tw {

namespace {

// "查看大地图" looks like a link, though it leads nowhere yet.
constexpr Looks kLink{
    .colour = kRed, .underline = true, .alignment = Alignment::Centre, .word_wrap = true};
// The shop's button stands out with a larger caption.
constexpr Looks kShop{.font_size = 24, .colour = kNavy};

}  // namespace

// Fixed texts, and the three labels 昵称, 职业 and 等级, are centred both ways; the other value
// labels and the three "/" are left-aligned. Every value label starts as "读取中" until
// OnHallCreated fills it.
WindowTemplate HallWindowTemplate() {
  // clang-format off
  return {.name = HallWindow, .width = 951, .height = 647, .title_text = "Tarnwyld",
          .background_picture = AssetBytes(assets::hall_background()), .background_mode = kStretch,
          .units = {
    // The skin unit: the frame itself, whose settings are the window's. Listed first so that it
    // lies under every other unit and never takes a press meant for one of them.
    {.name = "窗口EX1", .kind = Kind::WindowEx, .at = {0, 0}, .size = {951, 647}},
    // Role panel (right-hand column).
    {.name = "分组框EX1", .kind = Kind::MinutesboxEx, .at = {696, 24}, .size = {224, 520},
     .caption = "基础界面", .looks = InColour(kKitFont, kWhite)},
    {.name = "头像", .kind = Kind::PictureEx, .at = {704, 64}, .size = {96, 96},
     .parent = "分组框EX1"},
    {.name = "标签EX1", .kind = Kind::LabelEx, .at = {800, 69}, .size = {48, 24},
     .caption = "昵称：", .looks = kWrapCentre, .parent = "分组框EX1"},
    {.name = "昵称", .kind = Kind::LabelEx, .at = {832, 69}, .size = {48, 24},
     .caption = "读取中", .looks = kWrapCentre},
    {.name = "标签EX2", .kind = Kind::LabelEx, .at = {800, 88}, .size = {48, 24},
     .caption = "职业：", .looks = kWrapCentre},
    {.name = "职业", .kind = Kind::LabelEx, .at = {832, 89}, .size = {48, 24},
     .caption = "读取中", .looks = kWrapCentre},
    {.name = "标签EX3", .kind = Kind::LabelEx, .at = {800, 109}, .size = {48, 24},
     .caption = "等级：", .looks = kWrapCentre},
    {.name = "等级", .kind = Kind::LabelEx, .at = {832, 109}, .size = {48, 24},
     .caption = "读取中", .looks = kWrapCentre},
    {.name = "标签EX4", .kind = Kind::LabelEx, .at = {800, 130}, .size = {48, 24},
     .caption = "军衔：", .looks = kWrapCentre},
    {.name = "军衔", .kind = Kind::LabelEx, .at = {836, 130}, .size = {72, 24},
     .caption = "读取中", .looks = kWrapLeft},
    {.name = "标签EX17", .kind = Kind::LabelEx, .at = {707, 158}, .size = {48, 24},
     .caption = "银币：", .looks = kWrapCentre},
    {.name = "银币", .kind = Kind::LabelEx, .at = {744, 158}, .size = {48, 24},
     .caption = "读取中", .looks = kWrapLeft},
    {.name = "标签EX19", .kind = Kind::LabelEx, .at = {808, 158}, .size = {48, 24},
     .caption = "金钻：", .looks = kWrapCentre},
    {.name = "金钻", .kind = Kind::LabelEx, .at = {848, 158}, .size = {48, 24},
     .caption = "读取中", .looks = InColour(kWrapLeft, kOrange)},
    {.name = "标签EX5", .kind = Kind::LabelEx, .at = {707, 184}, .size = {48, 24},
     .caption = "经验：", .looks = kWrapCentre},
    {.name = "经验", .kind = Kind::ProgressbarEx, .at = {744, 184}, .size = {168, 24},
     .parent = "分组框EX1", .maximum = 100, .position = 60},
    {.name = "当前经验", .kind = Kind::LabelEx, .at = {753, 188}, .size = {80, 16},
     .caption = "读取中", .looks = kWrapLeft, .parent = "分组框EX1"},
    {.name = "分割", .kind = Kind::LabelEx, .at = {813, 187}, .size = {16, 16},
     .caption = "/", .looks = kWrapLeft},
    {.name = "升级经验", .kind = Kind::LabelEx, .at = {831, 188}, .size = {73, 16},
     .caption = "读取中", .looks = kWrapLeft},
    {.name = "按钮EX1", .kind = Kind::ButtonEx, .at = {704, 208}, .size = {64, 40},
     .caption = "装备", .looks = InColour(kPlain, kGrey), .parent = "分组框EX1"},
    {.name = "按钮EX2", .kind = Kind::ButtonEx, .at = {776, 208}, .size = {64, 40},
     .caption = "法宝", .looks = InColour(kPlain, kViolet)},
    {.name = "按钮EX3", .kind = Kind::ButtonEx, .at = {848, 208}, .size = {64, 40},
     .caption = "背包", .looks = InColour(kPlain, kBlue)},
    {.name = "按钮EX4", .kind = Kind::ButtonEx, .at = {704, 256}, .size = {64, 40},
     .caption = "新形象秀", .looks = InColour(kPlain, kViolet), .parent = "分组框EX1",
     .on_click = OnFigureButton},
    {.name = "按钮EX5", .kind = Kind::ButtonEx, .at = {776, 256}, .size = {64, 40},
     .caption = "炫丽翅膀", .looks = InColour(kPlain, kViolet)},
    {.name = "按钮EX6", .kind = Kind::ButtonEx, .at = {848, 256}, .size = {64, 40},
     .caption = "至尊神兵", .looks = InColour(kPlain, kViolet)},
    {.name = "按钮EX7", .kind = Kind::ButtonEx, .at = {704, 304}, .size = {64, 40},
     .caption = "技能", .looks = InColour(kPlain, kPink)},
    {.name = "按钮EX8", .kind = Kind::ButtonEx, .at = {776, 304}, .size = {64, 40},
     .caption = "宠物", .looks = InColour(kPlain, kOlive)},
    {.name = "按钮EX9", .kind = Kind::ButtonEx, .at = {848, 304}, .size = {64, 40},
     .caption = "VIP", .looks = InColour(kPlain, kDarkRed)},
    {.name = "标签EX6", .kind = Kind::LabelEx, .at = {704, 352}, .size = {208, 24},
     .caption = "-----------战斗属性-----------", .looks = kWrapCentre},
    {.name = "标签EX7", .kind = Kind::LabelEx, .at = {712, 376}, .size = {48, 24},
     .caption = "血量：", .looks = kWrapCentre},
    {.name = "血量", .kind = Kind::ProgressbarEx, .at = {752, 376}, .size = {160, 24},
     .maximum = 120, .position = 10},
    {.name = "当前血量", .kind = Kind::LabelEx, .at = {759, 379}, .size = {80, 16},
     .caption = "读取中", .looks = kWrapLeft},
    {.name = "分割1", .kind = Kind::LabelEx, .at = {808, 380}, .size = {16, 16},
     .caption = "/", .looks = kWrapLeft},
    {.name = "总血量", .kind = Kind::LabelEx, .at = {831, 380}, .size = {80, 16},
     .caption = "读取中", .looks = kWrapLeft},
    {.name = "标签EX10", .kind = Kind::LabelEx, .at = {712, 408}, .size = {48, 24},
     .caption = "魔法：", .looks = kWrapCentre},
    {.name = "魔法", .kind = Kind::ProgressbarEx, .at = {752, 408}, .size = {160, 24},
     .maximum = 100, .position = 60},
    {.name = "当前魔法", .kind = Kind::LabelEx, .at = {759, 412}, .size = {80, 16},
     .caption = "读取中", .looks = kWrapLeft},
    {.name = "分割2", .kind = Kind::LabelEx, .at = {806, 411}, .size = {16, 16},
     .caption = "/", .looks = kWrapLeft},
    {.name = "总魔法", .kind = Kind::LabelEx, .at = {831, 412}, .size = {80, 16},
     .caption = "读取中", .looks = kWrapLeft},
    {.name = "标签EX8", .kind = Kind::LabelEx, .at = {712, 440}, .size = {48, 24},
     .caption = "攻击：", .looks = kWrapCentre},
    {.name = "攻击", .kind = Kind::LabelEx, .at = {752, 440}, .size = {152, 24},
     .caption = "读取中", .looks = kWrapLeft, .parent = "分组框EX1"},
    {.name = "标签EX9", .kind = Kind::LabelEx, .at = {712, 472}, .size = {48, 24},
     .caption = "防御：", .looks = kWrapCentre, .parent = "分组框EX1"},
    {.name = "防御", .kind = Kind::LabelEx, .at = {752, 472}, .size = {152, 24},
     .caption = "读取中", .looks = kWrapLeft},
    {.name = "按钮EX13", .kind = Kind::ButtonEx, .at = {712, 498}, .size = {192, 40},
     .caption = "提升战力", .parent = "分组框EX1"},

    // Map panel (left-hand column).
    {.name = "分组框EX2", .kind = Kind::MinutesboxEx, .at = {16, 32}, .size = {320, 488},
     .caption = "地图", .looks = kKitFont},
    {.name = "地图", .kind = Kind::PictureEx, .at = {32, 56}, .size = {288, 248},
     .parent = "分组框EX2"},
    {.name = "标签EX12", .kind = Kind::LabelEx, .at = {40, 312}, .size = {72, 32},
     .caption = "地图名称：", .looks = kWrapCentre, .parent = "分组框EX2"},
    {.name = "地图名", .kind = Kind::LabelEx, .at = {104, 312}, .size = {208, 32},
     .caption = "读取中", .looks = kWrapLeft},
    {.name = "标签EX14", .kind = Kind::LabelEx, .at = {55, 336}, .size = {72, 32},
     .caption = "NPC：", .looks = kWrapCentre},
    {.name = "NPC", .kind = Kind::LabelEx, .at = {104, 337}, .size = {208, 32},
     .caption = "读取中", .looks = kWrapLeft, .on_mouse_down = OnNpcLabel},
    {.name = "标签EX15", .kind = Kind::LabelEx, .at = {40, 360}, .size = {72, 32},
     .caption = "怪物列表：", .looks = kWrapCentre},
    {.name = "怪物2", .kind = Kind::LabelEx, .at = {195, 361}, .size = {88, 32},
     .caption = "读取中", .looks = kWrapLeft, .on_mouse_down = OnMonster2Label},
    {.name = "怪物1", .kind = Kind::LabelEx, .at = {104, 362}, .size = {88, 32},
     .caption = "读取中", .looks = kWrapLeft, .on_mouse_down = OnMonster1Label},
    {.name = "标签EX16", .kind = Kind::LabelEx, .at = {40, 384}, .size = {72, 32},
     .caption = "BOSS列表：", .looks = kWrapCentre},
    {.name = "BOSS", .kind = Kind::LabelEx, .at = {104, 384}, .size = {176, 32},
     .caption = "读取中", .looks = kWrapLeft, .on_mouse_down = OnBossLabel},
    {.name = "标签EX18", .kind = Kind::LabelEx, .at = {248, 488}, .size = {80, 24},
     .caption = "查看大地图", .looks = kLink, .parent = "分组框EX2"},
    // The direction pad: pictures only, none of them does anything.
    {.name = "上", .kind = Kind::PictureEx, .at = {136, 416}, .size = {48, 48},
     .picture = AssetBytes(assets::arrow_up())},
    {.name = "左", .kind = Kind::PictureEx, .at = {88, 440}, .size = {48, 48},
     .parent = "分组框EX2", .picture = AssetBytes(assets::arrow_left())},
    {.name = "右", .kind = Kind::PictureEx, .at = {184, 440}, .size = {48, 48},
     .parent = "分组框EX2", .picture = AssetBytes(assets::arrow_right())},
    {.name = "下", .kind = Kind::PictureEx, .at = {136, 464}, .size = {48, 48},
     .parent = "分组框EX2", .picture = AssetBytes(assets::arrow_down())},

    // Function area (middle column): buttons that are not open yet.
    {.name = "分组框EX3", .kind = Kind::MinutesboxEx, .at = {344, 32}, .size = {344, 488},
     .caption = "功能", .looks = kKitFont},
    {.name = "按钮EX11", .kind = Kind::ButtonEx, .at = {360, 64}, .size = {144, 48},
     .caption = "任务中心", .parent = "分组框EX3"},
    {.name = "按钮EX12", .kind = Kind::ButtonEx, .at = {520, 64}, .size = {144, 48},
     .caption = "礼包兑换"},
    {.name = "按钮EX14", .kind = Kind::ButtonEx, .at = {360, 128}, .size = {144, 48},
     .caption = "技能系统"},
    {.name = "按钮EX15", .kind = Kind::ButtonEx, .at = {520, 128}, .size = {144, 48},
     .caption = "军衔进阶"},
    {.name = "按钮EX16", .kind = Kind::ButtonEx, .at = {360, 192}, .size = {144, 48},
     .caption = "未开启", .parent = "分组框EX3"},
    {.name = "按钮EX17", .kind = Kind::ButtonEx, .at = {520, 192}, .size = {144, 48},
     .caption = "未开启", .parent = "分组框EX3"},
    {.name = "按钮EX18", .kind = Kind::ButtonEx, .at = {360, 256}, .size = {144, 48},
     .caption = "未开启", .parent = "分组框EX3"},
    {.name = "按钮EX19", .kind = Kind::ButtonEx, .at = {520, 256}, .size = {144, 48},
     .caption = "未开启", .parent = "分组框EX3"},
    {.name = "按钮EX20", .kind = Kind::ButtonEx, .at = {360, 320}, .size = {144, 48},
     .caption = "未开启", .parent = "分组框EX3"},
    {.name = "按钮EX21", .kind = Kind::ButtonEx, .at = {520, 320}, .size = {144, 48},
     .caption = "未开启", .parent = "分组框EX3"},
    {.name = "按钮EX22", .kind = Kind::ButtonEx, .at = {360, 384}, .size = {144, 48},
     .caption = "未开启", .parent = "分组框EX3"},
    {.name = "按钮EX23", .kind = Kind::ButtonEx, .at = {520, 384}, .size = {144, 48},
     .caption = "未开启", .parent = "分组框EX3"},
    {.name = "按钮EX24", .kind = Kind::ButtonEx, .at = {360, 448}, .size = {144, 48},
     .caption = "未开启", .parent = "分组框EX3"},
    {.name = "按钮EX25", .kind = Kind::ButtonEx, .at = {520, 448}, .size = {144, 48},
     .caption = "BUG提交", .parent = "分组框EX3"},

    // Bottom row and the rest.
    {.name = "分组框EX4", .kind = Kind::MinutesboxEx, .at = {16, 528}, .size = {672, 88},
     .caption = "扩展中心", .looks = kKitFont},
    {.name = "标签EX11", .kind = Kind::LabelEx, .at = {48, 560}, .size = {616, 48},
     .caption = "第三方扩展库正在完善，努力制作第三方的开发系统",
     .looks = InColour(kWrapCentre, kWhite), .parent = "分组框EX4"},
    {.name = "按钮EX10", .kind = Kind::ButtonEx, .at = {696, 552}, .size = {224, 64},
     .caption = "金钻商城", .looks = kShop},
    // Our signature in the bottom-right corner; the window's edges cut it off on purpose.
    {.name = "标签EX13", .kind = Kind::LabelEx, .at = {800, 620}, .size = {160, 32},
     .caption = "Tarnwyld 1.0", .looks = kWrapCentre},
  }, .on_created = OnHallCreated};
  // clang-format on
}

// Runs once the hall has been created and fills every "读取中" label from the save files. The role
// panel goes first because it ends in the experience check: a player whose stored experience
// already reaches the level's need, say 120 of 100, is levelled up right here, and LevelUp
// refreshes the role panel again. The map panel does not use the role panel's labels. It reads the
// map's name from the role file itself, then the NPC, monster and boss names from that map's file.
// OnStartClicked later reports any save that failed during this level-up.
void OnHallCreated() {
  // 1. The role panel, which ends with the experience panel (and maybe a level-up).
  RefreshRolePanel();
  // 2. The map panel.
  RefreshMapPanel();
}

}  // namespace tw
