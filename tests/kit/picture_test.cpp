// Picture decoding (JPEG, PNG, GIF) on real files, stretched drawing, animation timing, and the
// canvas underneath. The fixtures are rebuilt by tests/fixtures/pictures/make_fixtures.py.
#include "kit/picture.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "kit/canvas.h"
#include "kit/controls.h"
#include "tests/common/picture_bombs.h"
#include "tests/common/process_cost.h"
#include "tests/common/temp_dir.h"

namespace tw {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Fixture(const std::string& name) {
  std::ifstream in(std::string(TW_FIXTURES_DIR) + "/pictures/" + name, std::ios::binary);
  EXPECT_TRUE(in) << "missing fixture " << name;
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes Concat(std::string_view head, const Bytes& tail) {
  Bytes out(head.begin(), head.end());
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

std::uint32_t Px(const Picture& picture, size_t frame, int x, int y) {
  return picture.frames.at(frame).pixels.at(static_cast<size_t>(y) * picture.width + x);
}

// Lossy pictures are compared channel by channel within a tolerance.
testing::AssertionResult Near(std::uint32_t actual, std::uint32_t expected, int tolerance) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = (actual >> shift) & 0xFF;
    const int e = (expected >> shift) & 0xFF;
    if (std::abs(a - e) > tolerance) {
      return testing::AssertionFailure()
             << std::hex << "0x" << actual << " is not within " << std::dec << tolerance << " of 0x"
             << std::hex << expected;
    }
  }
  return testing::AssertionSuccess();
}

constexpr std::uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF,
                        kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;

// ---------------------------------------------------------------------------------------------
// JPEG

struct JpegCase {
  const char* file;
  int tolerance;
};

class JpegColourTest : public testing::TestWithParam<JpegCase> {};

// Each fixture holds four flat quadrants: red, green / blue, white.
TEST_P(JpegColourTest, DecodesTheFourQuadrants) {
  const Picture picture = DecodePicture(Fixture(GetParam().file));
  ASSERT_FALSE(picture.Empty());
  ASSERT_EQ(picture.width, 16);
  ASSERT_EQ(picture.height, 16);
  ASSERT_EQ(picture.frames.size(), 1u);
  EXPECT_EQ(picture.frames[0].delay_ms, 0);
  const int tolerance = GetParam().tolerance;
  EXPECT_TRUE(Near(Px(picture, 0, 4, 4), kRed, tolerance));
  EXPECT_TRUE(Near(Px(picture, 0, 12, 4), kGreen, tolerance));
  EXPECT_TRUE(Near(Px(picture, 0, 4, 12), kBlue, tolerance));
  EXPECT_TRUE(Near(Px(picture, 0, 12, 12), kWhite, tolerance));
}

INSTANTIATE_TEST_SUITE_P(Files, JpegColourTest,
                         testing::Values(JpegCase{"baseline.jpg", 8},
                                         JpegCase{"progressive.jpg", 8},
                                         // CMYK goes through a profile-less conversion both ways.
                                         JpegCase{"cmyk.jpg", 40}),
                         [](const auto& info) {
                           std::string name = info.param.file;
                           return name.substr(0, name.find('.'));
                         });

// The same file claiming another size (its frame header rewritten); the data stays as it was.
Bytes WithJpegSize(Bytes jpeg, int width, int height) {
  for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
      jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<std::uint8_t>(height);
      jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<std::uint8_t>(width);
      return jpeg;
    }
  }
  ADD_FAILURE() << "no frame header";
  return jpeg;
}

// Given the box it fills, a JPEG comes from libjpeg at the smallest of its scales (n/8) that
// still covers the box, never larger than its own size.
TEST(JpegTest, DecodesAtTheSmallestScaleThatFillsTheBox) {
  const Bytes jpeg = Fixture("baseline.jpg");  // 16 x 16
  const struct {
    int fill_w, fill_h;
    int width, height;
  } cases[] = {
      {0, 0, 16, 16}, {2, 2, 2, 2}, {4, 4, 4, 4}, {5, 4, 6, 6},
      {4, 13, 14, 14}, {16, 16, 16, 16}, {40, 30, 16, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.fill_w) + " x " + std::to_string(c.fill_h));
    const Picture picture = DecodePicture(jpeg, c.fill_w, c.fill_h);
    ASSERT_FALSE(picture.Empty());
    EXPECT_EQ(picture.width, c.width);
    EXPECT_EQ(picture.height, c.height);
    EXPECT_TRUE(Near(Px(picture, 0, 0, 0), kRed, 12));
    EXPECT_TRUE(Near(Px(picture, 0, c.width - 1, c.height - 1), kWhite, 12));
  }
  // A JPEG too large to hold at its own size still shows, scaled down into its box.
  const Bytes large = WithJpegSize(jpeg, 6000, 4000);
  EXPECT_TRUE(DecodePicture(large).Empty());
  const Picture boxed = DecodePicture(large, 288, 248);
  EXPECT_EQ(boxed.width, 750);
  EXPECT_EQ(boxed.height, 500);
}

TEST(JpegTest, GreyscaleBecomesOpaqueGreys) {
  const Picture picture = DecodePicture(Fixture("gray.jpg"));
  ASSERT_EQ(picture.width, 16);
  ASSERT_EQ(picture.height, 16);
  for (std::uint32_t p : picture.frames.at(0).pixels) {
    EXPECT_EQ(p >> 24, 0xFFu);
    EXPECT_EQ((p >> 16) & 0xFF, p & 0xFF);
    EXPECT_EQ((p >> 8) & 0xFF, p & 0xFF);
  }
  // Luma orders the quadrants blue < red < green < white.
  const auto level = [&](int x, int y) { return Px(picture, 0, x, y) & 0xFF; };
  EXPECT_LT(level(4, 12), level(4, 4));
  EXPECT_LT(level(4, 4), level(12, 4));
  EXPECT_LT(level(12, 4), level(12, 12));
  EXPECT_GT(level(12, 12), 245u);
}

// ---------------------------------------------------------------------------------------------
// PNG

TEST(PngTest, KeepsStraightAlphaExactly) {
  const Picture picture = DecodePicture(Fixture("alpha.png"));
  ASSERT_EQ(picture.width, 3);
  ASSERT_EQ(picture.height, 2);
  ASSERT_EQ(picture.frames.size(), 1u);
  const std::vector<std::uint32_t> expected = {0x00000000, kRed,   0x8000FF00,
                                               kBlue,      kWhite, 0x280A141E};
  EXPECT_EQ(picture.frames[0].pixels, expected);
}

TEST(PngTest, PaletteWithTransparentEntry) {
  const Picture picture = DecodePicture(Fixture("palette.png"));
  ASSERT_EQ(picture.width, 4);
  ASSERT_EQ(picture.height, 2);
  const std::uint32_t sky = 0xFF0080FF;
  EXPECT_EQ(Px(picture, 0, 0, 0), kRed);
  EXPECT_EQ(Px(picture, 0, 1, 0), sky);
  EXPECT_EQ(Px(picture, 0, 2, 0) >> 24, 0u);
  EXPECT_EQ(Px(picture, 0, 3, 0), kRed);
  EXPECT_EQ(Px(picture, 0, 0, 1), sky);
  EXPECT_EQ(Px(picture, 0, 2, 1), kRed);
  EXPECT_EQ(Px(picture, 0, 3, 1) >> 24, 0u);
}

// An interlaced PNG gives the pixels of the same picture stored row after row, whatever its
// samples: 16-bit ones are scaled down and 2-bit ones unpacked in every pass alike.
TEST(PngTest, InterlacedGivesThePixelsOfThePlainPicture) {
  for (const std::string kind : {"rgba16", "grey2"}) {
    SCOPED_TRACE(kind);
    const Picture plain = DecodePicture(Fixture(kind + "_plain.png"));
    const Picture interlaced = DecodePicture(Fixture(kind + "_interlaced.png"));
    ASSERT_EQ(plain.width, 9);
    ASSERT_EQ(plain.height, 7);
    ASSERT_EQ(interlaced.width, 9);
    ASSERT_EQ(interlaced.height, 7);
    EXPECT_EQ(interlaced.frames.at(0).pixels, plain.frames.at(0).pixels);
  }
}

// ---------------------------------------------------------------------------------------------
// GIF

// One row per text line, one letter per pixel; '.' is fully transparent.
std::vector<std::uint32_t> Grid(std::string_view rows) {
  static const std::map<char, std::uint32_t> kColours = {
      {'R', kRed},   {'G', kGreen},     {'B', kBlue},      {'W', kWhite},
      {'K', kBlack}, {'Y', 0xFFFFFF00}, {'C', 0xFF00FFFF}, {'.', 0}};
  std::vector<std::uint32_t> out;
  for (char c : rows) {
    if (auto it = kColours.find(c); it != kColours.end()) out.push_back(it->second);
  }
  return out;
}

// anim.gif: frame 1 fills the screen red and stays; frame 2 puts a green 2x2 with a transparent
// pixel at (1,1) and is cleared afterwards; frame 3 (delay 0) puts blue at (0,0) and is undone
// afterwards; frame 4 is an interlaced column with its own colour table.
TEST(GifTest, ComposesEveryFrameWithItsDisposal) {
  const Picture picture = DecodePicture(Fixture("anim.gif"));
  ASSERT_EQ(picture.width, 4);
  ASSERT_EQ(picture.height, 4);
  ASSERT_EQ(picture.frames.size(), 4u);
  const struct {
    int delay_ms;
    std::string_view grid;
  } expected[] = {
      {300, "RRRR/RRRR/RRRR/RRRR"},
      {200, "RRRR/RGRR/RGGR/RRRR"},
      {kMinGifFrameDelayMs, "BBRR/BB.R/R..R/RRRR"},
      {50, "RRRW/R..K/R..Y/RRRC"},
  };
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    EXPECT_EQ(picture.frames[i].delay_ms, expected[i].delay_ms);
    EXPECT_EQ(picture.frames[i].pixels, Grid(expected[i].grid));
  }
}

TEST(GifTest, StillPictureFromARealEncoder) {
  const Picture picture = DecodePicture(Fixture("still.gif"));
  ASSERT_EQ(picture.width, 16);
  ASSERT_EQ(picture.height, 16);
  ASSERT_EQ(picture.frames.size(), 1u);
  EXPECT_EQ(picture.frames[0].delay_ms, 0);
  EXPECT_EQ(Px(picture, 0, 0, 0), kRed);
  EXPECT_EQ(Px(picture, 0, 15, 7), kGreen);
  EXPECT_EQ(Px(picture, 0, 7, 15), kBlue);
  EXPECT_EQ(Px(picture, 0, 8, 8), kWhite);
}

// ---------------------------------------------------------------------------------------------
// Damaged and hostile input

TEST(DamagedPictureTest, TruncatedJpegKeepsTheRowsThatArrived) {
  const Picture picture = DecodePicture(Fixture("truncated.jpg"));
  ASSERT_FALSE(picture.Empty());
  EXPECT_EQ(picture.width, 32);
  EXPECT_EQ(picture.height, 64);
  EXPECT_TRUE(Near(Px(picture, 0, 4, 4), kRed, 8));
  EXPECT_EQ(Px(picture, 0, 31, 63) >> 24, 0xFFu);
}

TEST(DamagedPictureTest, TruncatedGifKeepsTheFramesThatArrived) {
  const Picture whole = DecodePicture(Fixture("anim.gif"));
  const Picture cut = DecodePicture(Fixture("truncated.gif"));
  ASSERT_EQ(cut.frames.size(), 2u);
  EXPECT_EQ(cut.frames[0].pixels, whole.frames[0].pixels);
  EXPECT_EQ(cut.frames[1].pixels, whole.frames[1].pixels);
  EXPECT_EQ(cut.frames[1].delay_ms, 200);
}

TEST(DamagedPictureTest, UnusableInputGivesAnEmptyPicture) {
  const Bytes garbage = Fixture("garbage.bin");
  const Bytes baseline = Fixture("baseline.jpg");
  const Bytes anim = Fixture("anim.gif");
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"nothing", {}},
      {"garbage", garbage},
      {"a lone JPEG start", {0xFF, 0xD8}},
      {"JPEG start then garbage", Concat("\xFF\xD8\xFF", garbage)},
      {"JPEG tables only", Bytes(baseline.begin(), baseline.begin() + 120)},
      {"PNG signature then garbage", Concat("\x89PNG\r\n\x1a\n", garbage)},
      {"truncated PNG", Fixture("truncated.png")},
      {"GIF signature then garbage", Concat("GIF89a", garbage)},
      {"GIF screen without frames", Bytes(anim.begin(), anim.begin() + 25)},
      {"text", Concat("hello, picture box", {})},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(DecodePicture(c.bytes).Empty()) << c.name;
  }
}

// A progressive file may repeat its scans; past a few hundred it is only there to burn time.
TEST(DamagedPictureTest, EndlesslyRepeatedJpegScansAreRefused) {
  const Bytes original = Fixture("progressive.jpg");
  const Bytes sos = {0xFF, 0xDA};
  const auto last_scan =
      std::find_end(original.begin(), original.end(), sos.begin(), sos.end()) - original.begin();
  ASSERT_EQ(original[original.size() - 2], 0xFF);
  ASSERT_EQ(original.back(), 0xD9);
  const auto repeated = [&](int times) {
    Bytes out(original.begin(), original.begin() + last_scan);
    for (int i = 0; i < times; ++i)
      out.insert(out.end(), original.begin() + last_scan, original.end() - 2);
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
  };
  EXPECT_FALSE(DecodePicture(repeated(20)).Empty());
  EXPECT_TRUE(DecodePicture(repeated(1000)).Empty());
}

// Headers claiming a huge picture must be refused from the header alone: a decoder that trusted
// them would fill a buffer of hundreds of megabytes (or fail to) before noticing. That includes
// a progressive or CMYK JPEG whose coefficients alone would take hundreds of megabytes, even
// when its box would take it scaled down.
TEST(DamagedPictureTest, AbsurdSizesAreRefusedBeforeAllocating) {
  const char* files[] = {"huge_side.jpg",   "huge_area.jpg",  "huge_side.png",
                         "huge_area.png",   "huge_screen.gif", "huge_area.gif",
                         "huge_frame.gif",  "png_bomb.png",    "lying_progressive.jpg",
                         "lying_cmyk.jpg"};
  for (const char* file : files) {
    SCOPED_TRACE(file);
    const Bytes bytes = Fixture(file);
    const test::ProcessCost cost;
    EXPECT_TRUE(DecodePicture(bytes).Empty());
    EXPECT_TRUE(DecodePicture(bytes, 288, 248).Empty());
    if (const std::optional<double> growth = cost.PeakGrowthMiB()) {
      EXPECT_LT(*growth, 32);
    }
  }
}

// Small files whose compressed data unpacks to far more than the picture they hold: image data
// going on for gigabytes after a PNG's last row, compressed text ahead of its rows, thousands of
// GIF frames or frames of megapixels whose codes never clear the table. Shown in a box, each
// gives its picture, within the bounds on frames, at a small cost: what the goal allows
// a box is 0.5 s and 100 MB; the time bound here is generous so that only a decoder that works
// through the whole stream fails it, even on a busy machine under the sanitizers.
TEST(DamagedPictureTest, CompressedDataFarBeyondThePictureCostsLittle) {
  const struct {
    const char* name;
    std::string bytes;
    std::size_t frames;
    std::uint32_t pixel;  // every frame's, everywhere
  } cases[] = {
      {"PNG data after the last row", test::TrailingPngBomb(16'770'000), 1, kBlack},
      {"PNG compressed text", test::CompressedTextPngBomb(1000), 1, kBlack},
      // The box keeps 8 MB of frames: 227 of 96 x 96.
      {"GIF of many frames", test::NeverClearingGifBomb(100, 100, 10000), 227, kRed},
      // The decoder composes 32 MB of frames at the GIF's own size: one of 2048 x 2048.
      {"GIF of megapixel frames", test::NeverClearingGifBomb(2048, 2048, 10), 1, kRed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes(c.bytes.begin(), c.bytes.end());
    const test::ProcessCost cost;
    const std::shared_ptr<const Picture> shown = PictureForBox(bytes, 96, 96);
    const double seconds = cost.CpuSeconds();
    const std::optional<double> growth = cost.PeakGrowthMiB();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->frames.size(), c.frames);
    for (const PictureFrame& frame : shown->frames) {
      EXPECT_EQ(frame.pixels, std::vector<std::uint32_t>(96 * 96, c.pixel));
    }
    EXPECT_LT(seconds, 5.0);
    if (growth) {
      EXPECT_LT(*growth, 100);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Drawing

Picture MakePicture(int width, int height, std::vector<std::uint32_t> pixels) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.frames.push_back({0, std::move(pixels)});
  return picture;
}

TEST(DrawPictureStretchedTest, EnlargedCornersKeepTheirColours) {
  const Picture picture = MakePicture(2, 2, {kRed, kGreen, kBlue, kWhite});
  Canvas canvas;
  canvas.Resize(50, 50);
  DrawPictureStretched(canvas, picture, 0, {5, 5, 40, 40});
  EXPECT_EQ(canvas.At(5, 5), kRed);
  EXPECT_EQ(canvas.At(44, 5), kGreen);
  EXPECT_EQ(canvas.At(5, 44), kBlue);
  EXPECT_EQ(canvas.At(44, 44), kWhite);
  // Nothing outside the box.
  EXPECT_EQ(canvas.At(4, 5), 0u);
  EXPECT_EQ(canvas.At(45, 44), 0u);
  EXPECT_EQ(canvas.At(5, 45), 0u);
}

TEST(DrawPictureStretchedTest, ShrinkingAveragesAndIgnoresTransparentColour) {
  // A black and white checkerboard shrunk by two becomes an even grey.
  Picture checker = MakePicture(4, 4, {});
  for (int i = 0; i < 16; ++i) {
    checker.frames[0].pixels.push_back(((i % 4) + (i / 4)) % 2 ? kWhite : kBlack);
  }
  Canvas canvas;
  canvas.Resize(2, 2);
  DrawPictureStretched(canvas, checker, 0, {0, 0, 2, 2});
  for (std::uint32_t p : canvas.pixels) EXPECT_TRUE(Near(p, 0xFF808080, 1));

  // A transparent red pixel lends no red to the blue beside it, only transparency.
  const Picture half = MakePicture(2, 1, {0x00FF0000, kBlue});
  canvas.Resize(1, 1);
  DrawPictureStretched(canvas, half, 0, {0, 0, 1, 1});
  EXPECT_TRUE(Near(canvas.At(0, 0), 0x800000FF, 1));
}

TEST(DrawPictureStretchedTest, RespectsClipOpacityAndBadFrames) {
  const Picture red = MakePicture(1, 1, {kRed});
  Canvas canvas;
  canvas.Resize(10, 10);
  canvas.FillRect({0, 0, 10, 10}, kWhite);
  canvas.clip = {0, 0, 5, 10};
  DrawPictureStretched(canvas, red, 0, {-20, 0, 40, 10}, 128);
  EXPECT_TRUE(Near(canvas.At(0, 0), 0xFFFF7F7F, 1));
  EXPECT_TRUE(Near(canvas.At(4, 9), 0xFFFF7F7F, 1));
  EXPECT_EQ(canvas.At(5, 0), kWhite);

  canvas.clip = {0, 0, 10, 10};
  DrawPictureStretched(canvas, red, 1, {0, 0, 10, 10});
  DrawPictureStretched(canvas, Picture{}, 0, {0, 0, 10, 10});
  DrawPictureStretched(canvas, red, 0, {0, 0, 0, 10});
  EXPECT_EQ(canvas.At(9, 9), kWhite);
}

// A picture scaled once to its box and then blended as it is gives exactly the pixels that
// stretching it at every repaint gave, whatever the scale and wherever the clip cuts.
TEST(ScalePictureTest, DrawnAsItIsMatchesTheStretchedDrawing) {
  Picture source = MakePicture(7, 5, {});
  for (int i = 0; i < 35; ++i) {
    const std::uint32_t alpha = i % 6 == 0 ? 0 : i % 4 == 0 ? 0x80 : 0xFF;
    source.frames[0].pixels.push_back((alpha << 24) | static_cast<std::uint32_t>(i * 0x070503));
  }
  source.frames.push_back({40, std::vector<std::uint32_t>(35, kBlue)});
  const Rect boxes[] = {{3, 2, 7, 5}, {1, 4, 3, 2}, {0, 0, 20, 13}, {5, 1, 2, 11}, {-4, -3, 30, 9}};
  for (const Rect& box : boxes) {
    SCOPED_TRACE(std::to_string(box.w) + " x " + std::to_string(box.h));
    const Picture scaled = ScalePicture(source, box.w, box.h);
    ASSERT_EQ(scaled.frames.size(), 2u);
    EXPECT_EQ(scaled.frames[1].delay_ms, 40);
    for (std::size_t frame : {0u, 1u}) {
      Canvas stretched, once;
      for (Canvas* canvas : {&stretched, &once}) {
        canvas->Resize(24, 16);
        canvas->FillRect({0, 0, 24, 16}, 0xFF336699);
        canvas->clip = {2, 1, 15, 12};
      }
      DrawPictureStretched(stretched, source, frame, box);
      DrawPictureStretched(once, scaled, frame, box);
      EXPECT_EQ(once.pixels, stretched.pixels);
    }
  }
  EXPECT_TRUE(ScalePicture(source, 0, 5).Empty());
  EXPECT_TRUE(ScalePicture(Picture{}, 5, 5).Empty());
}

// A long animation of tiny frames is cheap to decode, but every frame scaled to a large box is
// a box's worth of pixels: past a bound the later frames are dropped, the first ones kept.
TEST(ScalePictureTest, ALongAnimationScaledToABoxStaysBounded) {
  Picture source = MakePicture(1, 1, {kRed});
  source.frames[0].delay_ms = 50;
  for (int f = 1; f < 2000; ++f) source.frames.push_back({50, {f % 2 ? kBlue : kRed}});
  const Picture scaled = ScalePicture(source, 200, 200);
  ASSERT_GE(scaled.frames.size(), 2u);
  EXPECT_LE(scaled.frames.size() * 200 * 200 * sizeof(std::uint32_t), kMaxScaledPictureBytes);
  EXPECT_EQ(Px(scaled, 0, 199, 199), kRed);
  EXPECT_EQ(Px(scaled, 1, 0, 0), kBlue);
}

// Where no further thread may start (a process limit), a large scaling is done on the caller's
// thread alone, with the same pixels, rather than ending the program.
TEST(ScalePictureTest, ScalesAloneWhereNoThreadCanStart) {
  Picture source = MakePicture(16, 12, {});
  for (int i = 0; i < 16 * 12; ++i) {
    source.frames[0].pixels.push_back(0xFF000000u | static_cast<std::uint32_t>(i * 0x0A0503));
  }
  const Picture expected = ScalePicture(source, 400, 300);
  ASSERT_FALSE(expected.Empty());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Root's own processes are not counted against the limit, so the check runs as nobody.
    if (geteuid() == 0 && setresuid(65534, 65534, 65534) != 0) _exit(2);
    const rlimit none{0, 0};
    if (setrlimit(RLIMIT_NPROC, &none) != 0) _exit(2);
    try {
      std::thread([] {}).join();
      _exit(2);  // threads still start: nothing to show here
    } catch (const std::system_error&) {
    }
    try {
      const Picture scaled = ScalePicture(source, 400, 300);
      const bool same =
          scaled.frames.size() == 1 && scaled.frames[0].pixels == expected.frames[0].pixels;
      _exit(same ? 0 : 1);
    } catch (...) {
    }
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 2) GTEST_SKIP() << "cannot limit threads here";
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << (WEXITSTATUS(status) == 3 ? "the scaling threw"
                                                                 : "the scaling gave other pixels");
}

// Boxes of one size showing the same bytes share one picture scaled to them; other bytes of the
// same length, another size or FitMode's own size each get their own.
TEST(PictureBoxTest, BoxesShareWhatTheyShowAlike) {
  const Bytes jpeg = Fixture("baseline.jpg");
  Bytes other = jpeg;
  other[other.size() - 3] ^= 0x01;  // same length, one byte different
  WindowTemplate tpl;
  tpl.width = tpl.height = 64;
  const struct {
    const char* name;
    Rect rect;
    const Bytes* bytes;
  } units[] = {{"a", {0, 0, 8, 6}, &jpeg},
               {"b", {10, 0, 8, 6}, &jpeg},
               {"c", {20, 0, 8, 6}, &other},
               {"d", {30, 0, 4, 4}, &jpeg}};
  for (const auto& u : units) {
    tpl.units.push_back({.name = u.name,
                         .kind = ControlKind::PictureEx,
                         .at = {u.rect.x, u.rect.y},
                         .size = {u.rect.w, u.rect.h},
                         .picture = *u.bytes});
  }
  Form form(tpl);
  const auto shown = [&](const char* name) { return form.Find(name)->shown_picture; };
  ASSERT_TRUE(shown("a") && shown("c") && shown("d"));
  EXPECT_EQ(shown("a"), shown("b"));
  EXPECT_NE(shown("a"), shown("c"));
  EXPECT_NE(shown("a"), shown("d"));
  EXPECT_EQ(shown("a")->width, 8);
  EXPECT_EQ(shown("d")->height, 4);

  ASSERT_TRUE(form.Write("d", Property::FitMode, 0, 0));
  EXPECT_EQ(shown("d")->width, 16);
  ASSERT_TRUE(form.Write("d", Property::FitMode, 1, 0));
  EXPECT_EQ(shown("d")->width, 4);
}

// ---------------------------------------------------------------------------------------------
// Animation timing

TEST(AnimationTest, FrameAtAndNextChangeFollowTheDelays) {
  Picture picture = MakePicture(1, 1, {kRed});
  for (int delay : {200, 100, 50}) picture.frames.push_back({delay, {kRed}});
  picture.frames[0].delay_ms = 300;  // loop: 300 + 200 + 100 + 50 = 650
  const struct {
    std::uint64_t elapsed;
    size_t frame;
    std::uint64_t next_change;
  } cases[] = {
      {0, 0, 300},   {299, 0, 300},
      {300, 1, 500}, {499, 1, 500},
      {500, 2, 600}, {599, 2, 600},
      {600, 3, 650}, {649, 3, 650},
      {650, 0, 950}, {650 * 1000 + 300, 1, 650 * 1000 + 500},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FrameAt(picture, c.elapsed), c.frame) << c.elapsed;
    EXPECT_EQ(NextFrameChange(picture, c.elapsed), c.next_change) << c.elapsed;
  }
}

TEST(AnimationTest, StillPicturesNeverChange) {
  const Picture still = MakePicture(1, 1, {kRed});
  EXPECT_EQ(FrameAt(still, 12345), 0u);
  EXPECT_EQ(NextFrameChange(still, 12345), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(FrameAt(Picture{}, 7), 0u);
  EXPECT_EQ(NextFrameChange(Picture{}, 7), std::numeric_limits<std::uint64_t>::max());
}

// ---------------------------------------------------------------------------------------------
// Canvas

TEST(CanvasTest, BlendAndFillFollowStraightAlphaOverAndTheClip) {
  Canvas canvas;
  canvas.Resize(4, 4);
  EXPECT_EQ(canvas.pixels, std::vector<std::uint32_t>(16, 0u));

  canvas.Blend(0, 0, 0x80FF0000);  // half red over nothing stays half red
  EXPECT_EQ(canvas.At(0, 0), 0x80FF0000u);
  canvas.Blend(1, 0, kBlue);
  canvas.Blend(1, 0, 0x80FFFFFF);  // half white over opaque blue
  EXPECT_TRUE(Near(canvas.At(1, 0), 0xFF8080FF, 1));
  canvas.Blend(2, 0, 0x80FF0000);
  canvas.Blend(2, 0, 0x800000FF);  // half blue over half red: 3/4 covered, blue weighs double
  EXPECT_TRUE(Near(canvas.At(2, 0), 0xC05500AA, 1));
  canvas.Blend(-1, 0, kRed);  // outside: ignored
  canvas.Blend(4, 4, kRed);

  canvas.clip = {1, 1, 2, 2};
  canvas.FillRect({0, 0, 4, 4}, kGreen);
  canvas.Blend(0, 1, kGreen);  // outside the clip
  EXPECT_EQ(canvas.At(0, 1), 0u);
  EXPECT_EQ(canvas.At(1, 1), kGreen);
  EXPECT_EQ(canvas.At(2, 2), kGreen);
  EXPECT_EQ(canvas.At(3, 3), 0u);
  canvas.FillRect({0, 0, 4, 4}, 0x80000000);
  EXPECT_TRUE(Near(canvas.At(1, 1), 0xFF008000, 1));
  EXPECT_EQ(canvas.At(3, 1), 0u);
}

TEST(CanvasTest, SavedPngDecodesToTheSamePixels) {
  Canvas canvas;
  canvas.Resize(5, 3);
  canvas.FillRect({0, 0, 5, 3}, 0xFF102030);
  canvas.FillRect({1, 1, 2, 1}, 0x80FF8000);  // over opaque: stays opaque
  canvas.pixels[4] = 0x40C0D0E0;              // a translucent pixel as it is
  canvas.pixels[14] = 0;
  test::TempDir dir;
  const std::string path = dir.File("shot.png");
  ASSERT_TRUE(SaveCanvasPng(canvas, path));
  const std::optional<std::string> text = test::ReadFileText(path);
  ASSERT_TRUE(text);
  const Picture back = DecodePicture(Bytes(text->begin(), text->end()));
  ASSERT_EQ(back.width, 5);
  ASSERT_EQ(back.height, 3);
  EXPECT_EQ(back.frames.at(0).pixels, canvas.pixels);

  EXPECT_FALSE(SaveCanvasPng(Canvas{}, dir.File("empty.png")));
  EXPECT_FALSE(SaveCanvasPng(canvas, dir.File("no/such/folder/shot.png")));
}

}  // namespace
}  // namespace tw
