// Raw bytes: a file's contents, a fetched body, a picture as written into a control.
#pragma once

#include <cstdint>
#include <vector>

namespace tw {

using Bytes = std::vector<std::uint8_t>;

}  // namespace tw
