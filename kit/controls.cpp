#include "kit/controls.h"

#include <algorithm>
#include <mutex>

#include "base/utf8.h"
#include "kit/hash.h"
#include "kit/skin.h"

namespace tw {

// Separate marks kept before they are merged into one rectangle around them all.
constexpr size_t kDamageRectsKept = 8;

namespace {
constexpr std::uint64_t kCaretBlinkMs = static_cast<std::uint64_t>(kSkin.caret_blink_ms);
}  // namespace

std::uint64_t Control::SinceCaretEpoch(std::uint64_t now_ms) const {
  return now_ms >= caret_epoch_ms ? now_ms - caret_epoch_ms : 0;
}

bool Control::CaretShown(std::uint64_t now_ms) const {
  return SinceCaretEpoch(now_ms) / kCaretBlinkMs % 2 == 0;
}

Control::Control(const UnitTemplate& unit)
    : UnitTemplate{.name = unit.name,
                   .kind = unit.kind,
                   .at = unit.at,
                   .size = unit.size,
                   .looks = unit.looks,
                   .parent = unit.parent,
                   .on_click = unit.on_click,
                   .on_mouse_down = unit.on_mouse_down},
      rect{unit.at.x, unit.at.y, unit.size.width, unit.size.height} {}

int Control::ShownPosition() const {
  if (maximum <= 0) return 0;
  return std::clamp(position, 0, maximum);
}

namespace {

// ---- Property table ---------------------------------------------------------------------------

constexpr unsigned Bit(ControlKind kind) {
  return 1u << static_cast<unsigned>(kind);
}
constexpr unsigned kAllKinds = 0x1FF;

struct PropertyEntry {
  Property property;
  std::string_view name;
  unsigned kinds;   // which control kinds have it
  ValueKind value;  // what it holds; a write brings exactly that
  // Reads a row's start value as well as a loaded control's current one.
  PropertyValue (*get)(const UnitTemplate&);
  void (*set)(Control&, PropertyValue&, std::uint64_t now_ms);  // may move from the value
};

// What the box shows: stretched to the box in FitMode 1, at its own size otherwise.
void ShowPicture(Control& c) {
  const bool stretched = c.fit_mode == 1;
  c.shown_picture = PictureForBox(c.picture, stretched ? c.rect.w : 0, stretched ? c.rect.h : 0);
}

// Each property is declared once: its name, which kinds have it, what it holds, how it reads,
// how it writes. Reads give back what was last written; only drawing holds a bar's position in
// range. A window's rows give the start values, which go through the same setters, in this
// order.
const PropertyEntry kProperties[] = {
    {Property::Caption, "Caption",
     Bit(ControlKind::ButtonEx) | Bit(ControlKind::LabelEx) | Bit(ControlKind::RadiobuttonsEx) |
         Bit(ControlKind::MinutesboxEx) | Bit(ControlKind::PlainLabel),
     ValueKind::Text, [](const UnitTemplate& c) -> PropertyValue { return c.caption; },
     [](Control& c, PropertyValue& v, std::uint64_t) {
       c.caption = std::move(std::get<std::string>(v));
     }},
    {Property::Content, "Content", Bit(ControlKind::EditboxEx), ValueKind::Text,
     [](const UnitTemplate& c) -> PropertyValue { return c.content; },
     [](Control& c, PropertyValue& v, std::uint64_t) {
       c.content = std::move(std::get<std::string>(v));
       c.caret = c.content.size();
     }},
    {Property::Maximum, "Maximum", Bit(ControlKind::ProgressbarEx), ValueKind::Number,
     [](const UnitTemplate& c) -> PropertyValue { return c.maximum; },
     [](Control& c, PropertyValue& v, std::uint64_t) { c.maximum = std::get<int>(v); }},
    {Property::Minimum, "Minimum", Bit(ControlKind::ProgressbarEx), ValueKind::Number,
     [](const UnitTemplate& c) -> PropertyValue { return c.minimum; },
     [](Control& c, PropertyValue& v, std::uint64_t) { c.minimum = std::get<int>(v); }},
    {Property::Position, "Position", Bit(ControlKind::ProgressbarEx), ValueKind::Number,
     [](const UnitTemplate& c) -> PropertyValue { return c.position; },
     [](Control& c, PropertyValue& v, std::uint64_t) { c.position = std::get<int>(v); }},
    {Property::Checked, "Checked", Bit(ControlKind::RadiobuttonsEx), ValueKind::Logical,
     [](const UnitTemplate& c) -> PropertyValue { return c.checked; },
     [](Control& c, PropertyValue& v, std::uint64_t) { c.checked = std::get<bool>(v); }},
    // Before Picture, so that a start picture is decoded once, at the size its box shows it.
    {Property::FitMode, "FitMode", Bit(ControlKind::PictureEx), ValueKind::Number,
     [](const UnitTemplate& c) -> PropertyValue { return c.fit_mode; },
     [](Control& c, PropertyValue& v, std::uint64_t) {
       const int mode = std::get<int>(v);
       const bool was_stretched = c.fit_mode == 1;
       c.fit_mode = mode;
       if ((mode == 1) != was_stretched) ShowPicture(c);
     }},
    {Property::Picture, "Picture", Bit(ControlKind::PictureEx), ValueKind::Bytes,
     [](const UnitTemplate& c) -> PropertyValue { return c.picture; },
     [](Control& c, PropertyValue& v, std::uint64_t now_ms) {
       c.picture = std::move(std::get<Bytes>(v));
       ShowPicture(c);
       c.animation_start_ms = now_ms;
     }},
    {Property::Animate, "Animate", Bit(ControlKind::PictureEx), ValueKind::Logical,
     [](const UnitTemplate& c) -> PropertyValue { return c.animate; },
     [](Control& c, PropertyValue& v, std::uint64_t now_ms) {
       bool on = std::get<bool>(v);
       if (on && !c.animate) c.animation_start_ms = now_ms;
       c.animate = on;
     }},
    {Property::Visible, "Visible", kAllKinds, ValueKind::Logical,
     [](const UnitTemplate& c) -> PropertyValue { return c.visible; },
     [](Control& c, PropertyValue& v, std::uint64_t now_ms) {
       bool on = std::get<bool>(v);
       // An animation starts from its first frame each time it is shown.
       if (on && !c.visible) c.animation_start_ms = now_ms;
       c.visible = on;
       if (!on) c.pressed = c.hover = false;
     }},
    {Property::Disabled, "Disabled", kAllKinds, ValueKind::Logical,
     [](const UnitTemplate& c) -> PropertyValue { return c.disabled; },
     [](Control& c, PropertyValue& v, std::uint64_t) {
       c.disabled = std::get<bool>(v);
       if (c.disabled) c.pressed = c.hover = false;
     }},
};

const PropertyEntry* FindEntry(const Control& control, Property property) {
  for (const PropertyEntry& entry : kProperties) {
    if (entry.property == property) {
      return (entry.kinds & Bit(control.kind)) ? &entry : nullptr;
    }
  }
  return nullptr;
}

// Only buttons and radio buttons look different under the pointer; a group box or a label the
// pointer crosses needs no drawing.
bool ShowsHover(const Control& c) {
  return c.kind == ControlKind::ButtonEx || c.kind == ControlKind::RadiobuttonsEx;
}

// ---- Typed text --------------------------------------------------------------------------------

size_t PreviousBoundary(const std::string& s, size_t at) {
  if (at == 0) return 0;
  size_t i = at - 1;
  while (i > 0 && IsUtf8Continuation(static_cast<unsigned char>(s[i]))) --i;
  return i;
}

size_t NextBoundary(const std::string& s, size_t at) {
  if (at >= s.size()) return s.size();
  size_t i = at + 1;
  while (i < s.size() && IsUtf8Continuation(static_cast<unsigned char>(s[i]))) ++i;
  return i;
}

// What may enter an edit box: the first line only, without control characters (C0, DEL, C1)
// and without invalid UTF-8.
std::string CleanTypedText(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const size_t begin = i;
    const std::uint32_t c = DecodeUtf8(text, i);
    if (c == '\r' || c == '\n') break;
    // A byte that decoded alone but is not ASCII was no character at all.
    const bool malformed = c >= 0x80 && i - begin == 1;
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    if (!malformed && !control) out.append(text.substr(begin, i - begin));
  }
  return out;
}

}  // namespace

std::string_view PropertyName(Property property) {
  for (const PropertyEntry& entry : kProperties) {
    if (entry.property == property) return entry.name;
  }
  return "?";
}

ValueKind KindOf(Property property) {
  for (const PropertyEntry& entry : kProperties) {
    if (entry.property == property) return entry.value;
  }
  return ValueKind::Text;
}

// The largest file whose picture is shared between boxes. The pictures windows share are their
// templates' own, of a few hundred kilobytes; a file of megabytes is a download or a content file
// shown in one box, and a copy of it kept to compare with would cost more than its picture.
constexpr std::size_t kMaxSharedPictureFileBytes = 1u << 20;

std::shared_ptr<const Picture> PictureForBox(const Bytes& bytes, int width, int height) {
  if (bytes.empty()) return nullptr;
  if (bytes.size() > kMaxSharedPictureFileBytes) {
    Picture decoded = DecodePictureForBox(bytes, width, height);
    if (decoded.Empty()) return nullptr;
    return std::make_shared<const Picture>(std::move(decoded));
  }
  // Windows built from the same template carry the same pictures in the same boxes: decode and
  // scale each once while some box shows it. An entry is found by its hash and trusted only
  // when its bytes are the same; entries whose picture no box shows any more are dropped. The
  // start-up worker builds the first window's boxes and the main thread every later one: the
  // entries belong to whoever holds the lock, which is let go while a picture decodes.
  struct Entry {
    std::uint64_t hash;
    int width, height;
    Bytes bytes;
    std::weak_ptr<const Picture> picture;
  };
  static std::mutex mutex;
  static std::vector<Entry> cache;
  const std::uint64_t hash = Fnv1a(bytes);
  {
    std::lock_guard hold(mutex);
    std::erase_if(cache, [](const Entry& e) { return e.picture.expired(); });
    for (const Entry& e : cache) {
      if (e.hash == hash && e.width == width && e.height == height && e.bytes == bytes) {
        if (auto picture = e.picture.lock()) return picture;
      }
    }
  }
  Picture decoded = DecodePictureForBox(bytes, width, height);
  if (decoded.Empty()) return nullptr;
  auto picture = std::make_shared<const Picture>(std::move(decoded));
  std::lock_guard hold(mutex);
  cache.push_back({hash, width, height, bytes, picture});
  return picture;
}

Form::Form(const WindowTemplate& tpl, std::uint64_t now_ms)
    : m_template(&tpl),
      m_width(tpl.width),
      m_height(tpl.height),
      m_title_text(tpl.title_text),
      m_background(PictureForBox(tpl.background_picture, tpl.width, tpl.height)) {
  m_controls.reserve(tpl.units.size());
  for (const UnitTemplate& unit : tpl.units) {
    Control& c = m_controls.emplace_back(unit);
    for (const PropertyEntry& entry : kProperties) {
      if (!(entry.kinds & Bit(c.kind))) continue;
      PropertyValue start = entry.get(unit);
      entry.set(c, start, now_ms);
    }
  }
  for (size_t i = 0; i < m_controls.size(); ++i) {
    if (m_controls[i].kind == ControlKind::MinutesboxEx) m_z_order.push_back(static_cast<int>(i));
  }
  for (size_t i = 0; i < m_controls.size(); ++i) {
    if (m_controls[i].kind != ControlKind::MinutesboxEx) m_z_order.push_back(static_cast<int>(i));
  }
}

Control* Form::Find(std::string_view name) {
  for (Control& c : m_controls) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

const Control* Form::Find(std::string_view name) const {
  return const_cast<Form*>(this)->Find(name);
}

bool Form::Read(std::string_view control, Property property, PropertyValue& out) const {
  const Control* c = Find(control);
  if (!c) return false;
  const PropertyEntry* entry = FindEntry(*c, property);
  if (!entry) return false;
  out = entry->get(*c);
  return true;
}

bool Form::Write(std::string_view control, Property property, PropertyValue value,
                 std::uint64_t now_ms) {
  Control* c = Find(control);
  if (!c) return false;
  const PropertyEntry* entry = FindEntry(*c, property);
  if (!entry || value.index() != static_cast<size_t>(entry->value)) return false;
  entry->set(*c, value, now_ms);
  Invalidate(*c);
  if (m_focused >= 0 && !m_controls[m_focused].TakesInput()) {
    Invalidate(m_controls[m_focused]);
    m_focused = -1;
  }
  if (m_pressed >= 0 && !m_controls[m_pressed].TakesInput()) m_pressed = -1;
  return true;
}

Rect Form::CloseButtonRect() const {
  return {m_width - kTitleButtonWidth - 2, 2, kTitleButtonWidth, kTitleBarHeight - 4};
}

Rect Form::MinimiseButtonRect() const {
  if (!m_template->minimise_button) return {};
  Rect close = CloseButtonRect();
  return {close.x - kTitleButtonWidth - 2, close.y, kTitleButtonWidth, close.h};
}

Rect Form::DragArea() const {
  if (m_template->drag_mode != 1) return {};
  const Rect minimise = MinimiseButtonRect();
  const Rect leftmost = minimise.w > 0 ? minimise : CloseButtonRect();
  return {0, 0, std::max(0, leftmost.x), std::min(kTitleBarHeight, m_height)};
}

int Form::HitTest(int x, int y) const {
  for (auto it = m_z_order.rbegin(); it != m_z_order.rend(); ++it) {
    const Control& c = m_controls[*it];
    // The skin unit is the window's frame, not something to press.
    if (c.kind == ControlKind::WindowEx) continue;
    if (c.visible && c.rect.Contains(x, y)) return *it;
  }
  return -1;
}

FormAction Form::MouseDown(int x, int y, MouseButton button, int screen_x, int screen_y,
                           std::uint64_t now_ms) {
  if (button != MouseButton::Left) return {};
  if (y >= 0 && y < kTitleBarHeight) {
    Invalidate(TitleBarRect());
    if (CloseButtonRect().Contains(x, y)) {
      m_title_press = TitlePress::Close;
    } else if (MinimiseButtonRect().Contains(x, y)) {
      m_title_press = TitlePress::Minimise;
    } else if (DragArea().Contains(x, y)) {
      m_title_press = TitlePress::Drag;
      m_drag_x = screen_x;
      m_drag_y = screen_y;
    }
    return {};
  }
  int hit = HitTest(x, y);
  if (m_focused >= 0) Invalidate(m_controls[m_focused]);
  m_focused = -1;
  FormAction action;
  if (hit >= 0 && m_controls[hit].TakesInput() && !m_presses_held) {
    Control& c = m_controls[hit];
    switch (c.kind) {
      case ControlKind::ButtonEx:
      case ControlKind::RadiobuttonsEx:
        m_pressed = hit;
        c.pressed = true;
        Invalidate(c);
        break;
      case ControlKind::LabelEx:
        if (c.on_mouse_down) action = {FormAction::Kind::CallHandler, c.on_mouse_down};
        break;
      case ControlKind::EditboxEx:
        m_focused = hit;
        c.caret = c.content.size();
        c.caret_epoch_ms = now_ms;
        Invalidate(c);
        break;
      default:
        break;
    }
  }
  return action;
}

FormAction Form::MouseUp(int x, int y, MouseButton button, int screen_x, int screen_y) {
  (void)screen_x;
  (void)screen_y;
  if (button != MouseButton::Left) return {};
  if (m_title_press != TitlePress::None) {
    TitlePress press = m_title_press;
    m_title_press = TitlePress::None;
    Invalidate(TitleBarRect());
    if (press == TitlePress::Close && CloseButtonRect().Contains(x, y)) {
      return {FormAction::Kind::Close};
    }
    if (press == TitlePress::Minimise && MinimiseButtonRect().Contains(x, y)) {
      return {FormAction::Kind::Minimise};
    }
    return {};
  }
  if (m_pressed < 0) return {};
  int pressed = m_pressed;
  m_pressed = -1;
  Control& c = m_controls[pressed];
  c.pressed = false;
  Invalidate(c);
  if (HitTest(x, y) != pressed || !c.TakesInput() || m_presses_held) return {};
  if (c.kind == ControlKind::RadiobuttonsEx) {
    // A click checks the radio button and clears the others of its group (same parent).
    for (Control& other : m_controls) {
      if (other.kind == ControlKind::RadiobuttonsEx && other.parent == c.parent && other.checked) {
        other.checked = false;
        Invalidate(other);
      }
    }
    c.checked = true;
    return {};
  }
  if (c.on_click) return {FormAction::Kind::CallHandler, c.on_click};
  return {};
}

FormAction Form::MouseMove(int x, int y, int screen_x, int screen_y) {
  if (m_title_press == TitlePress::Drag) {
    FormAction action{FormAction::Kind::MoveBy, nullptr, screen_x - m_drag_x, screen_y - m_drag_y};
    m_drag_x = screen_x;
    m_drag_y = screen_y;
    if (action.dx == 0 && action.dy == 0) return {};
    return action;
  }
  int hit = y >= kTitleBarHeight ? HitTest(x, y) : -1;
  for (size_t i = 0; i < m_controls.size(); ++i) {
    bool hover = static_cast<int>(i) == hit && m_controls[i].TakesInput();
    if (m_controls[i].hover != hover) {
      m_controls[i].hover = hover;
      if (ShowsHover(m_controls[i])) Invalidate(m_controls[i]);
    }
  }
  return {};
}

void Form::KeyDown(Key key, std::uint64_t now_ms) {
  if (m_focused < 0) return;
  Control& c = m_controls[m_focused];
  c.caret = std::min(c.caret, c.content.size());
  switch (key) {
    case Key::Backspace:
      if (c.caret > 0) {
        size_t from = PreviousBoundary(c.content, c.caret);
        c.content.erase(from, c.caret - from);
        c.caret = from;
      }
      break;
    case Key::Delete:
      if (c.caret < c.content.size()) {
        c.content.erase(c.caret, NextBoundary(c.content, c.caret) - c.caret);
      }
      break;
    case Key::Left:
      c.caret = PreviousBoundary(c.content, c.caret);
      break;
    case Key::Right:
      c.caret = NextBoundary(c.content, c.caret);
      break;
    case Key::Home:
      c.caret = 0;
      break;
    case Key::End:
      c.caret = c.content.size();
      break;
    default:
      return;
  }
  c.caret_epoch_ms = now_ms;
  Invalidate(c);
}

void Form::TextInput(std::string_view utf8, std::uint64_t now_ms) {
  if (m_focused < 0) return;
  Control& c = m_controls[m_focused];
  std::string clean = CleanTypedText(utf8);
  if (clean.empty()) return;
  c.caret = std::min(c.caret, c.content.size());
  c.content.insert(c.caret, clean);
  c.caret += clean.size();
  c.caret_epoch_ms = now_ms;
  Invalidate(c);
}

void Form::CancelInput() {
  if (m_pressed >= 0) {
    m_controls[m_pressed].pressed = false;
    Invalidate(m_controls[m_pressed]);
  }
  m_pressed = -1;
  if (m_title_press != TitlePress::None) Invalidate(TitleBarRect());
  m_title_press = TitlePress::None;
  for (Control& c : m_controls) {
    if (c.hover && ShowsHover(c)) Invalidate(c);
    c.hover = false;
  }
}

namespace {

// The frame an animated picture shows at now_ms, or 0 for one that does not move.
size_t ShownFrame(const Control& c, std::uint64_t now_ms) {
  if (c.kind != ControlKind::PictureEx || !c.animate || !c.shown_picture ||
      c.shown_picture->frames.size() < 2)
    return 0;
  return FrameAt(*c.shown_picture,
                 now_ms >= c.animation_start_ms ? now_ms - c.animation_start_ms : 0);
}

}  // namespace

void Form::MarkTimedChanges(std::uint64_t drawn_ms, std::uint64_t now_ms) {
  for (const Control& c : m_controls) {
    if (c.visible && ShownFrame(c, drawn_ms) != ShownFrame(c, now_ms)) Invalidate(c);
  }
  if (m_focused >= 0) {
    const Control& c = m_controls[m_focused];
    if (c.CaretShown(drawn_ms) != c.CaretShown(now_ms)) Invalidate(c);
  }
}

void Form::Invalidate(Rect rect) {
  rect = Intersect(rect, Rect{0, 0, m_width, m_height});
  if (m_damage.whole || rect.Empty()) return;
  auto& rects = m_damage.rects;
  // Overlapping marks become one, so no pixel is drawn twice; past a handful of separate marks
  // one rectangle around them all costs less than drawing each.
  for (size_t i = 0; i < rects.size();) {
    if (!Intersect(rects[i], rect).Empty()) {
      rect = Bounds(rect, rects[i]);
      rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(i));
      i = 0;
    } else {
      ++i;
    }
  }
  rects.push_back(rect);
  if (rects.size() > kDamageRectsKept) {
    Rect all;
    for (Rect r : rects) all = Bounds(all, r);
    rects.assign(1, all);
  }
}

std::vector<Rect> Form::TakeDamage() {
  std::vector<Rect> rects;
  if (m_damage.whole) {
    if (m_width > 0 && m_height > 0) rects.push_back(Rect{0, 0, m_width, m_height});
  } else {
    rects = std::move(m_damage.rects);
  }
  m_damage = Damage{false, {}};
  return rects;
}

std::uint64_t Form::NextRedrawDeadline(std::uint64_t now_ms) const {
  std::uint64_t best = 0;
  auto consider = [&](std::uint64_t t) {
    if (t > now_ms && (best == 0 || t < best)) best = t;
  };
  for (const Control& c : m_controls) {
    if (c.kind == ControlKind::PictureEx && c.visible && c.animate && c.shown_picture &&
        c.shown_picture->frames.size() > 1) {
      std::uint64_t elapsed = now_ms >= c.animation_start_ms ? now_ms - c.animation_start_ms : 0;
      std::uint64_t next = NextFrameChange(*c.shown_picture, elapsed);
      if (next != UINT64_MAX) consider(c.animation_start_ms + next);
    }
  }
  if (m_focused >= 0) {
    const Control& c = m_controls[m_focused];
    consider(c.caret_epoch_ms + (c.SinceCaretEpoch(now_ms) / kCaretBlinkMs + 1) * kCaretBlinkMs);
  }
  return best;
}

}  // namespace tw
