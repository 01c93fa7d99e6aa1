/*
 * Names the three figures and returns each one's embedded JPEG as Bytes built from its span,
 * indexed from 0.
 */
#include "game/figures.h"

#include "assets/embedded.h"

namespace tw {

// The order here must match the switch in FigurePicture, so a name and its picture share an index.
const std::array<std::string_view, kFigureCount> kFigureNames = {
    "超级赛亚人",
    "银河奥特曼",
    "铠甲-帝皇侠",
};

Bytes FigurePicture(std::size_t index) {
  std::span<const std::uint8_t> picture;
  switch (index) {
    case 0:
      picture = assets::figure_1();
      break;
    case 1:
      picture = assets::figure_2();
      break;
    case 2:
      picture = assets::figure_3();
      break;
    default:
      return {};
  }
  return Bytes(picture.begin(), picture.end());
}

}  // namespace tw
