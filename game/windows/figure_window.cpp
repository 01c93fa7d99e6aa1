// The figure choice: three figures side by side, one radio button under each, and a button that
// stores the checked figure and charges 5 gold diamonds for it. The hall's "新形象秀" reopens it.
#include <string>
#include <utility>

#include "game/figures.h"
#include "game/store/save_store.h"
#include "game/windows/template_parts.h"
#include "game/windows/windows.h"
#include "runtime/runtime.h"

namespace tw {

namespace {

constexpr const char* kRadioButtons[kFigureCount] = {"单选框EX1", "单选框EX2", "单选框EX3"};

UnitTemplate FigureBox(std::string name, int x, std::size_t figure) {
  return parts::PictureBox(std::move(name), x, 56, 128, 200, FigurePicture(figure));
}

UnitTemplate FigureRadio(int x, std::size_t figure) {
  return parts::Radio(kRadioButtons[figure], x, 256, 104, 24, std::string(kFigureNames[figure]),
                      false);
}

UnitTemplate Label(std::string name, int x, int y, int width, int height, std::string caption,
                   int alignment, std::uint32_t colour) {
  UnitTemplate u =
      parts::Label(std::move(name), x, y, width, height, std::move(caption), alignment);
  u.looks.colour = colour;
  return u;
}

}  // namespace

WindowTemplate FigureWindowTemplate() {
  WindowTemplate t = parts::Frame(FigureWindow, 528, 382, "新形象秀-Tarnwyld");
  t.on_created = OnFigureWindowCreated;

  t.units.push_back(FigureBox("图片框EX1", 48, 0));
  t.units.push_back(FigureBox("图片框EX2", 192, 1));
  t.units.push_back(FigureBox("图片框EX3", 336, 2));
  t.units.push_back(FigureRadio(72, 0));
  t.units.push_back(FigureRadio(216, 1));
  t.units.push_back(FigureRadio(352, 2));
  t.units.push_back(parts::Button("按钮EX1", 200, 312, 128, 40, "确定角色形象", OnFigureConfirmed));
  t.units.push_back(Label("标签EX2", 24, 328, 72, 32, "当前金钻：", 4, 0x000000));
  t.units.push_back(Label("金钻", 88, 329, 56, 32, "读取中", 1, 0xFF0000));
  t.units.push_back(Label("标签EX1", 136, 352, 256, 24, "每次更换形象需要消耗5金钻", 4, 0x000000));
  return t;
}

void OnFigureButton() {
  LoadWindow(FigureWindow, {}, false);
}

void OnFigureWindowCreated() {
  // The balance as stored now; a missing purse shows nothing.
  std::string balance = ReadIniValue(PurseFile(), "货币", "金钻");
  WriteProperty(FigureWindow, "金钻", Property::Caption, balance);
}

void OnFigureConfirmed() {
  // 1. The first checked radio button names the figure; none checked means no figure.
  const std::string_view* figure = nullptr;
  for (std::size_t i = 0; i < kFigureCount; ++i) {
    if (AsBool(ReadProperty(FigureWindow, kRadioButtons[i], Property::Checked))) {
      figure = &kFigureNames[i];
      break;
    }
  }

  // 2. Only a chosen figure is stored; otherwise the role keeps the one it had.
  if (figure) {
    WriteIniValue(RoleFile(), "形象", "当前形象", *figure);
  }

  // 3. Every confirmation costs 5, taken from the balance the window shows. The balance may go
  // below zero.
  int shown = ToInt(AsText(ReadProperty(FigureWindow, "金钻", Property::Caption)));
  WriteIniValue(PurseFile(), "货币", "金钻", ToText(shown - 5.0));

  // 4. Back to the hall (built afresh when it is not open), then 5. this window goes.
  LoadWindow(HallWindow, {}, false);
  DestroyWindowDeferred(FigureWindow);
}

}  // namespace tw
