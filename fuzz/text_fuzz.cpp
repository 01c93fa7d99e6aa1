// Text as a label shows it: UTF-8 of any quality laid out in a box (line feeds, word wrap between
// CJK characters and at spaces, words longer than the line) and drawn with every alignment, the
// glow and the underline, through the kit's public text drawing. The first bytes of the input
// choose the box and the looks, the rest is the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kit/canvas.h"
#include "kit/font.h"
#include "kit/template.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6) return 0;
  static const bool fonts = [] {
    std::string error;
    return tw::InitFonts(error);
  }();
  if (!fonts) __builtin_trap();  // a fuzz run without a font would test nothing

  tw::Looks looks;
  looks.font_size = data[0] % 80;  // beyond the sane range too: the kit holds it there
  looks.alignment = static_cast<tw::Alignment>(data[1] % 10);  // 9 is no alignment at all
  looks.word_wrap = data[2] & 1;
  looks.glow = (data[2] & 2) != 0;
  looks.underline = (data[2] & 4) != 0;
  looks.default_font = (data[2] & 8) != 0;
  looks.colour = 0x102030u * data[3];
  const tw::Rect box{static_cast<int>(data[4] % 40) - 8, 4, 1 + data[5] % 200, 1 + data[4] % 120};
  const std::string_view text(reinterpret_cast<const char*>(data + 6), size - 6);

  tw::Canvas canvas;
  canvas.Resize(200, 140);
  const int pixel_size = tw::FontPixelSize(looks);
  tw::LayoutLines(text, pixel_size, box.w, looks.word_wrap);
  tw::TextWidth(text, pixel_size);
  tw::DrawText(canvas, box, text, looks, data[3]);
  return 0;
}
