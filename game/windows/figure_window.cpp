// The figure choice: its template (three figures side by side, one radio button under each, the
// balance and the confirm button) and its handlers: the hall's "新形象秀" opens it, its Created
// handler shows the balance, and the confirm button stores the checked figure and charges 5
// gold diamonds for it.
#include <string>

#include "game/figures.h"
#include "game/store/save_store.h"
#include "game/windows/template_rows.h"
#include "game/windows/window.h"
#include "game/windows/windows.h"
#include "runtime/runtime.h"

namespace tw {

namespace {

constexpr Window kFigureChoice{FigureWindow};

constexpr const char* kRadioButtons[kFigureCount] = {"单选框EX1", "单选框EX2", "单选框EX3"};

}  // namespace

WindowTemplate FigureWindowTemplate() {
  // clang-format off
  return {.name = FigureWindow, .width = 528, .height = 382, .title_text = "新形象秀-Tarnwyld",
          .units = {
    {.name = "图片框EX1", .kind = Kind::PictureEx, .at = {48, 56}, .size = {128, 200},
     .picture = FigurePicture(0)},
    {.name = "图片框EX2", .kind = Kind::PictureEx, .at = {192, 56}, .size = {128, 200},
     .picture = FigurePicture(1)},
    {.name = "图片框EX3", .kind = Kind::PictureEx, .at = {336, 56}, .size = {128, 200},
     .picture = FigurePicture(2)},
    {.name = kRadioButtons[0], .kind = Kind::RadiobuttonsEx, .at = {72, 256}, .size = {104, 24},
     .caption = std::string(kFigureNames[0]), .looks = kKitFont},
    {.name = kRadioButtons[1], .kind = Kind::RadiobuttonsEx, .at = {216, 256}, .size = {104, 24},
     .caption = std::string(kFigureNames[1]), .looks = kKitFont},
    {.name = kRadioButtons[2], .kind = Kind::RadiobuttonsEx, .at = {352, 256}, .size = {104, 24},
     .caption = std::string(kFigureNames[2]), .looks = kKitFont},
    {.name = "按钮EX1", .kind = Kind::ButtonEx, .at = {200, 312}, .size = {128, 40},
     .caption = "确定角色形象", .on_click = OnFigureConfirmed},
    {.name = "标签EX2", .kind = Kind::LabelEx, .at = {24, 328}, .size = {72, 32},
     .caption = "当前金钻：", .looks = kWrapCentre},
    {.name = "金钻", .kind = Kind::LabelEx, .at = {88, 329}, .size = {56, 32},
     .caption = "读取中", .looks = InColour(kWrapLeft, kRed)},
    {.name = "标签EX1", .kind = Kind::LabelEx, .at = {136, 352}, .size = {256, 24},
     .caption = "每次更换形象需要消耗5金钻", .looks = kWrapCentre},
  }, .on_created = OnFigureWindowCreated};
  // clang-format on
}

void OnFigureButton() {
  LoadWindow(FigureWindow, {}, false);
}

void OnFigureWindowCreated() {
  // The balance as stored now; a missing purse shows nothing.
  kFigureChoice.SetCaption("金钻", ReadIniValue(PurseFile(), "货币", "金钻"));
}

void OnFigureConfirmed() {
  // 1. The first checked radio button names the figure; none checked means no figure.
  const std::string_view* figure = nullptr;
  for (std::size_t i = 0; i < kFigureCount; ++i) {
    if (kFigureChoice.Checked(kRadioButtons[i])) {
      figure = &kFigureNames[i];
      break;
    }
  }

  // 2. Only a chosen figure is stored; otherwise the role keeps the one it had.
  if (figure) {
    StoreValue(RoleFile(), "形象", "当前形象", *figure);
  }

  // 3. Every confirmation costs 5, taken from the balance the window shows. The balance may go
  // below zero.
  int shown = kFigureChoice.Number("金钻");
  StoreValue(PurseFile(), "货币", "金钻", ToText(shown - 5.0));

  // 4. Back to the hall (built afresh when it is not open), then 5. this window goes.
  LoadWindow(HallWindow, {}, false);
  DestroyWindowDeferred(FigureWindow);

  // The choice, or a level-up while the hall was built, may not have been stored.
  TellOfFailedSave(HallWindow);
}

}  // namespace tw
