/*
 * Renders a form window into a Canvas one damaged rectangle at a time. For each rectangle it
 * clears the pixels, copies in the background, draws each overlapping control in ZOrder clipped to
 * its own rect, then the title bar, then an optional dim. The small shape helpers antialias by
 * turning a signed distance from each pixel centre into a coverage that scales the colour's alpha
 * before Canvas::Blend. Composed backgrounds are kept in a short, mutex-guarded most-recently-used
 * list shared by all callers. DrawForm marks the whole form changed and defers to DrawFormChanges,
 * which resizes the canvas when needed and drains the form's damage list.
 */
#include "kit/draw.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "kit/font.h"
#include "kit/picture.h"
#include "kit/skin.h"

namespace tw {
namespace {

// Replaces the alpha byte and keeps the RGB, with alpha clamped to 0..255. The shape helpers pass
// the colour's own alpha times a coverage, so 0x80FF0000 at coverage 0.5 becomes 0x40FF0000.
std::uint32_t WithAlpha(std::uint32_t argb, int alpha) {
  alpha = std::clamp(alpha, 0, 255);
  return (static_cast<std::uint32_t>(alpha) << 24) | (argb & 0xFFFFFF);
}

// Blends a and b channel by channel (alpha too): t of n parts b.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, int t, int n) {
  // A non-positive number of parts would divide by zero, so the first colour is returned
  // unchanged.
  if (n <= 0) return a;
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
    // Integer steps truncate toward zero. Halfway (t=1, n=2) from 0 to 255 gives 127, and from 255
    // to 0 gives 128. For 0 <= t <= n each channel stays within 0..255.
    out |= static_cast<std::uint32_t>(ca + (cb - ca) * t / n) << shift;
  }
  return out;
}

Rect Inset(Rect r, int by) {
  // Shrinks every side by `by`, so a 10x4 rect at (0,0) inset by 1 becomes 8x2 at (1,1).
  return Rect{r.x + by, r.y + by, r.w - 2 * by, r.h - 2 * by};
}

void BlendRect(Canvas& canvas, Rect rect, std::uint32_t colour) {
  // Every rectangle fill in this file passes through here.
  canvas.FillRect(rect, colour);
}

void GradientRect(Canvas& canvas, Rect rect, std::uint32_t top, std::uint32_t bottom) {
  // Paints one-pixel rows so that the first row is exactly top and the last exactly bottom. With
  // h=5 the rows get 0/4 through 4/4 of bottom, and max(1, ...) makes a one-row rect plain top.
  for (int row = 0; row < rect.h; ++row) {
    BlendRect(canvas, Rect{rect.x, rect.y + row, rect.w, 1},
              Mix(top, bottom, row, std::max(1, rect.h - 1)));
  }
}

void Outline(Canvas& canvas, Rect rect, std::uint32_t colour) {
  if (rect.w <= 0 || rect.h <= 0) return;
  // The bottom row is skipped at height 1, and the right column at width 1, so no pixel is blended
  // twice. The side columns run only between the top and bottom rows.
  BlendRect(canvas, Rect{rect.x, rect.y, rect.w, 1}, colour);
  if (rect.h > 1) BlendRect(canvas, Rect{rect.x, rect.y + rect.h - 1, rect.w, 1}, colour);
  BlendRect(canvas, Rect{rect.x, rect.y + 1, 1, rect.h - 2}, colour);
  if (rect.w > 1) BlendRect(canvas, Rect{rect.x + rect.w - 1, rect.y + 1, 1, rect.h - 2}, colour);
}

// A raised face with rounded corners: gradient inside a one-pixel border, edges antialiased.
void RoundedFace(Canvas& canvas, Rect rect, const FaceLook& look, int radius) {
  if (rect.w <= 0 || rect.h <= 0) return;
  // The radius is capped at half the shorter side so opposite corner arcs cannot cross; 0 gives
  // square corners.
  const double r = std::clamp(radius, 0, std::min(rect.w, rect.h) / 2);
  const double half_w = rect.w / 2.0, half_h = rect.h / 2.0;
  const double cx = rect.x + half_w, cy = rect.y + half_h;
  // Only pixels inside the canvas's visible part are visited.
  const Rect area = canvas.VisiblePart(rect);
  for (int y = area.y; y < area.y + area.h; ++y) {
    std::uint32_t fill = FaceRow(look, y - rect.y, rect.h);
    // The second row is pulled three quarters toward the highlight, giving a bright line just
    // under the top border.
    if (y == rect.y + 1) fill = Mix(fill, look.highlight, 3, 4);
    for (int x = area.x; x < area.x + area.w; ++x) {
      // Signed distance from the pixel's centre to the rounded outline, negative inside.
      double qx = std::fabs(x + 0.5 - cx) - (half_w - r);
      double qy = std::fabs(y + 0.5 - cy) - (half_h - r);
      // Away from the corners one of the two is 0 and the distance is the other (exactly
      // what hypot gives, without its cost).
      const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
      double outside = ox == 0.0 ? oy : oy == 0.0 ? ox : std::hypot(ox, oy);
      // Adds the inside part (the larger of qx, qy when negative) and subtracts r to get the
      // distance to the rounded outline.
      double d = outside + std::min(std::max(qx, qy), 0.0) - r;
      // cover_all ramps over one pixel at the outline, and cover_inner does the same one pixel
      // further in; the difference is the one-pixel border. At d=0 they are 0.5 and 0, at d=-1
      // they are 1 and 0.5, and at d=-2 both are 1.
      double cover_all = std::clamp(0.5 - d, 0.0, 1.0);
      double cover_inner = std::clamp(-d - 0.5, 0.0, 1.0);
      if (cover_all <= 0) continue;
      // The border is blended first and the fill over it, so interior pixels end up mostly fill
      // colour.
      canvas.Blend(x, y, WithAlpha(look.border, static_cast<int>((look.border >> 24) * cover_all)));
      if (cover_inner > 0) {
        canvas.Blend(x, y, WithAlpha(fill, static_cast<int>((fill >> 24) * cover_inner)));
      }
    }
  }
}

// An antialiased filled circle.
void Disc(Canvas& canvas, double cx, double cy, double radius, std::uint32_t colour) {
  // The box is padded a pixel beyond the radius for the antialiased rim. For cx=10 and r=3 it
  // spans x 6..14.
  int x0 = static_cast<int>(std::floor(cx - radius - 1)),
      x1 = static_cast<int>(std::ceil(cx + radius + 1));
  int y0 = static_cast<int>(std::floor(cy - radius - 1)),
      y1 = static_cast<int>(std::ceil(cy + radius + 1));
  const Rect area = canvas.VisiblePart({x0, y0, x1 - x0 + 1, y1 - y0 + 1});
  for (int y = area.y; y < area.y + area.h; ++y) {
    for (int x = area.x; x < area.x + area.w; ++x) {
      double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) - radius;
      // Coverage is 1 a half pixel inside the circle, 0 a half pixel outside, and linear between.
      double cover = std::clamp(0.5 - d, 0.0, 1.0);
      if (cover > 0)
        canvas.Blend(x, y, WithAlpha(colour, static_cast<int>((colour >> 24) * cover)));
    }
  }
}

// An antialiased line of the given thickness.
void Segment(Canvas& canvas, double ax, double ay, double bx, double by, double thickness,
             std::uint32_t colour) {
  const double half = thickness / 2;
  int x0 = static_cast<int>(std::floor(std::min(ax, bx) - half - 1));
  int x1 = static_cast<int>(std::ceil(std::max(ax, bx) + half + 1));
  int y0 = static_cast<int>(std::floor(std::min(ay, by) - half - 1));
  int y1 = static_cast<int>(std::ceil(std::max(ay, by) + half + 1));
  const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
  const Rect area = canvas.VisiblePart({x0, y0, x1 - x0 + 1, y1 - y0 + 1});
  for (int y = area.y; y < area.y + area.h; ++y) {
    for (int x = area.x; x < area.x + area.w; ++x) {
      double px = x + 0.5, py = y + 0.5;
      // t projects the pixel centre onto the segment, clamped to its ends, which gives round caps.
      // A zero-length segment draws a disc at (ax, ay).
      double t = len2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0, 1.0) : 0.0;
      double d = std::hypot(px - (ax + t * dx), py - (ay + t * dy)) - half;
      double cover = std::clamp(0.5 - d, 0.0, 1.0);
      if (cover > 0)
        canvas.Blend(x, y, WithAlpha(colour, static_cast<int>((colour >> 24) * cover)));
    }
  }
}

// ---- Controls ---------------------------------------------------------------------------------

void DrawButton(Canvas& canvas, const Control& c) {
  const ButtonLook& skin = ButtonLookFor(c.looks.colour);
  const FaceLook* face = &skin.normal;
  // Disabled wins over everything. A held button under the pointer looks pressed, and one that is
  // only held or only hovered looks hovered.
  if (c.disabled) {
    face = &kSkin.button_disabled;
  } else if (c.pressed && c.hover) {
    face = &skin.pressed;
  } else if (c.hover || c.pressed) {
    face = &skin.hover;
  }
  // A held button sinks by a pixel, face and caption, as if pushed in.
  const int sink = face == &skin.pressed ? 1 : 0;
  RoundedFace(canvas, Rect{c.rect.x, c.rect.y + sink, c.rect.w, c.rect.h - sink}, *face,
              kSkin.button_corner);
  Looks looks = c.looks;
  looks.alignment = Alignment::Centre;
  looks.word_wrap = true;
  // Only the RGB counts, because the text's alpha comes from its glyph mask and the opacity
  // argument.
  if (c.disabled) looks.colour = kSkin.button_disabled_text & 0xFFFFFF;
  const std::uint32_t halo = c.disabled ? kSkin.button.glow : skin.glow;
  // The caption box is inset 2 pixels on each side and 1 at the top, and it moves down with the
  // face.
  DrawText(canvas, Rect{c.rect.x + 2, c.rect.y + 1 + sink, c.rect.w - 4, c.rect.h - 2}, c.caption,
           looks, 255, halo);
}

void DrawLabel(Canvas& canvas, const Control& c, bool glow) {
  // One clamped value serves as the opacity of both the background and the text.
  const int opacity = std::clamp(c.looks.transparency, 0, 255);
  // A back colour of 0 means no background is painted.
  if (c.looks.back_colour != 0) BlendRect(canvas, c.rect, WithAlpha(c.looks.back_colour, opacity));
  if (c.caption.empty()) return;
  Looks looks = c.looks;
  // Glow needs both the control's own flag and the caller's permission, which PlainLabel never
  // gives.
  looks.glow = looks.glow && glow;
  if (c.disabled) looks.colour = kSkin.label_disabled_text & 0xFFFFFF;
  DrawText(canvas, c.rect, c.caption, looks, opacity);
}

void DrawPictureBox(Canvas& canvas, const Control& c, std::uint64_t now_ms) {
  if (!c.shown_picture || c.shown_picture->Empty()) return;
  const Picture& picture = *c.shown_picture;
  size_t frame = 0;
  if (c.animate && picture.frames.size() > 1) {
    // A clock reading before the animation start counts as no time elapsed, instead of wrapping
    // the unsigned difference.
    std::uint64_t elapsed = now_ms >= c.animation_start_ms ? now_ms - c.animation_start_ms : 0;
    frame = FrameAt(picture, elapsed);
  }
  // FitMode 1 stretches to the box; any other mode shows the picture at its own size from the
  // box's top-left corner, cut at the box's edges.
  Rect dest = c.fit_mode == 1 ? c.rect : Rect{c.rect.x, c.rect.y, picture.width, picture.height};
  DrawPictureStretched(canvas, picture, frame, dest);
}

void DrawRadio(Canvas& canvas, const Control& c) {
  const int d = kSkin.radio_diameter;
  const double radius = d / 2.0;
  // The circle sits one pixel in from the left edge and is centred vertically in the control.
  const double cx = c.rect.x + 1 + radius;
  const double cy = c.rect.y + c.rect.h / 2.0;
  std::uint32_t ring = c.disabled ? kSkin.radio_disabled : kSkin.radio_ring;
  std::uint32_t face = c.disabled ? kSkin.edit_back_disabled
                       : c.hover  ? kSkin.radio_face_hover
                                  : kSkin.radio_face;
  // Three stacked discs make the radio button. First the ring, then the face 1.2 pixels smaller
  // inside it, then, when checked, a dot of 45% of the radius. For d=13 these are radii 6.5, 5.3
  // and about 2.9.
  Disc(canvas, cx, cy, radius, ring);
  Disc(canvas, cx, cy, radius - 1.2, face);
  if (c.checked)
    Disc(canvas, cx, cy, radius * 0.45, c.disabled ? kSkin.radio_disabled : kSkin.radio_dot);

  Looks looks = c.looks;
  looks.font_size = kSkin.default_font_size;
  looks.default_font = true;
  looks.alignment = Alignment::MiddleLeft;
  looks.word_wrap = false;
  if (c.disabled) looks.colour = kSkin.radio_disabled_text & 0xFFFFFF;
  // The caption starts after the circle and the skin's gap, and runs to the control's right edge.
  const int text_x = c.rect.x + 1 + d + kSkin.radio_caption_gap;
  DrawText(canvas, Rect{text_x, c.rect.y, c.rect.x + c.rect.w - text_x, c.rect.h}, c.caption,
           looks);
}

void DrawProgressBar(Canvas& canvas, const Control& c) {
  // Below 2 pixels the one-pixel border leaves no inside.
  if (c.rect.w < 2 || c.rect.h < 2) return;
  Outline(canvas, c.rect, kSkin.bar_border);
  Rect inner = Inset(c.rect, 1);
  GradientRect(canvas, inner, kSkin.bar_track_top, kSkin.bar_track_bottom);
  // With no positive maximum only the empty track is shown, which also avoids dividing by zero.
  if (c.maximum <= 0) return;
  // Widened before multiplying so that large positions cannot overflow int. For inner.w=98,
  // position 50 and maximum 200, 24 pixels are filled.
  const long long filled = static_cast<long long>(inner.w) * c.ShownPosition() / c.maximum;
  if (filled <= 0) return;
  Rect fill{inner.x, inner.y, static_cast<int>(filled), inner.h};
  if (c.disabled) {
    BlendRect(canvas, fill, kSkin.bar_disabled_fill);
    return;
  }
  GradientRect(canvas, fill, kSkin.bar_fill_top, kSkin.bar_fill_bottom);
  // A one-pixel shine lies over the filled part's top row.
  BlendRect(canvas, Rect{fill.x, fill.y, fill.w, 1}, kSkin.bar_fill_shine);
}

void DrawEditBox(Canvas& canvas, const Control& c, bool focused, std::uint64_t now_ms) {
  BlendRect(canvas, c.rect, c.disabled ? kSkin.edit_back_disabled : kSkin.edit_back);
  Outline(canvas, c.rect, focused && !c.disabled ? kSkin.edit_frame_focus : kSkin.edit_frame);

  const int size = kSkin.default_font_size;
  Rect inner{c.rect.x + kSkin.edit_padding, c.rect.y + 1, c.rect.w - 2 * kSkin.edit_padding,
             c.rect.h - 2};
  if (inner.w <= 0 || inner.h <= 0) return;
  ClipScope clip(canvas, inner);
  // The caret is a byte offset into the content, held to its length.
  const size_t caret = std::min(c.caret, c.content.size());
  const int caret_x = TextWidth(std::string_view(c.content).substr(0, caret), size);
  // Scroll left just far enough that the caret stays in view.
  const int scroll = focused ? std::max(0, caret_x - (inner.w - 1)) : 0;
  const int line_h = LineHeight(size);
  // The single text line is centred vertically in the inner box.
  const int text_y = inner.y + (inner.h - line_h) / 2;
  std::uint32_t colour = c.disabled ? kSkin.edit_text_disabled : kSkin.edit_text;
  DrawTextLine(canvas, inner.x - scroll, text_y, c.content, size, colour & 0xFFFFFF, false);

  if (focused && !c.disabled) {
    // The caret is drawn only for a focused, enabled box, and only in the visible half of its
    // blink.
    if (c.CaretShown(now_ms))
      BlendRect(canvas, Rect{inner.x + caret_x - scroll, text_y, 1, line_h}, kSkin.edit_caret);
  }
}

void DrawGroupBox(Canvas& canvas, const Control& c) {
  const int size = kSkin.default_font_size;
  const int line_h = LineHeight(size);
  // The frame's top line runs through the middle of the caption.
  const int top = c.rect.y + std::min(line_h / 2, std::max(0, c.rect.h - 2));
  Rect frame{c.rect.x, top, c.rect.w, c.rect.y + c.rect.h - top};
  if (frame.w < 2 || frame.h < 2) return;
  // The fill lies inside both frame lines.
  BlendRect(canvas, Inset(frame, 2), kSkin.group_fill);

  int gap_from = 0, gap_to = 0;
  const int text_x = c.rect.x + kSkin.group_caption_left;
  if (!c.caption.empty()) {
    // The gap is the caption's width, capped to the box, plus group_caption_gap on each side.
    const int width = std::min(TextWidth(c.caption, size), c.rect.w - 2 * kSkin.group_caption_left);
    gap_from = text_x - kSkin.group_caption_gap;
    gap_to = text_x + std::max(0, width) + kSkin.group_caption_gap;
  }
  auto line = [&](Rect r, std::uint32_t colour) {
    // Only one-pixel-high lines at or just below top, which are the top edges of both frames, are
    // split around the caption gap. Side and bottom lines are drawn whole.
    if (gap_to > gap_from && r.h == 1 && r.y <= top + 1) {
      BlendRect(canvas, Rect{r.x, r.y, gap_from - r.x, 1}, colour);
      BlendRect(canvas, Rect{gap_to, r.y, r.x + r.w - gap_to, 1}, colour);
    } else {
      BlendRect(canvas, r, colour);
    }
  };
  auto frame_lines = [&](Rect r, std::uint32_t colour) {
    line(Rect{r.x, r.y, r.w, 1}, colour);
    line(Rect{r.x, r.y + r.h - 1, r.w, 1}, colour);
    line(Rect{r.x, r.y + 1, 1, r.h - 2}, colour);
    line(Rect{r.x + r.w - 1, r.y + 1, 1, r.h - 2}, colour);
  };
  // A dark frame with a light one a pixel inside it gives an etched edge.
  frame_lines(frame, kSkin.group_frame_dark);
  frame_lines(Inset(frame, 1), kSkin.group_frame_light);

  if (c.caption.empty()) return;
  Looks looks = c.looks;
  looks.default_font = true;
  looks.font_size = size;
  looks.alignment = Alignment::TopLeft;
  looks.word_wrap = false;
  if (c.disabled) looks.colour = kSkin.label_disabled_text & 0xFFFFFF;
  DrawText(canvas, Rect{text_x, c.rect.y, c.rect.w - 2 * kSkin.group_caption_left, line_h + 2},
           c.caption, looks);
}

void DrawControl(Canvas& canvas, const Form& form, int index, std::uint64_t now_ms) {
  // index must be a valid position in Controls().
  const Control& c = form.Controls()[static_cast<size_t>(index)];
  if (!c.visible || c.rect.w <= 0 || c.rect.h <= 0) return;
  // Each control is drawn clipped to its own rect, within the canvas clip that DrawFormArea set.
  ClipScope clip(canvas, c.rect);
  switch (c.kind) {
    case ControlKind::ButtonEx:
      DrawButton(canvas, c);
      break;
    case ControlKind::LabelEx:
      DrawLabel(canvas, c, true);
      break;
    case ControlKind::PlainLabel:
      DrawLabel(canvas, c, false);
      break;
    case ControlKind::PictureEx:
      DrawPictureBox(canvas, c, now_ms);
      break;
    case ControlKind::RadiobuttonsEx:
      DrawRadio(canvas, c);
      break;
    case ControlKind::ProgressbarEx:
      DrawProgressBar(canvas, c);
      break;
    case ControlKind::EditboxEx:
      // Only the edit box at the form's focused index draws a focus frame and caret.
      DrawEditBox(canvas, c, form.Focused() == index, now_ms);
      break;
    case ControlKind::MinutesboxEx:
      DrawGroupBox(canvas, c);
      break;
    case ControlKind::WindowEx:
      break;  // the frame is drawn by DrawForm itself
  }
}

// ---- The frame --------------------------------------------------------------------------------

// The window's bottom layer (skin colour, stretched picture, gradient) changes only when the
// window changes size, yet composing it is the dearest step of a whole redraw. The last few
// layers are kept together with the picture each was made from: holding the picture keeps
// another from ever taking its place, and lets a window opened again (the hall after every
// battle) find its background decoded, scaled and composed.
struct BackgroundLayer {
  std::shared_ptr<const Picture> picture;
  int width = 0, height = 0;
  int mode = 0;
  std::shared_ptr<const std::vector<std::uint32_t>> pixels;  // read-only once composed
};
// At most this many layers are kept; the least recently used one goes first.
constexpr size_t kBackgroundLayersKept = 4;

void PaintBackground(const Picture* picture, int mode, Canvas& canvas) {
  Rect whole{0, 0, canvas.width, canvas.height};
  if (!picture) {
    // The skin's own face: light at the top, shading down, lit just under the title bar.
    GradientRect(canvas, whole, kSkin.window_back_top, kSkin.window_back_bottom);
    BlendRect(canvas, Rect{0, kTitleBarHeight, whole.w, 1}, kSkin.window_back_line);
    return;
  }
  // The skin colour is laid down first, under the stretched picture.
  BlendRect(canvas, whole, kSkin.window_back_top);
  DrawPictureStretched(canvas, *picture, 0, whole);
  // Mode 0 adds the skin's gradient over the picture; mode 1 leaves the picture bare.
  if (mode == 0) GradientRect(canvas, whole, kSkin.gradient_top, kSkin.gradient_bottom);
}

std::shared_ptr<const std::vector<std::uint32_t>> LayerFor(
    const std::shared_ptr<const Picture>& picture, int mode, int width, int height) {
  // The start-up worker draws the first window and the main thread every later one: the kept
  // layers belong to whoever holds the lock, and a composed layer is shared, never changed.
  static std::mutex mutex;
  static std::vector<BackgroundLayer> layers;  // most recently used last
  std::lock_guard hold(mutex);
  // A layer matches by picture identity (the same shared object), size and mode.
  for (auto it = layers.begin(); it != layers.end(); ++it) {
    if (it->picture == picture && it->width == width && it->height == height &&
        it->mode == mode) {
      // The hit moves to the back, so the list stays ordered by last use.
      std::rotate(it, it + 1, layers.end());
      // Callers get a shared pointer, so a layer they hold stays valid even after it is evicted.
      return layers.back().pixels;
    }
  }
  Canvas composed;
  composed.Resize(width, height);
  // Composed with the lock held, so a second thread asking for the same layer waits and then finds
  // it.
  PaintBackground(picture.get(), mode, composed);
  // The front entry is the least recently used one.
  if (layers.size() >= kBackgroundLayersKept) layers.erase(layers.begin());
  layers.push_back(
      {picture, width, height, mode,
       std::make_shared<const std::vector<std::uint32_t>>(std::move(composed.pixels))});
  return layers.back().pixels;
}

// The background inside the canvas clip, over pixels already cleared.
void DrawBackground(const Form& form, Canvas& canvas) {
  const std::shared_ptr<const Picture>& picture = form.BackgroundShared();
  // Any nonzero template mode is treated as mode 1.
  const int mode = form.Template().background_mode == 0 ? 0 : 1;
  // Without a usable picture the skin background is painted straight into the canvas and nothing
  // is cached.
  if (form.Template().background_picture.empty() || !picture || picture->Empty()) {
    PaintBackground(nullptr, mode, canvas);
    return;
  }
  const auto layer = LayerFor(picture, mode, canvas.width, canvas.height);
  const Rect area = canvas.VisiblePart(canvas.clip);
  for (int y = area.y; y < area.y + area.h; ++y) {
    // The layer has the canvas's size, so both use the same row offset, and only the clipped span
    // of each row is copied.
    const size_t row = static_cast<size_t>(y) * canvas.width;
    std::copy_n(layer->begin() + static_cast<std::ptrdiff_t>(row + area.x), area.w,
                canvas.pixels.begin() + static_cast<std::ptrdiff_t>(row + area.x));
  }
}

void DrawTitleBar(const Form& form, Canvas& canvas) {
  // The bar is cut to the canvas height; a canvas with no height gets no bar.
  const int height = std::min(kTitleBarHeight, canvas.height);
  if (height <= 0) return;
  Rect bar{0, 0, canvas.width, height};
  // The window the player works in has the deep blue bar; the others a quieter grey one.
  const bool active = form.Active();
  // The gradient stops a row short, and the last row is the separating line.
  GradientRect(canvas, Rect{0, 0, bar.w, height - 1},
               active ? kSkin.title_top : kSkin.title_top_inactive,
               active ? kSkin.title_bottom : kSkin.title_bottom_inactive);
  BlendRect(canvas, Rect{0, height - 1, bar.w, 1}, kSkin.title_line);

  // Button rects are cut to the bar, so a button outside it comes out empty and is skipped below.
  const Rect close = Intersect(form.CloseButtonRect(), bar);
  const Rect minimise = Intersect(form.MinimiseButtonRect(), bar);
  if (!form.TitleText().empty()) {
    Looks looks;
    looks.default_font = true;
    looks.font_size = kSkin.default_font_size;
    looks.colour = (active ? kSkin.title_text : kSkin.title_text_inactive) & 0xFFFFFF;
    looks.glow = false;
    looks.alignment = Alignment::MiddleLeft;
    // The title ends 4 pixels before the minimise button, else before the close button, else
    // before the bar's edge.
    const int right = (minimise.w > 0 ? minimise.x : close.w > 0 ? close.x : bar.w) - 4;
    DrawText(canvas, Rect{kSkin.title_text_left, 0, right - kSkin.title_text_left, height - 1},
             form.TitleText(), looks);
  }

  const double g = kSkin.title_glyph_size / 2.0;
  if (minimise.w > 0 && minimise.h > 0) {
    RoundedFace(canvas, minimise, FaceLook{kSkin.title_button_face, kSkin.title_button_face, 0, 0},
                3);
    const double cx = minimise.x + minimise.w / 2.0, cy = minimise.y + minimise.h / 2.0;
    // The minimise glyph is a 2-pixel horizontal stroke near the bottom of a glyph-sized square.
    Segment(canvas, cx - g, cy + g - 1, cx + g, cy + g - 1, 2.0, kSkin.title_glyph);
  }
  if (close.w > 0 && close.h > 0) {
    RoundedFace(canvas, close, FaceLook{kSkin.close_button_face, kSkin.close_button_face, 0, 0}, 3);
    const double cx = close.x + close.w / 2.0, cy = close.y + close.h / 2.0;
    // The close glyph is an X made of two diagonals across the square.
    Segment(canvas, cx - g, cy - g, cx + g, cy + g, 1.6, kSkin.title_glyph);
    Segment(canvas, cx - g, cy + g, cx + g, cy - g, 1.6, kSkin.title_glyph);
  }
}

}  // namespace

void DrawFormArea(const Form& form, Canvas& canvas, Rect area, std::uint64_t now_ms,
                  bool input_enabled) {
  // The area is cut to the canvas, and an area left empty draws nothing.
  area = Intersect(area, Rect{0, 0, canvas.width, canvas.height});
  if (area.Empty()) return;
  // Every step below is clipped to the area, so pixels outside it keep their old values.
  canvas.clip = area;
  for (int y = area.y; y < area.y + area.h; ++y) {
    auto row = canvas.pixels.begin() + static_cast<std::ptrdiff_t>(y) * canvas.width;
    // The area is cleared to 0 before anything is composed over it.
    std::fill(row + area.x, row + area.x + area.w, 0u);
  }
  DrawBackground(form, canvas);
  // Controls are visited bottom first, and those not touching the area are skipped.
  for (int index : form.ZOrder()) {
    if (!Intersect(form.Controls()[static_cast<size_t>(index)].rect, area).Empty())
      DrawControl(canvas, form, index, now_ms);
  }
  // The title bar is drawn only when the area reaches into it.
  if (area.y < kTitleBarHeight) DrawTitleBar(form, canvas);
  // The dim goes over everything already drawn in the area.
  if (!input_enabled) BlendRect(canvas, area, kSkin.modal_dim);
  // The clip is restored to the whole canvas for later drawing.
  canvas.clip = Rect{0, 0, canvas.width, canvas.height};
}

std::vector<Rect> DrawFormChanges(Form& form, Canvas& canvas, std::uint64_t now_ms,
                                  bool input_enabled) {
  // A negative form size is treated as 0.
  const int width = std::max(0, form.Width()), height = std::max(0, form.Height());
  // A canvas of another size has stale pixels, so it is resized and the whole form is marked
  // changed.
  if (canvas.width != width || canvas.height != height ||
      canvas.pixels.size() != static_cast<size_t>(width) * height) {
    canvas.Resize(width, height);
    form.Invalidate();
  }
  // Taking the damage also clears it. Each rectangle is redrawn on its own, so an overlap is drawn
  // twice with the same result.
  std::vector<Rect> drawn = form.TakeDamage();
  for (Rect r : drawn) DrawFormArea(form, canvas, r, now_ms, input_enabled);
  return drawn;
}

void DrawForm(Form& form, Canvas& canvas, std::uint64_t now_ms, bool input_enabled) {
  // Marking everything changed makes DrawFormChanges redraw the whole window.
  form.Invalidate();
  DrawFormChanges(form, canvas, now_ms, input_enabled);
}

}  // namespace tw
