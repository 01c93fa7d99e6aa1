// Feeds arbitrary bytes to the INI store as a file on disk: reads must never crash or read out
// of bounds, and a write must leave a file in which the written key reads back.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "runtime/services.h"
#include "runtime/services_api.h"

namespace {

const std::string& FuzzFile() {
  // In memory where possible: every write syncs the file, which a disk makes slow.
  static const std::string path = [] {
    std::error_code error;
    const std::string base = std::filesystem::is_directory("/dev/shm", error)
                                 ? std::string("/dev/shm")
                                 : std::filesystem::temp_directory_path().string();
    std::string pattern = base + "/tw-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) abort();
    static const std::string folder = pattern;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    });
    return pattern + "/case.tnw";
  }();
  return path;
}

void PutFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) abort();
  std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = FuzzFile();
  PutFile(path, data, size);

  // Names taken from the input itself hit its sections and keys far more often than fixed ones.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string_view first = text.substr(0, std::min<std::size_t>(text.size(), 8));
  const std::string_view second = text.substr(std::min<std::size_t>(text.size(), 8), 8);
  tw::ReadIniValue(path, "属性", "总血量");
  tw::ReadIniValue(path, "s", "k", "default");
  tw::ReadIniValue(path, first, second);
  tw::ReadIniValue(path, second, first);
  tw::ToInt(text);

  // A file past the size bound is damaged: no write touches it.
  if (size + 64 > tw::kMaxIniFileBytes) {
    if (size > tw::kMaxIniFileBytes && tw::WriteIniValue(path, "属性", "当前血量", "132.3")) abort();
    return 0;
  }
  // A write of a sound name keeps the file readable and the key findable.
  if (!tw::WriteIniValue(path, "属性", "当前血量", "132.3")) abort();
  if (tw::ReadIniValue(path, "属性", "当前血量") != "132.3") abort();
  return 0;
}
