// What a picture costs to show: its bytes written into a picture box (the map's box, 288 x 248)
// and the window drawn, as the hall does. One benchmark per hostile fixture and one normal
// picture to compare with; a map picture file of 2 GiB goes through ReadFileBytes as the hall's.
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
#include "runtime/runtime.h"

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
    box.x = 32;
    box.y = 56;
    box.width = 288;
    box.height = 248;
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

}  // namespace

BENCHMARK_MAIN();
