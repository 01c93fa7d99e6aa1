// Decoded pictures: JPEG through libjpeg, PNG through libpng's simplified API, GIF (every frame,
// composed with its disposal and transparency) through giflib.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "kit/canvas.h"

namespace tw {

struct PictureFrame {
  int delay_ms = 0;                   // how long the frame stands (GIF), 0 for a still picture
  std::vector<std::uint32_t> pixels;  // width * height, 0xAARRGGBB, straight alpha
};

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<PictureFrame> frames;  // the whole picture at each frame, not just the changed part
  bool Empty() const { return frames.empty(); }
};

// Pictures whose header claims more than this are refused before anything large is allocated.
inline constexpr int kMaxPictureSide = 16384;
inline constexpr long long kMaxPicturePixels = 64LL * 1024 * 1024;

// A GIF frame asking for 0 or 1 centiseconds stands this long instead, as browsers do: such files
// were made for viewers that ignored the delay, and taking it literally would spin the animation.
inline constexpr int kMinGifFrameDelayMs = 100;

// Decodes a whole JPEG, PNG or GIF file held in memory. Empty, truncated beyond use, garbage or
// absurdly large input gives an empty picture; nothing crashes. A truncated JPEG keeps what
// arrived (libjpeg paints the missing rest grey); a truncated GIF keeps the frames that arrived;
// a PNG that libpng cannot read to its end gives an empty picture.
Picture DecodePicture(std::span<const std::uint8_t> bytes);

// Draws one frame stretched over the box (proportions not kept), blended by its alpha and the
// given opacity (0..255), inside the canvas clip. Shrinking averages the covered area, enlarging
// interpolates bilinearly. An empty picture or a frame out of range draws nothing.
void DrawPictureStretched(Canvas& canvas, const Picture& picture, std::size_t frame, Rect box,
                          int opacity = 255);

// The frame shown elapsed_ms after a looping animation started; the loop lasts the sum of the
// delays. A still picture is always at frame 0.
std::size_t FrameAt(const Picture& picture, std::uint64_t elapsed_ms);

// The elapsed time at which the frame shown after elapsed_ms ends and the next one starts;
// UINT64_MAX for a picture that never changes.
std::uint64_t NextFrameChange(const Picture& picture, std::uint64_t elapsed_ms);

}  // namespace tw
