/*
 * Composites 0xAARRGGBB colours onto a Canvas and writes it as a PNG file. Blend and FillRect cut
 * their target to VisiblePart, the canvas and its clip, before indexing pixels, so nothing outside
 * either is touched. Over does the straight-alpha mixing for both. SaveCanvasPng reorders each
 * pixel into R, G, B, A bytes for libpng's simplified writer.
 */
#include "kit/canvas.h"

#include <png.h>

#include <algorithm>
#include <cstring>

namespace tw {
namespace {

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
      // Adding half the divisor rounds to nearest: for sa 128, s 255 and d 0 this gives (255 *
      // 32640 + 32512) / 65025 = 128.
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
  // The result's alpha is the total brought back to a 0..255 scale, rounded: sa 128 over da 128
  // gives total 48896 and alpha 192.
  const unsigned alpha = (total + 127) / 255;
  return (alpha << 24) | (mix(16) << 16) | (mix(8) << 8) | mix(0);
}

}  // namespace

void Canvas::Resize(int w, int h) {
  width = std::max(w, 0);
  height = std::max(h, 0);
  // Every pixel starts as 0, fully transparent black.
  pixels.assign(static_cast<size_t>(width) * height, 0);
}

void Canvas::Blend(int x, int y, std::uint32_t colour) {
  // The empty check also keeps the index below inside the pixel vector.
  if (VisiblePart({x, y, 1, 1}).Empty()) return;
  std::uint32_t& pixel = pixels[static_cast<size_t>(y) * width + x];
  pixel = Over(pixel, colour);
}

void Canvas::FillRect(Rect rect, std::uint32_t colour) {
  const Rect area = VisiblePart(rect);
  // A fully transparent colour would leave every pixel as it is.
  if (area.Empty() || (colour >> 24) == 0) return;
  for (int y = area.y; y < area.y + area.h; ++y) {
    std::uint32_t* row = pixels.data() + static_cast<size_t>(y) * width;
    // An opaque colour covers the pixel outright, so it is copied without blending.
    if ((colour >> 24) == 255) {
      std::fill(row + area.x, row + area.x + area.w, colour);
    } else {
      for (int x = area.x; x < area.x + area.w; ++x) row[x] = Over(row[x], colour);
    }
  }
}

bool SaveCanvasPng(const Canvas& canvas, const std::string& path) {
  // A canvas whose pixel count does not match its size is refused rather than read past its end.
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
  // Releases whatever libpng still holds for the image, whether or not the write succeeded.
  png_image_free(&image);
  return ok != 0;
}

}  // namespace tw
