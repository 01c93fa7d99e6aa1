#include "kit/canvas.h"

#include <png.h>

#include <algorithm>
#include <cstring>

namespace tw {
namespace {

// The pixels that drawing may touch: the canvas bounds cut by the clip. Computed in 64 bits
// because a clip may reach far past the canvas (the default clip is "everything").
struct Visible {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

Visible VisibleArea(const Canvas& canvas, long long x, long long y, long long w, long long h) {
  const long long x0 = std::max({0LL, x, static_cast<long long>(canvas.clip.x)});
  const long long y0 = std::max({0LL, y, static_cast<long long>(canvas.clip.y)});
  const long long x1 =
      std::min({static_cast<long long>(canvas.width), x + w, 0LL + canvas.clip.x + canvas.clip.w});
  const long long y1 =
      std::min({static_cast<long long>(canvas.height), y + h, 0LL + canvas.clip.y + canvas.clip.h});
  if (x0 >= x1 || y0 >= y1) return {};
  return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1), static_cast<int>(y1)};
}

// Straight-alpha "over": the source covers sa of the pixel, the destination shows through the rest.
std::uint32_t Over(std::uint32_t dst, std::uint32_t src) {
  const unsigned sa = src >> 24;
  if (sa == 255) return src;
  if (sa == 0) return dst;
  const unsigned da = dst >> 24;
  if (da == 255) {
    // The usual case, an opaque destination: the same sums with a constant total, which the
    // compiler turns from a division into a multiplication.
    const unsigned src_weight = sa * 255, dst_weight = 255 * (255 - sa);
    auto mix = [&](int shift) {
      const unsigned s = (src >> shift) & 0xFF;
      const unsigned d = (dst >> shift) & 0xFF;
      return (s * src_weight + d * dst_weight + 65025 / 2) / 65025;
    };
    return 0xFF000000u | (mix(16) << 16) | (mix(8) << 8) | mix(0);
  }
  // Both weights on a 255 * 255 scale, so an opaque destination stays exactly opaque.
  const unsigned src_weight = sa * 255;
  const unsigned dst_weight = da * (255 - sa);
  const unsigned total = src_weight + dst_weight;
  auto mix = [&](int shift) {
    const unsigned s = (src >> shift) & 0xFF;
    const unsigned d = (dst >> shift) & 0xFF;
    return (s * src_weight + d * dst_weight + total / 2) / total;
  };
  const unsigned alpha = (total + 127) / 255;
  return (alpha << 24) | (mix(16) << 16) | (mix(8) << 8) | mix(0);
}

}  // namespace

void Canvas::Resize(int w, int h) {
  width = std::max(w, 0);
  height = std::max(h, 0);
  pixels.assign(static_cast<size_t>(width) * height, 0);
}

void Canvas::Blend(int x, int y, std::uint32_t colour) {
  if (VisibleArea(*this, x, y, 1, 1).Empty()) return;
  std::uint32_t& pixel = pixels[static_cast<size_t>(y) * width + x];
  pixel = Over(pixel, colour);
}

void Canvas::FillRect(Rect rect, std::uint32_t colour) {
  const Visible area = VisibleArea(*this, rect.x, rect.y, rect.w, rect.h);
  if (area.Empty() || (colour >> 24) == 0) return;
  for (int y = area.y0; y < area.y1; ++y) {
    std::uint32_t* row = pixels.data() + static_cast<size_t>(y) * width;
    if ((colour >> 24) == 255) {
      std::fill(row + area.x0, row + area.x1, colour);
    } else {
      for (int x = area.x0; x < area.x1; ++x) row[x] = Over(row[x], colour);
    }
  }
}

bool SaveCanvasPng(const Canvas& canvas, const std::string& path) {
  if (canvas.width <= 0 || canvas.height <= 0 ||
      canvas.pixels.size() != static_cast<size_t>(canvas.width) * canvas.height) {
    return false;
  }
  std::vector<std::uint8_t> rgba(canvas.pixels.size() * 4);
  for (size_t i = 0; i < canvas.pixels.size(); ++i) {
    const std::uint32_t p = canvas.pixels[i];
    rgba[4 * i] = static_cast<std::uint8_t>(p >> 16);
    rgba[4 * i + 1] = static_cast<std::uint8_t>(p >> 8);
    rgba[4 * i + 2] = static_cast<std::uint8_t>(p);
    rgba[4 * i + 3] = static_cast<std::uint8_t>(p >> 24);
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(canvas.width);
  image.height = static_cast<png_uint_32>(canvas.height);
  image.format = PNG_FORMAT_RGBA;
  const int ok = png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr);
  png_image_free(&image);
  return ok != 0;
}

}  // namespace tw
