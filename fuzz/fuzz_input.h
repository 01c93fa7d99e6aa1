// What the picture fuzzers share: the format's signature put in front of an input that lacks it,
// so every run reaches that format's decoder rather than the format sniffing, and a decode that
// touches every pixel, so that a frame shorter than it claims shows up under the sanitizers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "kit/picture.h"

namespace fuzz {

// The input as it is when it already starts with signature, otherwise with signature in front.
inline std::vector<std::uint8_t> WithSignature(std::string_view signature, const std::uint8_t* data,
                                               std::size_t size) {
  std::vector<std::uint8_t> bytes;
  if (size < signature.size() || std::memcmp(data, signature.data(), signature.size()) != 0) {
    bytes.assign(signature.begin(), signature.end());
  }
  bytes.insert(bytes.end(), data, data + size);
  return bytes;
}

// Decodes the bytes and reads every pixel of every frame; traps on a frame of the wrong size.
inline void DecodeAndTouchEveryPixel(const std::vector<std::uint8_t>& bytes) {
  const tw::Picture picture = tw::DecodePicture(bytes);
  std::uint32_t sum = 0;
  for (const tw::PictureFrame& frame : picture.frames) {
    if (frame.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height) {
      __builtin_trap();
    }
    for (std::uint32_t p : frame.pixels) sum += p;
  }
  volatile std::uint32_t sink = sum;
  (void)sink;
}

}  // namespace fuzz
