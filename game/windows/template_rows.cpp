/*
 * Copies an embedded asset's bytes into a template's own buffer.
 */
#include "game/windows/template_rows.h"

namespace tw {

Bytes AssetBytes(std::span<const std::uint8_t> asset) {
  return Bytes(asset.begin(), asset.end());
}

}  // namespace tw
