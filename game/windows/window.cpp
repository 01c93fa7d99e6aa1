/*
 * Wraps the runtime's property calls for one window: each Window method reads or writes properties
 * of a named control through m_id, turning them into text, numbers or flags on the way. The two
 * free functions show a message box under the shared title and report a pending failed-save
 * notice.
 */
#include "game/windows/window.h"

#include <utility>

#include "game/store/save_store.h"

namespace tw {

void ShowMessage(std::string_view text) {
  ShowMessageBox(text, 0, kMessageTitle);
}

void TellOfFailedSave(WindowId play_window) {
  // If the play window is not loaded, the function returns before the notice is taken, so nothing
  // is shown.
  if (!IsWindowLoaded(play_window)) return;
  const std::string notice = TakeFailedSaveNotice();
  if (!notice.empty()) ShowMessage(notice);
}

std::string Window::Caption(std::string_view control) const {
  return AsText(ReadProperty(m_id, control, Property::Caption));
}

int Window::Number(std::string_view control) const {
  return ToInt(Caption(control));
}

std::string Window::Content(std::string_view control) const {
  return AsText(ReadProperty(m_id, control, Property::Content));
}

bool Window::Checked(std::string_view control) const {
  return AsBool(ReadProperty(m_id, control, Property::Checked));
}

void Window::SetCaption(std::string_view control, std::string text) const {
  WriteProperty(m_id, control, Property::Caption, std::move(text));
}

void Window::SetPicture(std::string_view control, Bytes picture) const {
  WriteProperty(m_id, control, Property::Picture, std::move(picture));
}

void Window::SetVisible(std::string_view control, bool visible) const {
  WriteProperty(m_id, control, Property::Visible, visible);
}

void Window::SetDisabled(std::string_view control, bool disabled) const {
  WriteProperty(m_id, control, Property::Disabled, disabled);
}

// The minimum is reset to 0 on every call, so after SetBar the bar's range always runs from 0 to
// the given maximum.
void Window::SetBar(std::string_view bar, int maximum, int position) const {
  WriteProperty(m_id, bar, Property::Maximum, maximum);
  WriteProperty(m_id, bar, Property::Minimum, 0);
  WriteProperty(m_id, bar, Property::Position, position);
}

void Window::Set(std::string_view control, Property property, PropertyValue value) const {
  WriteProperty(m_id, control, property, std::move(value));
}

}  // namespace tw
