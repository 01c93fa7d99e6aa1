// The floor for hall creation: decoding the hall's pictures and nothing else.
// Usage: hall_pictures_decode <map picture> <avatar> [runs]
// Prints one line per run: the microseconds the decodes of that run took.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/programs/hall_pictures.h"
#include "kit/picture.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <map picture> <avatar> [runs]\n", argv[0]);
    return 2;
  }
  const int runs = argc > 3 ? std::atoi(argv[3]) : 15;
  const auto pictures = tw::bench::HallPictures(argv[1], argv[2]);
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    std::size_t pixels = 0;
    for (const auto& bytes : pictures) {
      const tw::Picture picture = tw::DecodePicture(bytes);
      if (picture.Empty()) {
        std::fprintf(stderr, "a hall picture did not decode\n");
        return 1;
      }
      pixels += picture.frames.size() * picture.frames[0].pixels.size();
    }
    const auto took = std::chrono::steady_clock::now() - start;
    std::printf("%.1f\n", std::chrono::duration<double, std::micro>(took).count());
    if (pixels == 0) return 1;
  }
  return 0;
}
