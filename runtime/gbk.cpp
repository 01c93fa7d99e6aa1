// GBK conversion through glibc's iconv. One converter per direction is opened on first use and
// kept: opening one costs more than the short conversions themselves (a few per INI access).
// Like the INI store, it runs on the game's one thread.
#include "runtime/gbk.h"

#include <errno.h>
#include <iconv.h>

#include <cstddef>

#include "base/utf8.h"

namespace tw {
namespace {

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";  // U+FFFD

class Converter {
 public:
  Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
  ~Converter() {
    if (Valid()) iconv_close(m_cd);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool Valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

  // Converts as much of `in` as possible, appending to `out`. Returns the errno that stopped it
  // (0 when all of the input was converted); `in` is advanced past what was converted.
  int Convert(std::string_view& in, std::string& out) {
    char out_buffer[1024];
    while (!in.empty()) {
      char* in_ptr = const_cast<char*>(in.data());
      size_t in_left = in.size();
      char* out_ptr = out_buffer;
      size_t out_left = sizeof out_buffer;
      const size_t result = iconv(m_cd, &in_ptr, &in_left, &out_ptr, &out_left);
      const int error = result == static_cast<size_t>(-1) ? errno : 0;
      out.append(out_buffer, static_cast<size_t>(out_ptr - out_buffer));
      in.remove_prefix(in.size() - in_left);
      if (error != 0 && error != E2BIG) return error;
    }
    return 0;
  }

  void Reset() { iconv(m_cd, nullptr, nullptr, nullptr, nullptr); }

 private:
  iconv_t m_cd;
};

// How many bytes a GBK character that iconv refused takes: a lead byte with a byte in the
// second-byte range after it makes one (unmapped) character; anything else is a single bad
// byte, so an ASCII byte after a stray lead byte is kept.
size_t GbkBadUnitLength(std::string_view in) {
  const auto lead = static_cast<unsigned char>(in[0]);
  if (IsGbkLeadByte(lead) && in.size() >= 2) {
    const auto trail = static_cast<unsigned char>(in[1]);
    if (trail >= 0x40 && trail <= 0xFE && trail != 0x7F) return 2;
  }
  return 1;
}

bool IsAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::string Utf8ToGbk(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);  // the same bytes in both
  std::string out;
  out.reserve(utf8.size());
  static Converter converter("GBK", "UTF-8");
  if (!converter.Valid()) {
    for (unsigned char c : utf8) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
  }
  converter.Reset();
  while (!utf8.empty()) {
    const int error = converter.Convert(utf8, out);
    if (error == 0) break;
    // EILSEQ: a character with no GBK form or a malformed sequence; EINVAL: a sequence cut off
    // at the end. Either way one "?" stands for it and the walk goes on after it.
    out.push_back('?');
    // A stray byte is replaced on its own; a sequence cut short, up to where it breaks off.
    const size_t length = Utf8SequenceLength(static_cast<unsigned char>(utf8[0]));
    size_t skip = 1;
    while (skip < length && skip < utf8.size() &&
           IsUtf8Continuation(static_cast<unsigned char>(utf8[skip]))) {
      ++skip;
    }
    utf8.remove_prefix(skip);
    converter.Reset();
  }
  return out;
}

std::string GbkToUtf8(std::string_view gbk) {
  if (IsAscii(gbk)) return std::string(gbk);
  std::string out;
  out.reserve(gbk.size() * 3 / 2);
  static Converter converter("UTF-8", "GBK");
  if (!converter.Valid()) {
    for (unsigned char c : gbk) {
      if (c < 0x80) {
        out.push_back(static_cast<char>(c));
      } else {
        out.append(kReplacementUtf8);
      }
    }
    return out;
  }
  converter.Reset();
  while (!gbk.empty()) {
    const int error = converter.Convert(gbk, out);
    if (error == 0) break;
    out.append(kReplacementUtf8);
    gbk.remove_prefix(GbkBadUnitLength(gbk));
    converter.Reset();
  }
  return out;
}

}  // namespace tw
