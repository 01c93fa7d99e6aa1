// Feeds arbitrary bytes to the GIF decoder. Inputs that do not start with the GIF signature
// get it put in front, so every run reaches the GIF decoder rather than the format sniffing.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes = fuzz::WithSignature("GIF89a", data, size);
  fuzz::DecodeAndTouchEveryPixel(bytes);
  return 0;
}
