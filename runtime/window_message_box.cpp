// Message boxes: the box's template (the text wrapped, an OK button), ShowMessageBox and closing
// the newest box.
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "kit/font.h"
#include "kit/skin.h"
#include "runtime/runtime.h"
#include "runtime/window_state.h"

namespace tw {
namespace detail {

void CloseTopMessageBox() {
  auto& windows = State().windows;
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if ((*it)->message_box) {
      Destroy((*it)->serial);
      return;
    }
  }
}

// A message box is a small window of its own: the title in its title bar, the text wrapped,
// and an OK button.
std::shared_ptr<WindowTemplate> MessageBoxTemplate(std::string_view text, std::string_view title) {
  const Skin& skin = kSkin;
  auto tpl = std::make_shared<WindowTemplate>();
  tpl->name = "\x01MessageBox";
  tpl->title_text = std::string(title);
  tpl->background_mode = 1;
  // Minimised, a box would leave every window of the game disabled with nothing to close.
  tpl->minimise_button = false;
  UnitTemplate label;
  label.kind = ControlKind::LabelEx;
  label.name = "消息";
  label.caption = std::string(text);
  label.looks.word_wrap = true;
  label.looks.glow = false;
  // The box is as wide as the text within the skin's bounds; a longer text takes more lines.
  const int text_width = TextWidth(text, FontPixelSize(label.looks));
  const int inner = std::clamp(text_width + skin.message_text_slack, skin.message_text_min_width,
                               skin.message_text_max_width);
  const int lines = std::max(1, (text_width + inner - 1) / inner);
  label.looks.alignment = lines > 1 ? Alignment::MiddleLeft : Alignment::Centre;
  label.at.x = skin.message_margin;
  label.at.y = kTitleBarHeight + skin.message_text_top;
  label.size.width = inner;
  label.size.height = lines * skin.message_line_height + skin.message_text_padding;
  tpl->units.push_back(label);
  UnitTemplate ok;
  ok.kind = ControlKind::ButtonEx;
  ok.name = "确定";
  ok.caption = "确定";
  ok.size.width = skin.message_button_width;
  ok.size.height = skin.message_button_height;
  tpl->width = inner + 2 * skin.message_margin;
  tpl->height = label.at.y + label.size.height + skin.message_button_gap + ok.size.height +
                skin.message_button_bottom;
  ok.at.x = (tpl->width - ok.size.width) / 2;
  ok.at.y = tpl->height - ok.size.height - skin.message_button_bottom;
  ok.on_click = [] { CloseTopMessageBox(); };
  tpl->units.push_back(ok);
  return tpl;
}

}  // namespace detail

using namespace detail;

int ShowMessageBox(std::string_view text, int flags, std::string_view title) {
  (void)flags;  // always an OK box
  MessageRecord record{std::string(text), std::string(title), {}, {}};
  for (auto& w : State().windows) {
    if (w->message_box) continue;
    record.windows_loaded.push_back(w->name);
    if (w->shown) record.windows_shown.push_back(w->name);
  }
  State().message_log.push_back(std::move(record));
  std::shared_ptr<WindowTemplate> tpl = MessageBoxTemplate(text, title);
  LoadedWindow& box = OpenOrEnd(*tpl, tpl, true);
  std::uint64_t serial = box.serial;
  for (auto& w : State().windows) {
    if (w->serial != serial) w->form->CancelInput();
  }
  ShowModal(box, nullptr);
  while (FindBySerial(serial)) DispatchOnce(-1, false);
  return 1;
}

}  // namespace tw
