// What the parts of the INI profile store share: the dialect's parsed lines, the parsed copies
// of files, the atomic replacement of a file, and why a read or write failed.
#pragma once

#include <errno.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/services.h"

namespace tw::ini {

// ---- The dialect (ini_dialect.cpp) -------------------------------------------------------------

std::string_view TrimLeft(std::string_view text);
std::string_view Trim(std::string_view text);

enum class LineKind : std::uint8_t { Blank, Comment, Section, Key };

// A file's lines are kept while it is unchanged, and a file of short lines has a great many: 32
// bits hold every place in a file the store reads, and keep each line in half the room.
static_assert(kMaxIniFileBytes < UINT32_MAX);

// Where a part of a line stands in the file's text.
struct Span {
  std::uint32_t at = 0;
  std::uint32_t size = 0;

  std::string_view In(std::string_view text) const { return text.substr(at, size); }
};

struct Line {
  std::uint32_t begin = 0;  // first byte of the line in the file
  std::uint32_t end = 0;    // end of the content, before the line's terminator
  std::uint32_t next = 0;   // first byte of the next line
  LineKind kind = LineKind::Blank;
  Span name;   // a section's or a key's name, trimmed
  Span value;  // a key's value, trimmed, without its quotes
};

std::vector<Line> ParseLines(std::string_view text);

// Where a key stands in a file: what a read looks for and where a write puts its line.
struct KeyPlace {
  const Line* section = nullptr;   // the first section of that name
  const Line* key = nullptr;       // the first line of the key inside it
  const Line* last_key = nullptr;  // the section's last key line, after which a new key goes
};

KeyPlace FindKey(std::string_view text, const std::vector<Line>& lines, std::string_view section,
                 std::string_view key);
std::string_view Refusal(std::string_view section, std::string_view key, std::string_view value);
std::string WithKey(std::string_view old_text, const std::vector<Line>& lines,
                    std::string_view section, std::string_view key, std::string_view value);

// ---- Failures (ini_store.cpp) ------------------------------------------------------------------

// Why a read or write failed: errno for the caller, a sentence for the log.
struct Failure {
  int code = 0;
  std::string text;
};

Failure FromErrno(std::string_view what, int code = errno);

// ---- Parsed files (ini_cache.cpp) --------------------------------------------------------------

// What tells one version of a file from another without reading it.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  explicit FileStamp(const struct stat& info)
      : device(info.st_dev),
        inode(info.st_ino),
        size(info.st_size),
        modified(info.st_mtim),
        changed(info.st_ctim) {}

  bool operator==(const FileStamp& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           SameTime(modified, other.modified) && SameTime(changed, other.changed);
  }

 private:
  static bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
  }
};

struct IniFile {
  std::string path;
  FileStamp stamp;
  // A file changed in the same timestamp tick as it was read can change again without its
  // stamp showing it; such a copy is only trusted once the file has been read when it was
  // older than a tick.
  bool settled = false;
  std::string text;
  std::vector<Line> lines;  // its sections and keys, by their places in text
  // Values already looked up, in UTF-8, by "section\0key" as asked: converting the names and
  // the value costs more than the stat that tells the file has not changed.
  std::unordered_map<std::string, std::optional<std::string>> answers;

  // What the copy holds on to; the answers are a few short texts.
  std::size_t Footprint() const { return text.capacity() + lines.capacity() * sizeof(Line); }
};

void Forget(std::string_view path);
void ForgetAll();
// The parsed file at `path`, from the cache while the file has not changed. Null when the file
// is missing (error.code ENOENT), damaged (EFBIG) or cannot be read. Valid until the next call.
IniFile* LoadFile(const std::string& path, Failure& error);

// ---- Atomic files (atomic_file.cpp) ------------------------------------------------------------

bool ResolveLinks(std::string& path, Failure& error);
bool MayReplace(const std::string& path, Failure& error);
bool ReplaceFileAtomically(const std::string& path, std::string_view bytes, Failure& error);

}  // namespace tw::ini
