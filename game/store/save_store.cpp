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
  return Join("/map/", map_name, ".tnw");
}
std::string MapPicture(std::string_view map_name) {
  return Join("/map/img/", map_name, ".tnw");
}
std::string MonsterFile(std::string_view monster_name) {
  return Join("/monster/", monster_name, ".tnw");
}

}  // namespace tw
