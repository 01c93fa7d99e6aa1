// The INI profile store: ReadIniValue and WriteIniValue in the dialect of the Windows profile
// functions, on GBK files. This is the one place where the program's UTF-8 texts meet the GBK
// bytes on disk.

#include <errno.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/gbk.h"
#include "runtime/ini_internal.h"
#include "runtime/services.h"
#include "runtime/services_api.h"

namespace tw {
namespace ini {

Failure FromErrno(std::string_view what, int code) {
  std::string text(what);
  if (!text.empty()) text += ": ";
  text += std::strerror(code);
  return {code, std::move(text)};
}

}  // namespace ini

namespace {

using namespace ini;

// The profile reader's buffer holds 10,240 bytes with the terminating zero.
constexpr std::size_t kMaxValueBytes = 10'239;
// Values a parsed copy keeps answered.
constexpr std::size_t kMaxAnswers = 256;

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

// Keeps the first damaged file of the run for the game to tell; a read of it is logged once.
void FoundDamaged(std::string_view path, const Failure& failure, bool reading) {
  if (g_first_damaged.empty()) g_first_damaged = path;
  if (reading && g_logged_damaged.emplace(path).second) {
    std::fprintf(stderr, "tarnwyld: cannot read the profile file \"%.*s\": %s\n",
                 static_cast<int>(path.size()), path.data(), failure.text.c_str());
  }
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
  ForgetAll();
  g_first_damaged.clear();
  g_logged_paths.clear();
  g_logged_damaged.clear();
}

}  // namespace tw
