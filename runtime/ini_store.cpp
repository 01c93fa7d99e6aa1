// The INI profile store: ReadIniValue and WriteIniValue in the dialect of the Windows profile
// functions, on GBK files. This is the one place where the program's UTF-8 texts meet the GBK
// bytes on disk.
//
// The dialect as read here: a section starts at a line "[name]" (blanks inside the brackets do
// not count); a key line is "name=value" with blanks around either side ignored and one pair of
// enclosing quotes removed from the value; a line without "=" is a key without a value; lines
// starting with ";" are comments; lines before the first section belong to no section. Names
// match without regard to ASCII case, and the first of two equal sections or keys wins.
// Lines end in LF or CR LF; lines the store writes end in CR LF.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "runtime/gbk.h"
#include "runtime/runtime.h"

namespace tw {
namespace {

// The profile reader's buffer holds 10,240 bytes with the terminating zero.
constexpr std::size_t kMaxValueBytes = 10'239;
constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// ---- Bytes and names --------------------------------------------------------------------------

// Control characters and the space: what the profile functions skip around names and values.
// No such byte can be the second half of a GBK character, so trimming GBK text by bytes is safe.
bool IsBlank(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x01 && byte <= 0x20;
}

std::string_view TrimLeft(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view Trim(std::string_view text) {
  text = TrimLeft(text);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Compares two GBK names without regard to ASCII case. The halves of a two-byte character are
// compared exactly, so a second byte that happens to be an ASCII letter is never folded.
bool NamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (IsGbkLeadByte(static_cast<unsigned char>(a[i])) && i + 1 < a.size()) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
    } else if (AsciiLower(a[i]) != AsciiLower(b[i])) {
      return false;
    }
  }
  return true;
}

// The first `c` in GBK text that is a character of its own, not the second byte of a pair.
std::size_t FindGbkChar(std::string_view text, char c) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == c) return i;
    if (IsGbkLeadByte(static_cast<unsigned char>(text[i]))) ++i;
  }
  return std::string_view::npos;
}

// ---- Parsing ----------------------------------------------------------------------------------

enum class LineKind { Blank, Comment, Section, Key };

struct Line {
  std::size_t begin = 0;  // first byte of the line in the file
  std::size_t end = 0;    // end of the content, before the line's terminator
  std::size_t next = 0;   // first byte of the next line
  LineKind kind = LineKind::Blank;
  std::string_view name;   // a section's or a key's name, trimmed
  std::string_view value;  // a key's value, trimmed, without its quotes
};

// Walks a file's bytes line by line.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : m_text(text) {
    if (m_text.substr(0, kUtf8Bom.size()) == kUtf8Bom) m_skip_bom = kUtf8Bom.size();
  }

  std::optional<Line> Next() {
    if (m_pos >= m_text.size()) return std::nullopt;
    Line line;
    line.begin = m_pos;
    const std::size_t newline = m_text.find('\n', m_pos);
    line.next = newline == std::string_view::npos ? m_text.size() : newline + 1;
    line.end = newline == std::string_view::npos ? m_text.size() : newline;
    if (line.end > line.begin && m_text[line.end - 1] == '\r') --line.end;
    m_pos = line.next;

    std::string_view content = m_text.substr(line.begin, line.end - line.begin);
    if (line.begin == 0) content.remove_prefix(std::min(m_skip_bom, content.size()));
    Classify(TrimLeft(content), line);
    return line;
  }

 private:
  static void Classify(std::string_view content, Line& line) {
    if (content.empty()) {
      line.kind = LineKind::Blank;
    } else if (content.front() == ';') {
      line.kind = LineKind::Comment;
    } else if (content.front() == '[') {
      content.remove_prefix(1);
      line.kind = LineKind::Section;
      line.name = Trim(content.substr(0, FindGbkChar(content, ']')));
    } else {
      line.kind = LineKind::Key;
      const std::size_t equals = content.find('=');
      line.name = Trim(content.substr(0, equals));
      if (equals != std::string_view::npos) line.value = Unquote(Trim(content.substr(equals + 1)));
    }
  }

  static std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      return value.substr(1, value.size() - 2);
    }
    return value;
  }

  std::string_view m_text;
  std::size_t m_pos = 0;
  std::size_t m_skip_bom = 0;
};

// Where a key stands in a file, as far as a write needs to know.
struct KeyPlace {
  std::optional<Line> section;   // the first section of that name
  std::optional<Line> key;       // the first line of the key inside it
  std::optional<Line> last_key;  // the section's last key line, after which a new key goes
};

KeyPlace FindKey(std::string_view text, std::string_view section, std::string_view key) {
  KeyPlace place;
  LineReader reader(text);
  bool inside = false;
  while (auto line = reader.Next()) {
    if (line->kind == LineKind::Section) {
      if (inside) break;
      if (NamesEqual(line->name, section)) {
        inside = true;
        place.section = line;
      }
    } else if (inside && line->kind == LineKind::Key) {
      place.last_key = line;
      if (!place.key && NamesEqual(line->name, key)) place.key = line;
    }
  }
  return place;
}

// ---- Files ------------------------------------------------------------------------------------

enum class ReadStatus { Ok, Missing, Failed };

// Why a read or write failed: errno for the caller, a sentence for the log.
struct Failure {
  int code = 0;
  std::string text;
};

Failure FromErrno(std::string_view what) {
  const int code = errno;
  std::string text(what);
  if (!text.empty()) text += ": ";
  text += std::strerror(code);
  return {code, std::move(text)};
}

// Reads a whole regular file. Missing means there is no file (so a write may create one);
// Failed means something is there that cannot be read, which a write must not replace.
ReadStatus ReadWholeFile(const std::string& path, std::string& out, Failure& error) {
  out.clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return ReadStatus::Missing;
    error = FromErrno("");
    return ReadStatus::Failed;
  }
  struct stat info;
  if (fstat(fd, &info) != 0) {
    error = FromErrno("");
    close(fd);
    return ReadStatus::Failed;
  }
  if (!S_ISREG(info.st_mode)) {
    error = {S_ISDIR(info.st_mode) ? EISDIR : EINVAL, "not a regular file"};
    close(fd);
    return ReadStatus::Failed;
  }
  // Room for the whole file at once: growing chunk by chunk copied a large file over and over.
  out.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[16384];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      out.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      error = FromErrno("");
      close(fd);
      return ReadStatus::Failed;
    }
  }
  close(fd);
  return ReadStatus::Ok;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

// Replaces the file with `bytes` so that at every moment the path holds either the old or the
// new file whole: the bytes go to a temporary file in the same folder, reach the disk, and the
// temporary file is renamed over the old one.
bool ReplaceFileAtomically(const std::string& path, std::string_view bytes, Failure& error) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  static std::atomic<unsigned> counter{0};

  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = folder + (slash == std::string::npos ? "/" : "") + ".tw-ini-" +
           std::to_string(getpid()) + "-" + std::to_string(counter++) + ".tmp";
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = FromErrno("cannot create a temporary file");
    return false;
  }

  // Keep the permissions of the file being replaced.
  struct stat old_info;
  if (stat(path.c_str(), &old_info) == 0) fchmod(fd, old_info.st_mode & 07777);

  bool ok = WriteAll(fd, bytes);
  if (!ok) error = FromErrno("write");
  if (ok && fsync(fd) != 0) {
    error = FromErrno("fsync");
    ok = false;
  }
  if (close(fd) != 0 && ok) {
    error = FromErrno("close");
    ok = false;
  }
  if (ok && rename(temp.c_str(), path.c_str()) != 0) {
    error = FromErrno("rename");
    ok = false;
  }
  if (!ok) {
    const int saved = errno;
    unlink(temp.c_str());
    errno = saved;
  }
  // The folder is not synced: that would only make the rename itself durable against a power
  // cut, at the price of doubling every write's time, and without it a power cut still leaves
  // the old file or the new one whole.
  return ok;
}

// A failed write is not the player's business, but a maintainer wants to see it once.
void LogWriteFailure(const std::string& path, const std::string& reason) {
  static std::mutex mutex;
  static std::set<std::string> logged;
  std::lock_guard lock(mutex);
  if (logged.insert(path).second) {
    std::fprintf(stderr, "tarnwyld: cannot write the profile file \"%s\": %s\n", path.c_str(),
                 reason.c_str());
  }
}

int g_last_write_error = 0;

// Records the failure for LastIniWriteError and logs it.
bool WriteFailed(const std::string& path, const Failure& failure) {
  g_last_write_error = failure.code;
  LogWriteFailure(path, failure.text);
  return false;
}

bool HasLineBreakOrZero(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Gives the text's last line its line end, so that what is appended starts a line of its own.
void EndLastLine(std::string& text) {
  if (text.empty() || text.back() == '\n') return;
  if (text.back() == '\r') {
    text += '\n';
  } else {
    text.append(kCrLf);
  }
}

// Builds the file's new bytes with one key set, every other byte kept as it was.
std::string WithKey(std::string_view old_text, std::string_view section, std::string_view key,
                    std::string_view value) {
  std::string key_line(key);
  key_line += '=';
  key_line += value;

  const KeyPlace place = FindKey(old_text, Trim(section), Trim(key));
  std::string text;
  text.reserve(old_text.size() + key_line.size() + section.size() + 8);
  if (place.key) {
    text.append(old_text.substr(0, place.key->begin));
    text.append(key_line);
    text.append(old_text.substr(place.key->end));
  } else if (place.section) {
    const Line& after = place.last_key ? *place.last_key : *place.section;
    text.append(old_text.substr(0, after.next));
    EndLastLine(text);  // the line may have been the file's last, without its line end
    text.append(key_line);
    text.append(kCrLf);
    text.append(old_text.substr(after.next));
  } else {
    text.append(old_text);
    EndLastLine(text);
    text += '[';
    text.append(section);
    text += ']';
    text.append(kCrLf);
    text.append(key_line);
    text.append(kCrLf);
  }
  return text;
}

}  // namespace

std::string ReadIniValue(std::string_view path, std::string_view section, std::string_view key,
                         std::string_view default_value) {
  path = TrimLeft(path);
  section = Trim(section);
  key = Trim(key);
  if (path.empty() || section.empty() || key.empty()) return {};

  std::string text;
  Failure error;
  if (ReadWholeFile(std::string(path), text, error) != ReadStatus::Ok) {
    return std::string(default_value);
  }
  const std::string gbk_section = Utf8ToGbk(section);
  const std::string gbk_key = Utf8ToGbk(key);

  LineReader reader(text);
  bool inside = false;
  while (auto line = reader.Next()) {
    if (line->kind == LineKind::Section) {
      if (inside) break;  // a later section of the same name is never consulted
      inside = NamesEqual(line->name, gbk_section);
    } else if (inside && line->kind == LineKind::Key && NamesEqual(line->name, gbk_key)) {
      std::string_view value = line->value.substr(0, kMaxValueBytes);
      // A cut through a two-byte character would leave half of it; drop that half.
      if (value.size() < line->value.size()) {
        std::size_t i = 0;
        while (i < value.size()) i += IsGbkLeadByte(static_cast<unsigned char>(value[i])) ? 2 : 1;
        if (i > value.size()) value.remove_suffix(1);
      }
      return GbkToUtf8(value);
    }
  }
  return std::string(default_value);
}

bool WriteIniValue(std::string_view path, std::string_view section, std::string_view key,
                   std::string_view value) {
  const std::string path_text(path);
  // A line break in a name or a value would split its line and damage the file's structure.
  if (path.empty() || HasLineBreakOrZero(section) || HasLineBreakOrZero(key) ||
      HasLineBreakOrZero(value)) {
    return WriteFailed(path_text,
                       {EINVAL, "a name or value holds a line break, or the path is empty"});
  }

  std::string old_text;
  Failure error;
  if (ReadWholeFile(path_text, old_text, error) == ReadStatus::Failed) {
    return WriteFailed(path_text, error);
  }
  const std::string new_text =
      WithKey(old_text, Utf8ToGbk(section), Utf8ToGbk(key), Utf8ToGbk(value));
  if (!ReplaceFileAtomically(path_text, new_text, error)) return WriteFailed(path_text, error);
  g_last_write_error = 0;
  return true;
}

int LastIniWriteError() { return g_last_write_error; }

}  // namespace tw
