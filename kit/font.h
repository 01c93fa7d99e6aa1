// Text for the kit: the Song-style face that "宋体" resolves to through fontconfig, opened with
// FreeType at each pixel size the windows ask for, and drawn into a Canvas with the kit's white
// glow. FreeType types stay inside font.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/canvas.h"
#include "kit/template.h"

namespace tw {

// Starts FreeType and finds the font file for "宋体". Returns false with a message naming what is
// missing when no usable face with Chinese characters is installed. Safe to call again; a later
// call after a success does nothing. The drawing functions below call it themselves on first
// use and draw nothing when it fails.
bool InitFonts(std::string& error);

// Closes every opened size and stops FreeType.
void ShutdownFonts();

// The pixel size a control's text uses: the kit's default size when looks ask for the default
// font, else looks.font_size held to a sane range.
int FontPixelSize(const Looks& looks);

// Width in pixels of one line of text; 0 when the font is missing.
int TextWidth(std::string_view utf8, int font_size);
// Distance from one line's top to the next line's top.
int LineHeight(int font_size);

// Breaks text into the lines DrawText shows in a box width pixels wide: at line feeds always;
// with word_wrap also at spaces, between any two CJK characters, and inside a word that is
// longer than the whole line.
std::vector<std::string> LayoutLines(std::string_view utf8, int font_size, int width,
                                     bool word_wrap);

// Draws text into box with the looks' colour, glow, underline, alignment (0..8; anything else
// is treated as 0, top left) and word wrap, clipped to the box. opacity scales the whole text
// (a label's Transparency). halo, when not 0, is the glow's colour and strongest alpha in place
// of the skin's choice for the text's colour.
void DrawText(Canvas& canvas, Rect box, std::string_view utf8, const Looks& looks,
              int opacity = 255, std::uint32_t halo = 0);

// Draws one line with its top-left corner at (x, y), clipped only by canvas.clip. colour is
// 0xRRGGBB; halo as for DrawText.
void DrawTextLine(Canvas& canvas, int x, int y, std::string_view utf8, int font_size,
                  std::uint32_t colour, bool glow, bool underline = false, int opacity = 255,
                  std::uint32_t halo = 0);

}  // namespace tw
