// The parsed copies of the INI files the store read last.
//
// The store keeps the parsed form of the last few files it read and answers from it while the
// file's identity and change times stay the same, so a read of an unchanged file costs one stat.
// That stat also tells a damaged file, one larger than kMaxIniFileBytes, which is never read.
// It runs on the game's one thread.
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/ini_internal.h"
#include "runtime/services.h"

namespace tw::ini {
namespace {

// Save files are a few kilobytes; the game reads a handful of them over and over.
constexpr std::size_t kCachedFiles = 8;
// Every file up to the size bound is kept, but a few that big, full of short lines, would hold
// more than the whole game does: together the copies keep to this, the newest always kept.
constexpr std::size_t kMaxCachedBytes = 32u << 20;

// What LoadFile says of a file larger than kMaxIniFileBytes.
Failure TooLarge() {
  return {EFBIG, "larger than " + std::to_string(kMaxIniFileBytes >> 20) +
                     " MiB, so damaged: it is neither read nor written"};
}

std::int64_t Nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// True when every later change of the file must give it a new stamp. File times come from the
// kernel's coarse clock (a tick of at most 10 ms); a file system that keeps only whole seconds
// (or two, as FAT does) shows no nanoseconds.
bool StampIsSettled(const struct stat& info, const timespec& read_at) {
  const std::int64_t tick = info.st_mtim.tv_nsec == 0 ? 2'000'000'000 : std::int64_t{20'000'000};
  const std::int64_t latest = std::max(Nanoseconds(info.st_mtim), Nanoseconds(info.st_ctim));
  return Nanoseconds(read_at) - latest > tick;
}

std::vector<std::unique_ptr<IniFile>> g_cache;  // the most recently used first
std::size_t g_file_reads = 0;

}  // namespace

void Forget(std::string_view path) {
  std::erase_if(g_cache, [&](const auto& file) { return file->path == path; });
}

IniFile* LoadFile(const std::string& path, Failure& error) {
  struct stat info;
  if (stat(path.c_str(), &info) == 0) {
    if (S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) > kMaxIniFileBytes) {
      Forget(path);
      error = TooLarge();
      return nullptr;
    }
    const auto found = std::find_if(g_cache.begin(), g_cache.end(),
                                    [&](const auto& file) { return file->path == path; });
    if (found != g_cache.end() && (*found)->settled && (*found)->stamp == FileStamp(info)) {
      std::rotate(g_cache.begin(), found, found + 1);
      return g_cache.front().get();
    }
  }
  // The old copy goes first, so that it and the new one are never held at once.
  Forget(path);

  timespec read_at{};
  clock_gettime(CLOCK_REALTIME, &read_at);
  std::string text;
  ++g_file_reads;
  if (const int code = ReadWholeFile(path, text, info, kMaxIniFileBytes); code != 0) {
    if (code == EFBIG) {  // it grew past the bound since the stat
      error = TooLarge();
    } else {
      error = code == EINVAL ? Failure{code, "not a regular file"} : FromErrno("", code);
    }
    return nullptr;
  }
  auto file = std::make_unique<IniFile>(
      IniFile{path, FileStamp(info), StampIsSettled(info, read_at), std::move(text), {}, {}});
  file->lines = ParseLines(file->text);

  g_cache.insert(g_cache.begin(), std::move(file));
  std::size_t kept_bytes = 0;
  for (std::size_t i = 0; i < g_cache.size(); ++i) {
    kept_bytes += g_cache[i]->Footprint();
    if (i > 0 && (i >= kCachedFiles || kept_bytes > kMaxCachedBytes)) {
      g_cache.resize(i);
      break;
    }
  }
  return g_cache.front().get();
}

void ForgetAll() {
  g_cache.clear();
}

}  // namespace tw::ini

namespace tw {

std::size_t IniFileReadsForTesting() {
  return ini::g_file_reads;
}

}  // namespace tw
