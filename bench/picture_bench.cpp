// What a picture costs to show: its bytes written into a picture box (the map's box, 288 x 248)
// and the window drawn, as the hall does. One benchmark per hostile fixture, per picture bomb
// (made in memory) and one normal picture to compare with; a map picture file of 2 GiB goes
// through ReadFileBytes as the hall's.
// Then the repaint of a box that keeps a large picture scaled to it.
// tools/picture-cost.sh runs each in its own process to report its peak memory too.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "kit/controls.h"
#include "kit/draw.h"
#include "kit/picture.h"
#include "runtime/runtime.h"
#include "tests/common/picture_bombs.h"
#include "tests/common/process_cost.h"

namespace {

tw::Bytes Fixture(const std::string& name) {
  const auto root = std::filesystem::path(__FILE__).parent_path().parent_path();
  std::ifstream in(root / "tests/fixtures/pictures" / name, std::ios::binary);
  return tw::Bytes(std::istreambuf_iterator<char>(in), {});
}

const tw::WindowTemplate& MapBoxWindow() {
  static const tw::WindowTemplate tpl = [] {
    tw::WindowTemplate t;
    t.name = "PictureBench";
    t.width = 352;
    t.height = 320;
    tw::UnitTemplate box;
    box.kind = tw::ControlKind::PictureEx;
    box.name = "地图";
    box.at.x = 32;
    box.at.y = 56;
    box.size.width = 288;
    box.size.height = 248;
    t.units.push_back(box);
    return t;
  }();
  return tpl;
}

void Show(benchmark::State& state, const tw::Bytes& bytes) {
  for (auto _ : state) {
    tw::Form form(MapBoxWindow());
    form.Write("地图", tw::Property::Picture, bytes, 0);
    tw::Canvas canvas;
    tw::DrawForm(form, canvas, 0, true);
    benchmark::DoNotOptimize(canvas.pixels.data());
  }
}

void BM_ShowFixture(benchmark::State& state, const char* name) {
  Show(state, Fixture(name));
}

// Files whose compressed data unpacks to far more than their picture, made here: a 1 x 1 PNG
// whose data goes on for 16 GiB in a file just under the 16 MiB read cap, one whose row follows a
// thousand compressed text chunks of almost 8 MB each, a GIF of 10,000 frames of 100 x 100 and
// one of megapixel frames, the codes of both never clearing the table.
// Each reports how far the show raised the process's resident peak.
void BM_ShowBomb(benchmark::State& state, std::string (*make)()) {
  const std::string made = make();
  const tw::Bytes bytes(made.begin(), made.end());
  for (auto _ : state) {
    // The box is handed its own copy, as the game hands over what it read or downloaded.
    state.PauseTiming();
    tw::Bytes own = bytes;
    state.ResumeTiming();
    const tw::test::ProcessCost cost;
    tw::Form form(MapBoxWindow());
    form.Write("地图", tw::Property::Picture, std::move(own), 0);
    tw::Canvas canvas;
    tw::DrawForm(form, canvas, 0, true);
    benchmark::DoNotOptimize(canvas.pixels.data());
    state.counters["peak_growth_MiB"] = cost.PeakGrowthMiB().value_or(-1);
  }
}

std::string PngDataAfterRows() {
  return tw::test::TrailingPngBomb(16'770'000);
}
std::string PngCompressedText() {
  return tw::test::CompressedTextPngBomb(1000);
}
std::string GifManyFrames() {
  return tw::test::NeverClearingGifBomb(100, 100, 10000);
}
std::string GifMegapixelFrames() {
  return tw::test::NeverClearingGifBomb(2048, 2048, 10);
}

// A sparse file: it takes no room on the disk, yet reads as 2 GiB of zeros.
void BM_ShowHugeMapFile(benchmark::State& state) {
  char path[] = "/tmp/tw-picture-bench-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0 || ftruncate(fd, 2LL << 30) != 0) {
    state.SkipWithError("cannot make a sparse file");
    return;
  }
  close(fd);
  for (auto _ : state) {
    tw::Form form(MapBoxWindow());
    form.Write("地图", tw::Property::Picture, tw::ReadFileBytes(path), 0);
    tw::Canvas canvas;
    tw::DrawForm(form, canvas, 0, true);
    benchmark::DoNotOptimize(canvas.pixels.data());
  }
  unlink(path);
}

// A repaint of a box showing a large map picture (2048 x 2048, noise so that nothing is flat),
// against stretching that picture over the box, which every repaint did before the box kept
// its picture scaled.
const tw::Picture& LargeMap() {
  static const tw::Picture picture = [] {
    tw::Picture p;
    p.width = p.height = 2048;
    p.frames.resize(1);
    std::uint32_t state = 1;
    for (int i = 0; i < p.width * p.height; ++i) {
      state = state * 1664525u + 1013904223u;
      p.frames[0].pixels.push_back(0xFF000000u | (state >> 8));
    }
    return p;
  }();
  return picture;
}

void BM_RepaintLargeMapBox(benchmark::State& state) {
  const tw::Picture kept = tw::ScalePicture(LargeMap(), 288, 248);
  tw::Canvas canvas;
  canvas.Resize(352, 320);
  for (auto _ : state) {
    tw::DrawPictureStretched(canvas, kept, 0, {32, 56, 288, 248});
    benchmark::DoNotOptimize(canvas.pixels.data());
  }
}

void BM_StretchLargeMapOverBox(benchmark::State& state) {
  tw::Canvas canvas;
  canvas.Resize(352, 320);
  for (auto _ : state) {
    tw::DrawPictureStretched(canvas, LargeMap(), 0, {32, 56, 288, 248});
    benchmark::DoNotOptimize(canvas.pixels.data());
  }
}

BENCHMARK(BM_RepaintLargeMapBox)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StretchLargeMapOverBox)->Unit(benchmark::kMillisecond);

// The hostile cases run once each: before their bounds one show took seconds.
BENCHMARK_CAPTURE(BM_ShowFixture, normal_jpeg, "baseline.jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShowFixture, lying_progressive_jpeg, "lying_progressive.jpg")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_ShowFixture, lying_cmyk_jpeg, "lying_cmyk.jpg")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_ShowFixture, png_bomb, "png_bomb.png")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_ShowHugeMapFile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_ShowBomb, png_data_after_rows, PngDataAfterRows)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_ShowBomb, png_compressed_text, PngCompressedText)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_ShowBomb, gif_many_frames, GifManyFrames)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_ShowBomb, gif_megapixel_frames, GifMegapixelFrames)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
