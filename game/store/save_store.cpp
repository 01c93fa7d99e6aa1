#include "game/store/save_store.h"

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
}  // namespace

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
