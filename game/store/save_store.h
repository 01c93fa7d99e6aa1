// The save store's file names and the path rule: every path is the run directory followed by
// a literal that begins with "/", and, for content files, a name from the data and ".tnw".
// Every access builds its path afresh. A name that would leave its folder (a slash, a backslash
// or the name "..") gives the empty path, which names no file: it reads as a missing
// file does.
#pragma once

#include <string>
#include <string_view>

namespace tw {

std::string InitFile();                                  // "/csh.tnw": records that a role exists
std::string RoleFile();                                  // "/js.tnw": the player's role
std::string PurseFile();                                 // "/hb.tnw": the two currencies
std::string SkillFile();                                 // "/jn.tnw": the four skill names
std::string LevelTable();                                // "/dj.tnw": experience needed per level
std::string KillFile();                                  // "/cj.tnw": kills per monster
std::string MapFile(std::string_view map_name);          // "/map/<name>.tnw"
std::string MapPicture(std::string_view map_name);       // "/map/img/<name>.tnw"
std::string MonsterFile(std::string_view monster_name);  // "/monster/<name>.tnw"

// Every save the game makes: one key through the INI store. The first write of the run that
// fails is kept, so that the player can be told once which file was not saved and why.
bool StoreValue(std::string_view path, std::string_view section, std::string_view key,
                std::string_view value);
// What to tell the player about the save and content files, once a run: the first damaged file
// the store found ("无法读取 js.tnw：文件过大，已损坏"), else the first failed save ("无法保存
// js.tnw：磁盘已满"). One message covers both: a damaged file makes every save into it fail,
// and the player learns of the trouble and where to look; further boxes would only repeat it.
// Given at the first call after the trouble; empty at every other call.
std::string TakeFailedSaveNotice();
// Forgets the failures of earlier runs (tests run many programs in one process).
void ResetFailedSaveForTesting();

}  // namespace tw
