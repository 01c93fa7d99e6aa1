// The hall: the game's main window. Its template, its Created handler, the role panel with the
// avatar, the experience panel with the level-up, and the map panel with its four name labels.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "assets/embedded.h"
#include "game/globals.h"
#include "game/store/save_store.h"
#include "game/windows/template_parts.h"
#include "game/windows/windows.h"
#include "runtime/runtime.h"

namespace tw {

namespace {

// Label alignments used in the hall: centred both ways, and left-aligned centred vertically.
constexpr int kCentred = 4;
constexpr int kLeft = 1;

constexpr std::uint32_t kOrange = 0xFF8000;
constexpr std::uint32_t kGrey = 0x606060;
constexpr std::uint32_t kViolet = 0x9000FF;
constexpr std::uint32_t kBlue = 0x0088FF;
constexpr std::uint32_t kPink = 0xFF80C0;
constexpr std::uint32_t kOlive = 0x808000;
constexpr std::uint32_t kDarkRed = 0x800000;
constexpr std::uint32_t kNavy = 0x000080;
constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kWhite = 0xFFFFFF;

UnitTemplate Group(std::string name, int x, int y, int w, int h, std::string caption,
                   std::uint32_t colour = 0x000000) {
  UnitTemplate u = parts::Group(std::move(name), x, y, w, h, std::move(caption));
  u.looks.colour = colour;
  return u;
}

// Every label of the hall wraps its words and has a transparent background.
UnitTemplate Label(std::string name, int x, int y, int w, int h, std::string caption, int alignment,
                   std::string parent = {}, std::uint32_t colour = 0x000000) {
  UnitTemplate u = parts::Label(std::move(name), x, y, w, h, std::move(caption), alignment);
  u.parent = std::move(parent);
  u.looks.colour = colour;
  return u;
}

UnitTemplate Fixed(std::string name, int x, int y, int w, int h, std::string caption,
                   std::string parent = {}, std::uint32_t colour = 0x000000) {
  return Label(std::move(name), x, y, w, h, std::move(caption), kCentred, std::move(parent),
               colour);
}

// A value label: starts as "读取中" until the hall's Created handler fills it.
UnitTemplate Value(std::string name, int x, int y, int w, int h, int alignment = kLeft,
                   std::string parent = {}, std::uint32_t colour = 0x000000) {
  return Label(std::move(name), x, y, w, h, "读取中", alignment, std::move(parent), colour);
}

// A name on the map panel that a press of the left button acts on.
UnitTemplate PressableValue(std::string name, int x, int y, int w, int h, Handler on_mouse_down) {
  UnitTemplate u = Value(std::move(name), x, y, w, h);
  u.on_mouse_down = on_mouse_down;
  return u;
}

UnitTemplate Button(std::string name, int x, int y, int w, int h, std::string caption,
                    std::string parent = {}, std::uint32_t colour = 0x000000) {
  UnitTemplate u = parts::Button(std::move(name), x, y, w, h, std::move(caption));
  u.parent = std::move(parent);
  u.looks.colour = colour;
  u.looks.alignment = Alignment::Centre;
  return u;
}

UnitTemplate Bar(std::string name, int x, int y, int w, int h, int maximum, int position,
                 std::string parent = {}) {
  UnitTemplate u = parts::Unit(ControlKind::ProgressbarEx, std::move(name), x, y, w, h);
  u.parent = std::move(parent);
  u.minimum = 0;
  u.maximum = maximum;
  u.position = position;
  return u;
}

UnitTemplate Picture(std::string name, int x, int y, int w, int h, std::string parent = {},
                     std::span<const std::uint8_t> picture = {}) {
  UnitTemplate u = parts::PictureBox(std::move(name), x, y, w, h, parts::AssetBytes(picture));
  u.parent = std::move(parent);
  return u;
}

}  // namespace

WindowTemplate HallWindowTemplate() {
  WindowTemplate t = parts::Frame(HallWindow, 951, 647, "Tarnwyld",
                                  parts::AssetBytes(assets::hall_background()), 1);
  t.on_created = OnHallCreated;

  const std::string role = "分组框EX1";
  const std::string map = "分组框EX2";
  const std::string functions = "分组框EX3";
  const std::string extension = "分组框EX4";

  auto& u = t.units;

  // The skin unit: the frame itself, whose settings are the window's. Listed first so that it
  // lies under every other unit and never takes a press meant for one of them.
  u.push_back(parts::Unit(ControlKind::WindowEx, "窗口EX1", 0, 0, t.width, t.height));

  // Role panel (right-hand column).
  u.push_back(Group(role, 696, 24, 224, 520, "基础界面", kWhite));
  u.push_back(Picture("头像", 704, 64, 96, 96, role));
  u.push_back(Fixed("标签EX1", 800, 69, 48, 24, "昵称：", role));
  u.push_back(Value("昵称", 832, 69, 48, 24, kCentred));
  u.push_back(Fixed("标签EX2", 800, 88, 48, 24, "职业："));
  u.push_back(Value("职业", 832, 89, 48, 24, kCentred));
  u.push_back(Fixed("标签EX3", 800, 109, 48, 24, "等级："));
  u.push_back(Value("等级", 832, 109, 48, 24, kCentred));
  u.push_back(Fixed("标签EX4", 800, 130, 48, 24, "军衔："));
  u.push_back(Value("军衔", 836, 130, 72, 24));
  u.push_back(Fixed("标签EX17", 707, 158, 48, 24, "银币："));
  u.push_back(Value("银币", 744, 158, 48, 24));
  u.push_back(Fixed("标签EX19", 808, 158, 48, 24, "金钻："));
  u.push_back(Value("金钻", 848, 158, 48, 24, kLeft, {}, kOrange));
  u.push_back(Fixed("标签EX5", 707, 184, 48, 24, "经验："));
  u.push_back(Bar("经验", 744, 184, 168, 24, 100, 60, role));
  u.push_back(Value("当前经验", 753, 188, 80, 16, kLeft, role));
  u.push_back(Label("分割", 813, 187, 16, 16, "/", kLeft));
  u.push_back(Value("升级经验", 831, 188, 73, 16));
  u.push_back(Button("按钮EX1", 704, 208, 64, 40, "装备", role, kGrey));
  u.push_back(Button("按钮EX2", 776, 208, 64, 40, "法宝", {}, kViolet));
  u.push_back(Button("按钮EX3", 848, 208, 64, 40, "背包", {}, kBlue));
  UnitTemplate figure_button = Button("按钮EX4", 704, 256, 64, 40, "新形象秀", role, kViolet);
  figure_button.on_click = OnFigureButton;
  u.push_back(figure_button);
  u.push_back(Button("按钮EX5", 776, 256, 64, 40, "炫丽翅膀", {}, kViolet));
  u.push_back(Button("按钮EX6", 848, 256, 64, 40, "至尊神兵", {}, kViolet));
  u.push_back(Button("按钮EX7", 704, 304, 64, 40, "技能", {}, kPink));
  u.push_back(Button("按钮EX8", 776, 304, 64, 40, "宠物", {}, kOlive));
  u.push_back(Button("按钮EX9", 848, 304, 64, 40, "VIP", {}, kDarkRed));
  u.push_back(Fixed("标签EX6", 704, 352, 208, 24, "-----------战斗属性-----------"));
  u.push_back(Fixed("标签EX7", 712, 376, 48, 24, "血量："));
  u.push_back(Bar("血量", 752, 376, 160, 24, 120, 10));
  u.push_back(Value("当前血量", 759, 379, 80, 16));
  u.push_back(Label("分割1", 808, 380, 16, 16, "/", kLeft));
  u.push_back(Value("总血量", 831, 380, 80, 16));
  u.push_back(Fixed("标签EX10", 712, 408, 48, 24, "魔法："));
  u.push_back(Bar("魔法", 752, 408, 160, 24, 100, 60));
  u.push_back(Value("当前魔法", 759, 412, 80, 16));
  u.push_back(Label("分割2", 806, 411, 16, 16, "/", kLeft));
  u.push_back(Value("总魔法", 831, 412, 80, 16));
  u.push_back(Fixed("标签EX8", 712, 440, 48, 24, "攻击："));
  u.push_back(Value("攻击", 752, 440, 152, 24, kLeft, role));
  u.push_back(Fixed("标签EX9", 712, 472, 48, 24, "防御：", role));
  u.push_back(Value("防御", 752, 472, 152, 24));
  u.push_back(Button("按钮EX13", 712, 498, 192, 40, "提升战力", role));

  // Map panel (left-hand column).
  u.push_back(Group(map, 16, 32, 320, 488, "地图"));
  u.push_back(Picture("地图", 32, 56, 288, 248, map));
  u.push_back(Fixed("标签EX12", 40, 312, 72, 32, "地图名称：", map));
  u.push_back(Value("地图名", 104, 312, 208, 32));
  u.push_back(Fixed("标签EX14", 55, 336, 72, 32, "NPC："));
  u.push_back(PressableValue("NPC", 104, 337, 208, 32, OnNpcLabel));
  u.push_back(Fixed("标签EX15", 40, 360, 72, 32, "怪物列表："));
  u.push_back(PressableValue("怪物2", 195, 361, 88, 32, OnMonster2Label));
  u.push_back(PressableValue("怪物1", 104, 362, 88, 32, OnMonster1Label));
  u.push_back(Fixed("标签EX16", 40, 384, 72, 32, "BOSS列表："));
  u.push_back(PressableValue("BOSS", 104, 384, 176, 32, OnBossLabel));
  UnitTemplate big_map = Fixed("标签EX18", 248, 488, 80, 24, "查看大地图", map, kRed);
  big_map.looks.underline = true;
  u.push_back(big_map);
  // The direction pad: pictures only, none of them does anything.
  u.push_back(Picture("上", 136, 416, 48, 48, {}, assets::arrow_up()));
  u.push_back(Picture("左", 88, 440, 48, 48, map, assets::arrow_left()));
  u.push_back(Picture("右", 184, 440, 48, 48, map, assets::arrow_right()));
  u.push_back(Picture("下", 136, 464, 48, 48, map, assets::arrow_down()));

  // Function area (middle column): buttons that are not open yet.
  u.push_back(Group(functions, 344, 32, 344, 488, "功能"));
  u.push_back(Button("按钮EX11", 360, 64, 144, 48, "任务中心", functions));
  u.push_back(Button("按钮EX12", 520, 64, 144, 48, "礼包兑换"));
  u.push_back(Button("按钮EX14", 360, 128, 144, 48, "技能系统"));
  u.push_back(Button("按钮EX15", 520, 128, 144, 48, "军衔进阶"));
  for (int row = 0; row < 5; ++row) {
    int y = 192 + row * 64;
    int left = 16 + 2 * row;
    u.push_back(Button("按钮EX" + std::to_string(left), 360, y, 144, 48, "未开启", functions));
    u.push_back(Button("按钮EX" + std::to_string(left + 1), 520, y, 144, 48,
                       row == 4 ? "BUG提交" : "未开启", functions));
  }

  // Bottom row and the rest.
  u.push_back(Group(extension, 16, 528, 672, 88, "扩展中心"));
  u.push_back(Fixed("标签EX11", 48, 560, 616, 48, "第三方扩展库正在完善，努力制作第三方的开发系统",
                    extension, kWhite));
  UnitTemplate shop = Button("按钮EX10", 696, 552, 224, 64, "金钻商城", {}, kNavy);
  shop.looks.font_size = 24;
  u.push_back(shop);
  // Our signature in the bottom-right corner; the window's edges cut it off on purpose.
  u.push_back(Fixed("标签EX13", 800, 620, 160, 32, "Tarnwyld 1.0"));
  return t;
}

void OnHallCreated() {
  // 1. The role panel, which ends with the experience panel (and maybe a level-up).
  RefreshRolePanel();
  // 2. The map panel.
  RefreshMapPanel();
}

}  // namespace tw
