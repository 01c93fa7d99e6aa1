// Decoded pictures: JPEG through libjpeg, PNG through libpng, GIF (every frame, composed with its
// disposal and transparency) through giflib.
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

// What a decoded picture may hold. The largest window is about 1000 x 600 and every picture is
// shown in a box of the window, so this leaves room for pictures several times larger than
// anything shown while keeping one at 16 MB.
inline constexpr int kMaxPictureSide = 4096;
inline constexpr long long kMaxPicturePixels = 4LL << 20;
// What a picture scaled to its box may hold, all frames together: a small file of many tiny
// frames would otherwise grow to gigabytes in a large box, and every frame kept is fresh memory,
// the largest cost of a picture. 8 MB is over two hundred frames in the avatar's box and some
// thirty in the largest boxes; a single frame is always kept.
inline constexpr std::size_t kMaxScaledPictureBytes = 8u << 20;
// A JPEG may claim more: libjpeg decodes it scaled down by up to 8 in each direction, so only
// the scaled result must stay within the bounds above.
inline constexpr int kMaxJpegSide = 16384;
inline constexpr long long kMaxJpegPixels = 32LL << 20;
// A GIF frame asking for 0 or 1 centiseconds stands this long instead, as browsers do: such files
// were made for viewers that ignored the delay, and taking it literally would spin the animation.
inline constexpr int kMinGifFrameDelayMs = 100;

// Decodes a whole JPEG, PNG or GIF file held in memory. Empty, truncated beyond use, garbage or
// absurdly large input gives an empty picture; nothing crashes. A truncated JPEG keeps what
// arrived (libjpeg paints the missing rest grey); a truncated GIF keeps the frames that arrived;
// a PNG gives an empty picture unless libpng reads every row of it. Work is bounded by the
// picture given: a PNG is read no further than its last row and only its chunks that decide the
// pixels are read; a GIF's frames are bounded in number, area and decoding.
// A JPEG is decoded at the smallest of libjpeg's scales that still covers fill_width x
// fill_height (0: at its own size); other formats always come at their own size.
Picture DecodePicture(std::span<const std::uint8_t> bytes, int fill_width = 0, int fill_height = 0);

// Every frame stretched to width x height, as DrawPictureStretched would draw it: drawn 1:1, the
// result gives the same pixels as stretching the original. Empty for an empty picture or size.
Picture ScalePicture(const Picture& picture, int width, int height);

// The picture as a box of width x height shows it: ScalePicture(DecodePicture(bytes, width,
// height), width, height), but a GIF's frames are scaled one by one as they are composed, so a
// long animation never holds all its frames at its own size. At its own size for a box of 0.
Picture DecodePictureForBox(std::span<const std::uint8_t> bytes, int width, int height);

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
