// The three figures a role can wear: their names and their pictures are constants of the
// program. The names are stored in the role file and compared byte for byte, so the hyphen in
// the third one is the ASCII hyphen-minus.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "kit/template.h"

namespace tw {

inline constexpr std::size_t kFigureCount = 3;

// In the order of the figure window's radio buttons 单选框EX1 to 单选框EX3.
extern const std::array<std::string_view, kFigureCount> kFigureNames;

// The whole JPEG file of figure `index` (0 to 2); empty for any other index.
Bytes FigurePicture(std::size_t index);

}  // namespace tw
