// The pieces the five window templates are built from: a unit's kind, name, place, size and
// caption, the window frame's settings, and the few kinds of unit that look the same in every
// window. Each window wraps them with what is its own (font size, alignment, colour, group), so
// that its template still reads as one table of units.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "kit/template.h"

namespace tw::parts {

// A picture built into the executable, copied into a template.
Bytes AssetBytes(std::span<const std::uint8_t> asset);

// A window's frame: its identity, size, title and background. Every window's title bar drags
// it and every window can be resized.
WindowTemplate Frame(std::string name, int width, int height, std::string title,
                     Bytes background = {}, int background_mode = 1);

// A unit of the given kind at (x, y), everything else at the kit's defaults.
UnitTemplate Unit(ControlKind kind, std::string name, int x, int y, int width, int height,
                  std::string caption = {});

// A skinned button; on_click may be null for a button that does nothing yet.
UnitTemplate Button(std::string name, int x, int y, int width, int height, std::string caption,
                    Handler on_click = nullptr);

// A skinned label that wraps its words, with the alignment given (0..8, see Looks).
UnitTemplate Label(std::string name, int x, int y, int width, int height, std::string caption,
                   int alignment);

// A group box, captioned in the kit's default font.
UnitTemplate Group(std::string name, int x, int y, int width, int height, std::string caption);

// A radio button, captioned in the kit's default font.
UnitTemplate Radio(std::string name, int x, int y, int width, int height, std::string caption,
                   bool checked);

// A picture box that stretches its picture to the box and does not animate it.
UnitTemplate PictureBox(std::string name, int x, int y, int width, int height, Bytes picture = {});

}  // namespace tw::parts
