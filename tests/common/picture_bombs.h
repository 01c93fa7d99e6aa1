// Picture files that are small, valid and tiny to look at, yet whose compressed data unpacks to
// far more than the picture: made in memory by the tests and benchmarks that need them, so that
// no large fixture is stored. Header only: the benchmarks use it too.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace tw::test {

namespace bombs {

inline void PutBig32(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v >> 24);
  out += static_cast<char>(v >> 16);
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v);
}

inline void PutPngChunk(std::string& out, const char* type, const std::string& data) {
  PutBig32(out, static_cast<std::uint32_t>(data.size()));
  const std::string body = type + data;
  out += body;
  PutBig32(out, static_cast<std::uint32_t>(
                    crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// What deflate makes of `size` zeros, flushed so that the piece stands on its own and can be
// repeated: nothing in it looks back past its own start.
inline std::string DeflatedZeros(z_stream& z, std::size_t size) {
  const std::vector<Bytef> zeros(size, 0);
  std::string out;
  z.next_in = const_cast<Bytef*>(zeros.data());
  z.avail_in = static_cast<uInt>(zeros.size());
  do {
    char buffer[1 << 14];
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    deflate(&z, Z_FULL_FLUSH);
    out.append(buffer, sizeof buffer - z.avail_out);
  } while (z.avail_out == 0);
  return out;
}

// A whole zlib stream of `size` zeros.
inline std::string ZlibOfZeros(std::size_t size) {
  const std::vector<Bytef> zeros(size, 0);
  uLongf length = compressBound(static_cast<uLong>(size));
  std::string out(length, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &length, zeros.data(), static_cast<uLong>(size),
            9);
  out.resize(length);
  return out;
}

inline std::string GreyPngHeader() {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  PutBig32(header, 1);
  PutBig32(header, 1);
  header += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit grey, not interlaced
  PutPngChunk(png, "IHDR", header);
  return png;
}

inline void PutLittle16(std::string& out, int v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

}  // namespace bombs

// A 1 x 1 grey PNG whose compressed pixels go on, all zeros, long after the picture's two bytes:
// the file is about file_size bytes and unpacks to about a thousand times that. The stream is
// whole and its checksum right; it comes in IDAT chunks of 1 MiB as encoders split them.
inline std::string TrailingPngBomb(std::size_t file_size) {
  constexpr std::size_t kPiece = 1u << 20;
  z_stream z{};
  deflateInit(&z, 9);
  std::string stream = bombs::DeflatedZeros(z, kPiece);  // with the zlib header
  const std::string piece = bombs::DeflatedZeros(z, kPiece);
  std::uint64_t zeros = 2 * kPiece;
  while (stream.size() + piece.size() + 64 < file_size) {
    stream += piece;
    zeros += kPiece;
  }
  // A final empty block, then the checksum of all those zeros (Adler-32: a stays 1, b counts).
  stream += '\x03';
  stream += '\x00';
  bombs::PutBig32(stream, static_cast<std::uint32_t>(((zeros % 65521) << 16) | 1));
  deflateEnd(&z);

  std::string png = bombs::GreyPngHeader();
  for (std::size_t at = 0; at < stream.size(); at += kPiece) {
    bombs::PutPngChunk(png, "IDAT", stream.substr(at, kPiece));
  }
  bombs::PutPngChunk(png, "IEND", "");
  return png;
}

// A 1 x 1 grey PNG whose pixels come after `chunks` compressed text chunks of a few kilobytes
// each, every one unpacking to almost 8 MB of zeros (just under what libpng takes from a chunk).
inline std::string CompressedTextPngBomb(int chunks) {
  std::string text = "Comment";
  text += '\0';  // the keyword's end
  text += '\0';  // deflate
  text += bombs::ZlibOfZeros(7'900'000);
  std::string png = bombs::GreyPngHeader();
  for (int i = 0; i < chunks; ++i) bombs::PutPngChunk(png, "zTXt", text);
  bombs::PutPngChunk(png, "IDAT", bombs::ZlibOfZeros(2));
  bombs::PutPngChunk(png, "IEND", "");
  return png;
}

// A GIF of `frames` frames of width x height in one colour, every frame's LZW codes growing
// without the code table ever being cleared: once it is full, each 12-bit code stands for
// thousands of pixels, so a frame of megapixels takes about a kilobyte.
inline std::string NeverClearingGifBomb(int width, int height, int frames) {
  constexpr int kMinCodeSize = 2;
  constexpr int kClear = 1 << kMinCodeSize, kEnd = kClear + 1, kFirst = kClear + 2;
  constexpr int kMaxCode = 4095;
  // The codes of one frame: runs of 1, 2, 3, ... pixels of colour 0, each run adding the code of
  // the next longer one, until the table is full; then the longest run over and over.
  std::string data;
  {
    std::uint32_t bits = 0;
    int bit_count = 0, code_bits = kMinCodeSize + 1;
    auto put = [&](int code) {
      bits |= static_cast<std::uint32_t>(code) << bit_count;
      bit_count += code_bits;
      while (bit_count >= 8) {
        data += static_cast<char>(bits & 0xFF);
        bits >>= 8;
        bit_count -= 8;
      }
    };
    put(kClear);
    long long left = static_cast<long long>(width) * height;
    int next = kFirst;
    for (long long run = 1; left > 0; ++run) {
      const long long longest = kMaxCode - kFirst + 2;
      const long long length = std::min({run, longest, left});
      put(length == 1 ? 0 : kFirst + static_cast<int>(length) - 2);
      left -= length;
      if (next <= kMaxCode) {
        if (next == (1 << code_bits) && code_bits < 12) ++code_bits;
        ++next;
      }
    }
    put(kEnd);
    if (bit_count > 0) data += static_cast<char>(bits & 0xFF);
  }
  std::string frame;
  frame += "\x21\xF9\x04";  // graphic control: 10 cs, no disposal
  frame += std::string("\x04\x0A\x00\x00\x00", 5);
  frame += '\x2C';
  bombs::PutLittle16(frame, 0);
  bombs::PutLittle16(frame, 0);
  bombs::PutLittle16(frame, width);
  bombs::PutLittle16(frame, height);
  frame += '\x00';
  frame += static_cast<char>(kMinCodeSize);
  for (std::size_t at = 0; at < data.size(); at += 255) {
    const std::size_t n = std::min<std::size_t>(255, data.size() - at);
    frame += static_cast<char>(n);
    frame += data.substr(at, n);
  }
  frame += '\x00';

  std::string gif = "GIF89a";
  bombs::PutLittle16(gif, width);
  bombs::PutLittle16(gif, height);
  gif += std::string("\x81\x00\x00", 3);  // a global table of 4 colours
  gif += std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12);
  for (int i = 0; i < frames; ++i) gif += frame;
  gif += '\x3B';
  return gif;
}

}  // namespace tw::test
