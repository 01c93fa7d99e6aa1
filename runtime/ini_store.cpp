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
//
// The store keeps the parsed form of the last few files it read and answers from it while the
// file's identity and change times stay the same, so a read of an unchanged file costs one stat.
// That stat also tells a damaged file, one larger than kMaxIniFileBytes, which is never read.
// It runs on the game's one thread.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/gbk.h"
#include "runtime/services.h"
#include "runtime/services_api.h"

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

// Walks a file's bytes line by line.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : m_text(text) {
    if (m_text.substr(0, kUtf8Bom.size()) == kUtf8Bom) m_skip_bom = kUtf8Bom.size();
  }

  std::optional<Line> Next() {
    if (m_pos >= m_text.size()) return std::nullopt;
    const std::size_t begin = m_pos;
    const std::size_t newline = m_text.find('\n', m_pos);
    const std::size_t next = newline == std::string_view::npos ? m_text.size() : newline + 1;
    std::size_t end = newline == std::string_view::npos ? m_text.size() : newline;
    if (end > begin && m_text[end - 1] == '\r') --end;
    m_pos = next;

    Line line;
    line.begin = Offset(begin);
    line.end = Offset(end);
    line.next = Offset(next);
    std::string_view content = m_text.substr(begin, end - begin);
    if (begin == 0) content.remove_prefix(std::min(m_skip_bom, content.size()));
    Classify(TrimLeft(content), line);
    return line;
  }

 private:
  static std::uint32_t Offset(std::size_t at) { return static_cast<std::uint32_t>(at); }

  // Where a part of the text stands in it.
  Span SpanOf(std::string_view part) const {
    return {Offset(static_cast<std::size_t>(part.data() - m_text.data())), Offset(part.size())};
  }

  void Classify(std::string_view content, Line& line) const {
    if (content.empty()) {
      line.kind = LineKind::Blank;
    } else if (content.front() == ';') {
      line.kind = LineKind::Comment;
    } else if (content.front() == '[') {
      content.remove_prefix(1);
      line.kind = LineKind::Section;
      line.name = SpanOf(Trim(content.substr(0, FindGbkChar(content, ']'))));
    } else {
      line.kind = LineKind::Key;
      const std::size_t equals = content.find('=');
      line.name = SpanOf(Trim(content.substr(0, equals)));
      if (equals != std::string_view::npos) {
        line.value = SpanOf(Unquote(Trim(content.substr(equals + 1))));
      }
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

// The file's sections and keys. Blank lines and comments are never consulted again, so they are
// not kept.
std::vector<Line> ParseLines(std::string_view text) {
  std::vector<Line> lines;
  // Room for every line at once: a growing list would be copied over and over, and held twice
  // at its peak. What blank lines and comments leave unused is given back.
  lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  LineReader reader(text);
  while (auto line = reader.Next()) {
    if (line->kind == LineKind::Section || line->kind == LineKind::Key) lines.push_back(*line);
  }
  if (lines.size() < lines.capacity() / 2) lines.shrink_to_fit();
  return lines;
}

// Where a key stands in a file: what a read looks for and where a write puts its line.
struct KeyPlace {
  const Line* section = nullptr;   // the first section of that name
  const Line* key = nullptr;       // the first line of the key inside it
  const Line* last_key = nullptr;  // the section's last key line, after which a new key goes
};

// Only the first section of a name counts: a later one of the same name is never consulted.
KeyPlace FindKey(std::string_view text, const std::vector<Line>& lines, std::string_view section,
                 std::string_view key) {
  KeyPlace place;
  for (const Line& line : lines) {
    if (line.kind == LineKind::Section) {
      if (place.section) break;
      if (NamesEqual(line.name.In(text), section)) place.section = &line;
    } else if (place.section && line.kind == LineKind::Key) {
      place.last_key = &line;
      if (!place.key && NamesEqual(line.name.In(text), key)) place.key = &line;
    }
  }
  return place;
}

// ---- Failures ---------------------------------------------------------------------------------

// Why a read or write failed: errno for the caller, a sentence for the log.
struct Failure {
  int code = 0;
  std::string text;
};

Failure FromErrno(std::string_view what, int code = errno) {
  std::string text(what);
  if (!text.empty()) text += ": ";
  text += std::strerror(code);
  return {code, std::move(text)};
}

std::set<std::string> g_logged_paths;
std::string g_first_damaged;
std::set<std::string> g_logged_damaged;

// A failed write is not the player's business, but a maintainer wants to see it once.
IniWriteResult WriteFailed(const std::string& path, const Failure& failure) {
  if (g_logged_paths.insert(path).second) {
    std::fprintf(stderr, "tarnwyld: cannot write the profile file \"%s\": %s\n", path.c_str(),
                 failure.text.c_str());
  }
  return {failure.code};
}

// What LoadFile says of a file larger than kMaxIniFileBytes.
Failure TooLarge() {
  return {EFBIG, "larger than " + std::to_string(kMaxIniFileBytes >> 20) +
                     " MiB, so damaged: it is neither read nor written"};
}

// Keeps the first damaged file of the run for the game to tell; a read of it is logged once.
void FoundDamaged(std::string_view path, const Failure& failure, bool reading) {
  if (g_first_damaged.empty()) g_first_damaged = path;
  if (reading && g_logged_damaged.emplace(path).second) {
    std::fprintf(stderr, "tarnwyld: cannot read the profile file \"%.*s\": %s\n",
                 static_cast<int>(path.size()), path.data(), failure.text.c_str());
  }
}

// ---- Parsed files -----------------------------------------------------------------------------

// Save files are a few kilobytes; the game reads a handful of them over and over.
constexpr std::size_t kCachedFiles = 8;
constexpr std::size_t kMaxAnswers = 256;
// Every file up to the size bound is kept, but a few that big, full of short lines, would hold
// more than the whole game does: together the copies keep to this, the newest always kept.
constexpr std::size_t kMaxCachedBytes = 32u << 20;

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

std::int64_t Nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// True when every later change of the file must give it a new stamp. File times come from the
// kernel's coarse clock (a tick of at most 10 ms); a file system that keeps only whole seconds
// (or two, as FAT does) shows no nanoseconds.
bool StampIsSettled(const struct stat& info, const timespec& read_at) {
  const std::int64_t tick =
      info.st_mtim.tv_nsec == 0 ? 2'000'000'000 : std::int64_t{20'000'000};
  const std::int64_t latest = std::max(Nanoseconds(info.st_mtim), Nanoseconds(info.st_ctim));
  return Nanoseconds(read_at) - latest > tick;
}

std::vector<std::unique_ptr<IniFile>> g_cache;  // the most recently used first
std::size_t g_file_reads = 0;

void Forget(std::string_view path) {
  std::erase_if(g_cache, [&](const auto& file) { return file->path == path; });
}

// The parsed file at `path`, from the cache while the file has not changed. Null when the file
// is missing (error.code ENOENT), damaged (EFBIG) or cannot be read. Valid until the next call.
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

// ---- Writing ----------------------------------------------------------------------------------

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

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

// The file a write replaces: a symbolic link is followed to its target, so that the link stays
// and the file it names gets the new bytes.
bool ResolveLinks(std::string& path, Failure& error) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
    char target[PATH_MAX];
    const ssize_t size = readlink(path.c_str(), target, sizeof target);
    if (size < 0 || static_cast<std::size_t>(size) >= sizeof target) {
      error = FromErrno("readlink", size < 0 ? errno : ENAMETOOLONG);
      return false;
    }
    const std::string_view link(target, static_cast<std::size_t>(size));
    path = link.front() == '/' ? std::string(link) : FolderOf(path) + std::string(link);
  }
  error = FromErrno("", ELOOP);
  return false;
}

// A file the player made read-only stays as it is, even for root, whom the permissions alone
// would not stop from replacing it.
bool MayReplace(const std::string& path, Failure& error) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return true;  // a new file, or a failure the read reports
  if ((info.st_mode & 0222) == 0) {
    error = FromErrno("the file is read-only", EACCES);
    return false;
  }
  if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    error = FromErrno("");
    return false;
  }
  return true;
}

constexpr std::string_view kTempPrefix = ".tw-ini-";
constexpr std::string_view kTempSuffix = ".tmp";

// The writer's pid in a temporary file's name ".tw-ini-<pid>-<n>.tmp", or 0.
pid_t TempFileOwner(std::string_view name) {
  if (!name.starts_with(kTempPrefix) || !name.ends_with(kTempSuffix)) return 0;
  name.remove_prefix(kTempPrefix.size());
  name.remove_suffix(kTempSuffix.size());
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
  if (error != std::errc() || pid <= 0 || end == name.data() + name.size() || *end != '-') {
    return 0;
  }
  return pid;
}

std::set<std::string> g_swept_folders;

// A writer killed half-way leaves its temporary file behind. The first write of a run into a
// folder removes those of writers that no longer run, so they cannot pile up.
void RemoveStaleTempFiles(const std::string& folder) {
  if (!g_swept_folders.insert(folder).second) return;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  const pid_t self = getpid();
  while (const dirent* entry = readdir(dir)) {
    const pid_t owner = TempFileOwner(entry->d_name);
    if (owner > 0 && owner != self && kill(owner, 0) != 0 && errno == ESRCH) {
      unlinkat(dirfd(dir), entry->d_name, 0);
    }
  }
  closedir(dir);
}

// Replaces the file with `bytes` so that at every moment the path holds either the old or the
// new file whole: the bytes go to a temporary file in the same folder, reach the disk, and the
// temporary file is renamed over the old one.
bool ReplaceFileAtomically(const std::string& path, std::string_view bytes, Failure& error) {
  const std::string folder = FolderOf(path);
  RemoveStaleTempFiles(folder);
  static unsigned counter = 0;

  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = folder + std::string(kTempPrefix) + std::to_string(getpid()) + "-" +
           std::to_string(counter++) + std::string(kTempSuffix);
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
  if (!ok) unlink(temp.c_str());
  // The folder is not synced: that would only make the rename itself durable against a power
  // cut, at the price of doubling every write's time, and without it a power cut still leaves
  // the old file or the new one whole.
  return ok;
}

// Why a section, key or value cannot be written, or empty. A line break would split its line;
// a key holding "=" or starting with "[" or ";" and a section name holding "]" would read back
// as another name (or none), so every write of it would add a line instead of replacing one.
std::string_view Refusal(std::string_view section, std::string_view key, std::string_view value) {
  constexpr std::string_view kBreaks("\r\n\0", 3);
  if (section.find_first_of(kBreaks) != std::string_view::npos ||
      key.find_first_of(kBreaks) != std::string_view::npos ||
      value.find_first_of(kBreaks) != std::string_view::npos) {
    return "a name or value holds a line break";
  }
  if (FindGbkChar(section, ']') != std::string_view::npos) return "a section name holds \"]\"";
  const std::string_view name = TrimLeft(key);
  if (FindGbkChar(name, '=') != std::string_view::npos) return "a key holds \"=\"";
  if (!name.empty() && (name.front() == '[' || name.front() == ';')) {
    return "a key starts with \"[\" or \";\"";
  }
  return {};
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
std::string WithKey(std::string_view old_text, const std::vector<Line>& lines,
                    std::string_view section, std::string_view key, std::string_view value) {
  std::string key_line(key);
  key_line += '=';
  key_line += value;

  const KeyPlace place = FindKey(old_text, lines, Trim(section), Trim(key));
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

// The key's value in UTF-8, cut as the profile reader cuts it; nothing when it is missing.
std::optional<std::string> LookUp(const IniFile& file, std::string_view section,
                                  std::string_view key) {
  const KeyPlace place = FindKey(file.text, file.lines, Utf8ToGbk(section), Utf8ToGbk(key));
  if (place.key == nullptr) return std::nullopt;
  const std::string_view whole_value = place.key->value.In(file.text);
  std::string_view value = whole_value.substr(0, kMaxValueBytes);
  // A cut through a two-byte character would leave half of it; drop that half.
  if (value.size() < whole_value.size()) {
    std::size_t i = 0;
    while (i < value.size()) i += IsGbkLeadByte(static_cast<unsigned char>(value[i])) ? 2 : 1;
    if (i > value.size()) value.remove_suffix(1);
  }
  return GbkToUtf8(value);
}

}  // namespace

std::string ReadIniValue(std::string_view path, std::string_view section, std::string_view key,
                         std::string_view default_value) {
  path = TrimLeft(path);
  section = Trim(section);
  key = Trim(key);
  if (path.empty() || section.empty() || key.empty()) return {};

  Failure error;
  IniFile* file = LoadFile(std::string(path), error);
  if (file == nullptr) {
    if (error.code == EFBIG) FoundDamaged(path, error, true);
    return std::string(default_value);
  }
  std::string question(section);
  question += '\0';
  question += key;
  auto answer = file->answers.find(question);
  if (answer == file->answers.end()) {
    if (file->answers.size() >= kMaxAnswers) file->answers.clear();
    answer = file->answers.emplace(std::move(question), LookUp(*file, section, key)).first;
  }
  return answer->second ? *answer->second : std::string(default_value);
}

IniWriteResult WriteIniValue(std::string_view path, std::string_view section,
                             std::string_view key, std::string_view value) {
  std::string target(path);
  if (target.empty()) return WriteFailed(target, {EINVAL, "the path is empty"});
  const std::string gbk_section = Utf8ToGbk(section);
  const std::string gbk_key = Utf8ToGbk(key);
  const std::string gbk_value = Utf8ToGbk(value);
  if (const std::string_view refusal = Refusal(gbk_section, gbk_key, gbk_value);
      !refusal.empty()) {
    return WriteFailed(target, {EINVAL, std::string(refusal)});
  }

  Failure error;
  if (!ResolveLinks(target, error) || !MayReplace(target, error)) {
    return WriteFailed(std::string(path), error);
  }
  // A damaged file is never replaced: whatever it holds stays for the player to recover.
  const IniFile* old_file = LoadFile(target, error);
  if (old_file == nullptr && error.code != ENOENT) {
    if (error.code == EFBIG) FoundDamaged(path, error, false);
    return WriteFailed(std::string(path), error);
  }
  static const std::vector<Line> kNoLines;
  const std::string new_text =
      old_file ? WithKey(old_file->text, old_file->lines, gbk_section, gbk_key, gbk_value)
               : WithKey({}, kNoLines, gbk_section, gbk_key, gbk_value);
  // The store would not read the file back: it stays as it is, still readable.
  if (new_text.size() > kMaxIniFileBytes) {
    return WriteFailed(std::string(path), {EFBIG, "the file would grow past the size bound"});
  }
  Forget(target);
  if (!ReplaceFileAtomically(target, new_text, error)) {
    return WriteFailed(std::string(path), error);
  }
  return {};
}

bool IsBlankIniName(std::string_view name) {
  return Trim(name).empty();
}

std::string FirstDamagedIniFile() { return g_first_damaged; }

void ResetIniStoreForTesting() {
  g_cache.clear();
  g_first_damaged.clear();
  g_logged_paths.clear();
  g_logged_damaged.clear();
}

std::size_t IniFileReadsForTesting() { return g_file_reads; }

}  // namespace tw
