// The control kit's model: a Form is one window's controls, built from its template. It owns
// the controls' properties, hit testing and input handling; drawing lives in kit/draw.h.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/canvas.h"
#include "kit/input.h"
#include "kit/picture.h"
#include "kit/property.h"
#include "kit/template.h"

namespace tw {

// A unit of a loaded window. Its UnitTemplate members hold the unit as it is now: the row's
// start values went in through the property setters, as every later write does.
struct Control : UnitTemplate {
  // The row's fixed members; the properties keep their defaults until the setters apply them.
  explicit Control(const UnitTemplate& unit);

  // Derived and interaction state.
  Rect rect;                                     // at and size; units do not move
  std::shared_ptr<const Picture> shown_picture;  // picture as the box shows it (see FitMode)
  std::uint64_t animation_start_ms = 0;          // when the picture became visible (frame 0)
  bool hover = false;
  bool pressed = false;              // a button held down by the left button
  size_t caret = 0;                  // EditboxEx: byte offset into content, on a character boundary
  std::uint64_t caret_epoch_ms = 0;  // the caret blinks from here

  // The caret blinks from caret_epoch_ms: shown for the skin's blink period, then hidden as long.
  std::uint64_t SinceCaretEpoch(std::uint64_t now_ms) const;
  bool CaretShown(std::uint64_t now_ms) const;
  // Position as the bar shows it: held between 0 and the maximum.
  int ShownPosition() const;
  bool TakesInput() const { return visible && !disabled; }
};

// What the window runtime must do after an input event.
struct FormAction {
  enum class Kind { None, CallHandler, Close, Minimise, MoveBy };
  Kind kind = Kind::None;
  Handler handler = nullptr;
  int dx = 0, dy = 0;
};

// Title bar geometry, shared by drawing and hit testing.
inline constexpr int kTitleBarHeight = 24;
inline constexpr int kTitleButtonWidth = 28;

class Form {
 public:
  explicit Form(const WindowTemplate& tpl, std::uint64_t now_ms = 0);

  const WindowTemplate& Template() const { return *m_template; }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  const std::string& TitleText() const { return m_title_text; }
  // The background picture stretched to the window; null when the template has none or it does
  // not decode. Shared: drawing keeps what it composed from it for as long as it lives.
  const std::shared_ptr<const Picture>& BackgroundShared() const { return m_background; }

  const std::vector<Control>& Controls() const { return m_controls; }
  Control* Find(std::string_view name);
  const Control* Find(std::string_view name) const;

  // Property access by name. Returns false when the control is unknown, its kind has no such
  // property or a written value is not of the property's kind (KindOf); nothing changes then.
  bool Read(std::string_view control, Property property, PropertyValue& out) const;
  bool Write(std::string_view control, Property property, PropertyValue value,
             std::uint64_t now_ms);

  // Input in window coordinates; screen coordinates serve the title bar's dragging.
  FormAction MouseDown(int x, int y, MouseButton button, int screen_x, int screen_y,
                       std::uint64_t now_ms);
  FormAction MouseUp(int x, int y, MouseButton button, int screen_x, int screen_y);
  FormAction MouseMove(int x, int y, int screen_x, int screen_y);
  void KeyDown(Key key, std::uint64_t now_ms);
  void TextInput(std::string_view utf8, std::uint64_t now_ms);
  // The pointer left the window or input was taken away (a modal window opened).
  void CancelInput();
  // While held, a press on a control is taken as on a disabled one: no pressed look, no event.
  // The controls keep their looks and the title bar works as ever.
  void HoldPresses(bool held) { m_presses_held = held; }

  // The topmost visible control under the point, or -1. A disabled control found there takes
  // the press itself and does nothing with it: input never falls through to what lies below.
  int HitTest(int x, int y) const;
  // Drawing order, bottom first: group boxes first (they are frames behind their children),
  // then every other unit in template order. Hit testing walks it from the top.
  const std::vector<int>& ZOrder() const { return m_z_order; }
  // Index of the edit box with the keyboard focus, or -1.
  int Focused() const { return m_focused; }
  bool WantsTextInput() const { return m_focused >= 0; }

  // The earliest time after now at which the drawing changes by itself (an animated picture's
  // next frame, the caret's next blink), or 0 when nothing animates.
  std::uint64_t NextRedrawDeadline(std::uint64_t now_ms) const;

  // The frames of animated pictures and the caret's blink change with time alone: marks the
  // units whose drawing at now_ms differs from their drawing at drawn_ms.
  void MarkTimedChanges(std::uint64_t drawn_ms, std::uint64_t now_ms);

  // What needs drawing again. A change marks the rectangles of the units it touches; a change
  // to the window as a whole (shown, exposed, dimmed) marks all of it.
  void Invalidate() { m_damage.whole = true; }
  void Invalidate(Rect rect);
  bool NeedsDrawing() const { return m_damage.whole || !m_damage.rects.empty(); }
  // The marked rectangles, cut to the window and without overlaps between them worth keeping,
  // then forgets them. The whole window when it was marked as a whole.
  std::vector<Rect> TakeDamage();

  // Whether this is the window the player works in; its title bar says so. The runtime decides;
  // a lone form counts as active.
  bool Active() const { return m_active; }
  void SetActive(bool active) {
    if (active != m_active) Invalidate(TitleBarRect());
    m_active = active;
  }

  // Close and minimise buttons of the title bar; the minimise button's is empty when the
  // window has none.
  Rect CloseButtonRect() const;
  Rect MinimiseButtonRect() const;
  // The part of the title bar that drags the window: left of its buttons; empty when the title
  // bar does not drag.
  Rect DragArea() const;

 private:
  const WindowTemplate* m_template;
  int m_width = 0, m_height = 0;
  std::string m_title_text;
  std::shared_ptr<const Picture> m_background;
  std::vector<Control> m_controls;
  std::vector<int> m_z_order;
  int m_focused = -1;
  bool m_active = true;
  int m_pressed = -1;  // control index held by the left button
  bool m_presses_held = false;
  enum class TitlePress { None, Close, Minimise, Drag } m_title_press = TitlePress::None;
  int m_drag_x = 0, m_drag_y = 0;  // last screen position while dragging
  struct Damage {
    bool whole = true;  // a new form has never been drawn
    std::vector<Rect> rects;
  } m_damage;

  void Invalidate(const Control& c) { Invalidate(c.rect); }
  Rect TitleBarRect() const { return {0, 0, m_width, kTitleBarHeight}; }
};

// The picture of these bytes stretched to width x height (0 x 0: at its own size), shared
// between the boxes that show the same bytes at the same size (files up to a megabyte); null
// when it does not decode.
std::shared_ptr<const Picture> PictureForBox(const Bytes& bytes, int width, int height);

}  // namespace tw
