// The one way the rules reach a loaded window's controls: a handle named after the window, whose
// reads and writes address controls by their template names.
//   Window battle{BattleWindow};
//   int hp = battle.Number("怪物当前血");
//   battle.SetCaption("怪物当前血", "0");
// Addressed to a window that is not loaded, reads give an empty text and writes do nothing.
#pragma once

#include <string>
#include <string_view>

#include "runtime/runtime.h"

namespace tw {

// The title of every message the game shows in its own name.
inline constexpr std::string_view kMessageTitle = "Tarnwyld";

// An OK box under the game's title; returns when the player has closed it.
void ShowMessage(std::string_view text);

// Tells the player, in one message, about the first damaged save or content file or the first
// failed save of the run; later calls show nothing. The box dispatches messages, so a handler
// calls this only where nothing of its own follows: as its last step. `play_window` is a window
// that stays while the play goes on; once it has gone the program is ending and nobody would
// read the box.
void TellOfFailedSave(WindowId play_window);

class Window {
 public:
  explicit constexpr Window(WindowId id) : m_id(id) {}

  std::string Caption(std::string_view control) const;
  // The caption's leading whole number, 0 when there is none.
  int Number(std::string_view control) const;
  // What an edit box holds.
  std::string Content(std::string_view control) const;
  bool Checked(std::string_view control) const;

  void SetCaption(std::string_view control, std::string text) const;
  void SetPicture(std::string_view control, Bytes picture) const;
  void SetVisible(std::string_view control, bool visible) const;
  void SetDisabled(std::string_view control, bool disabled) const;
  // Maximum first, so that the new position is held against the new range; the minimum is 0.
  void SetBar(std::string_view bar, int maximum, int position) const;
  // Any other property.
  void Set(std::string_view control, Property property, PropertyValue value) const;

 private:
  WindowId m_id;
};

}  // namespace tw
