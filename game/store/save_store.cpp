#include "game/store/save_store.h"

#include <cerrno>
#include <optional>
#include <string>

#include "runtime/runtime.h"

namespace tw {

namespace {
std::string Join(std::string_view literal, std::string_view name = {},
                 std::string_view ending = {}) {
  std::string path = GetRunDirectory();
  path.append(literal);
  path.append(name);
  path.append(ending);
  return path;
}

// A name from the data must stay a plain file name inside its folder: a path separator (either
// kind, the data may come from Windows), the ".." of the parent folder or a NUL that would cut
// the path short would let a save or content file name any file on the machine.
bool StaysInItsFolder(std::string_view name) {
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos && name != "..";
}

// A content file's path, or the empty path, which names no file and reads as a missing one.
std::string ContentPath(std::string_view folder, std::string_view name) {
  if (!StaysInItsFolder(name)) return {};
  return Join(folder, name, ".tnw");
}

// A path's last part: what the player sees of the file.
std::string FileName(std::string_view path) {
  return std::string(path.substr(path.rfind('/') + 1));
}

// The first failed save of the run: the file's name and why.
struct FailedSave {
  std::string file;
  int error = 0;
};
std::optional<FailedSave> g_failed_save;
bool g_failed_save_told = false;

// Why a save failed, in words a player understands.
std::string_view Reason(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return "磁盘已满";
    case EROFS:
    case EACCES:
    case EPERM:
      return "没有写入权限";
    case EINVAL:
      return "名称中含有无法保存的字符";
    case EFBIG:
      return "文件过大";
    default:
      return "写入时出错";
  }
}
}  // namespace

bool StoreValue(std::string_view path, std::string_view section, std::string_view key,
                std::string_view value) {
  const IniWriteResult written = WriteIniValue(path, section, key, value);
  if (written) return true;
  if (!g_failed_save) g_failed_save = FailedSave{FileName(path), written.error};
  return false;
}

std::string TakeFailedSaveNotice() {
  if (g_failed_save_told) return {};
  // A damaged file says more than a save that failed, which every write into it does.
  const std::string damaged = FirstDamagedIniFile();
  if (!damaged.empty()) {
    g_failed_save_told = true;
    return "无法读取 " + FileName(damaged) + "：文件过大，已损坏";
  }
  if (!g_failed_save) return {};
  g_failed_save_told = true;
  std::string text = "无法保存 " + g_failed_save->file + "：";
  text += Reason(g_failed_save->error);
  return text;
}

void ResetFailedSaveForTesting() {
  g_failed_save.reset();
  g_failed_save_told = false;
}

std::string InitFile() {
  return Join("/csh.tnw");
}
std::string RoleFile() {
  return Join("/js.tnw");
}
std::string PurseFile() {
  return Join("/hb.tnw");
}
std::string SkillFile() {
  return Join("/jn.tnw");
}
std::string LevelTable() {
  return Join("/dj.tnw");
}
std::string KillFile() {
  return Join("/cj.tnw");
}
std::string MapFile(std::string_view map_name) {
  return ContentPath("/map/", map_name);
}
std::string MapPicture(std::string_view map_name) {
  return ContentPath("/map/img/", map_name);
}
std::string MonsterFile(std::string_view monster_name) {
  return ContentPath("/monster/", monster_name);
}

}  // namespace tw
