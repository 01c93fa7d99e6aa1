// Feeds arbitrary bytes to the JPEG decoder. Inputs that do not start with the JPEG signature
// get it put in front, so every run reaches the JPEG decoder rather than the format sniffing.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kit/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr char kMagic[] = "\xFF\xD8";
  constexpr std::size_t kMagicSize = 2;
  std::vector<std::uint8_t> bytes;
  if (size < kMagicSize || std::memcmp(data, kMagic, kMagicSize) != 0) {
    bytes.assign(kMagic, kMagic + kMagicSize);
  }
  bytes.insert(bytes.end(), data, data + size);
  const tw::Picture picture = tw::DecodePicture(bytes);
  // Touch every pixel so that a frame shorter than it claims shows up under the sanitizers.
  std::uint32_t sum = 0;
  for (const tw::PictureFrame& frame : picture.frames) {
    if (frame.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height) {
      __builtin_trap();
    }
    for (std::uint32_t p : frame.pixels) sum += p;
  }
  volatile std::uint32_t sink = sum;
  (void)sink;
  return 0;
}
