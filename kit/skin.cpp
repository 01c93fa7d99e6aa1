#include "kit/skin.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>

#include "kit/canvas.h"

namespace tw {
namespace {

double Linear(std::uint32_t channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(std::uint32_t rgb) {
  return 0.2126 * Linear((rgb >> 16) & 0xFF) + 0.7152 * Linear((rgb >> 8) & 0xFF) +
         0.0722 * Linear(rgb & 0xFF);
}

// The colour a pixel of this face row takes under the strongest part of the halo, blended the
// way the canvas blends it.
std::uint32_t UnderHalo(std::uint32_t row, std::uint32_t halo) {
  Canvas pixel;
  pixel.Resize(1, 1);
  pixel.pixels[0] = row | 0xFF000000;
  pixel.Blend(0, 0, halo);
  return pixel.pixels[0];
}

// The caption's worst contrast against any row of the face or the halo over it.
double WorstContrast(std::uint32_t caption, const FaceLook& face, std::uint32_t halo) {
  constexpr int kRows = 64;
  double worst = 21.0;
  for (int row = 0; row < kRows; ++row) {
    const std::uint32_t colour = FaceRow(face, row, kRows);
    worst = std::min(
        {worst, ContrastRatio(caption, colour), ContrastRatio(caption, UnderHalo(colour, halo))});
  }
  return worst;
}

}  // namespace

double ContrastRatio(std::uint32_t a, std::uint32_t b) {
  double la = Luminance(a & 0xFFFFFF), lb = Luminance(b & 0xFFFFFF);
  if (la < lb) std::swap(la, lb);
  return (la + 0.05) / (lb + 0.05);
}

std::uint32_t FaceRow(const FaceLook& face, int row, int rows) {
  const int n = std::max(1, rows - 1);
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = static_cast<int>((face.top >> shift) & 0xFF);
    const int b = static_cast<int>((face.bottom >> shift) & 0xFF);
    out |= static_cast<std::uint32_t>(a + (b - a) * row / n) << shift;
  }
  return out;
}

const ButtonLook& ButtonLookFor(std::uint32_t caption) {
  caption &= 0xFFFFFF;
  // Windows use a handful of caption colours; each is judged once, not at every redraw. Any
  // thread that draws buttons (the start-up worker, then the main thread) may ask: the verdicts
  // belong to whoever holds the lock.
  static std::mutex mutex;
  static std::unordered_map<std::uint32_t, bool> needs_dark;
  std::lock_guard hold(mutex);
  auto known = needs_dark.find(caption);
  if (known == needs_dark.end()) {
    const ButtonLook& light = kSkin.button;
    bool dark = false;
    for (const FaceLook* face : {&light.normal, &light.hover, &light.pressed})
      dark = dark || WorstContrast(caption, *face, light.glow) < kSkin.caption_contrast;
    if (needs_dark.size() >= 256) needs_dark.clear();
    known = needs_dark.emplace(caption, dark).first;
  }
  return known->second ? kSkin.button_dark : kSkin.button;
}

int GlowRadiusFor(int font_size) {
  return font_size >= kSkin.large_text_size ? kSkin.glow_radius_large : kSkin.glow_radius;
}

}  // namespace tw
