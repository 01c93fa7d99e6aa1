// A window's software canvas: 32-bit pixels 0xAARRGGBB, row by row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tw {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool Contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
  bool Empty() const { return w <= 0 || h <= 0; }
};

// The part two rectangles share (empty when they do not meet); sums are taken wide so that a
// huge rectangle cannot overflow.
inline Rect Intersect(Rect a, Rect b) {
  long long x1 = a.x > b.x ? a.x : b.x, y1 = a.y > b.y ? a.y : b.y;
  long long ax2 = static_cast<long long>(a.x) + a.w, bx2 = static_cast<long long>(b.x) + b.w;
  long long ay2 = static_cast<long long>(a.y) + a.h, by2 = static_cast<long long>(b.y) + b.h;
  long long x2 = ax2 < bx2 ? ax2 : bx2, y2 = ay2 < by2 ? ay2 : by2;
  return Rect{static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2 > x1 ? x2 - x1 : 0),
              static_cast<int>(y2 > y1 ? y2 - y1 : 0)};
}

// The smallest rectangle holding both (an empty one adds nothing).
inline Rect Bounds(Rect a, Rect b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  long long x1 = a.x < b.x ? a.x : b.x, y1 = a.y < b.y ? a.y : b.y;
  long long ax2 = static_cast<long long>(a.x) + a.w, bx2 = static_cast<long long>(b.x) + b.w;
  long long ay2 = static_cast<long long>(a.y) + a.h, by2 = static_cast<long long>(b.y) + b.h;
  long long x2 = ax2 > bx2 ? ax2 : bx2, y2 = ay2 > by2 ? ay2 : by2;
  return Rect{static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2 - x1),
              static_cast<int>(y2 - y1)};
}

struct Canvas {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  void Resize(int w, int h);
  std::uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  // Blends colour (0xAARRGGBB) over the pixel; points outside the canvas or the clip are ignored.
  void Blend(int x, int y, std::uint32_t colour);
  void FillRect(Rect rect, std::uint32_t colour);
  // The part of box that drawing may change: inside the canvas and inside the clip.
  Rect VisiblePart(Rect box) const {
    return Intersect(Intersect(box, clip), {0, 0, width, height});
  }
  Rect clip{0, 0, 1 << 30, 1 << 30};
};

// Restricts drawing on a canvas to a rectangle (within the clip it had) for the life of the object.
class ClipScope {
 public:
  ClipScope(Canvas& canvas, Rect rect) : m_canvas(canvas), m_saved(canvas.clip) {
    canvas.clip = Intersect(m_saved, rect);
  }
  ~ClipScope() { m_canvas.clip = m_saved; }
  ClipScope(const ClipScope&) = delete;
  ClipScope& operator=(const ClipScope&) = delete;

 private:
  Canvas& m_canvas;
  Rect m_saved;
};

// Writes the canvas as a PNG file; false on failure.
bool SaveCanvasPng(const Canvas& canvas, const std::string& path);

}  // namespace tw
