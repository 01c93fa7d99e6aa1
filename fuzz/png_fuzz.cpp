// Feeds arbitrary bytes to the PNG decoder. Inputs that do not start with the PNG signature get
// it put in front, so every run reaches the PNG decoder rather than the format sniffing, and every
// whole chunk gets its CRC repaired: otherwise libpng refuses almost every mutation at the first
// checksum and the fuzzer never gets past the chunk reader.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_input.h"

namespace {

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void RepairCrcs(std::vector<std::uint8_t>& bytes) {
  std::size_t pos = 8;
  while (pos + 12 <= bytes.size()) {
    const std::uint64_t length = (std::uint64_t{bytes[pos]} << 24) | (bytes[pos + 1] << 16) |
                                 (bytes[pos + 2] << 8) | bytes[pos + 3];
    if (length > bytes.size() - pos - 12) break;
    const std::uint32_t crc = Crc32(bytes.data() + pos + 4, length + 4);
    std::uint8_t* out = bytes.data() + pos + 8 + length;
    out[0] = crc >> 24, out[1] = crc >> 16, out[2] = crc >> 8, out[3] = crc;
    pos += 12 + length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes = fuzz::WithSignature("\x89PNG\r\n\x1a\n", data, size);
  RepairCrcs(bytes);
  fuzz::DecodeAndTouchEveryPixel(bytes);
  return 0;
}
