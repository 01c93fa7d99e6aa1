// Bad and hostile input of the kinds a player meets: save and content files that are cut off,
// garbage, huge, re-saved by an editor in UTF-8 or with old Mac line ends, a folder where a file
// belongs, a file nobody may read; pictures that lie about their size; an avatar server that
// hangs, never stops sending, resets the connection or redirects in a loop. Every case plays the
// real game from its saved files: the start button, the hall, a battle where one writes. Then
// nothing has crashed or hung, and every save file is still whole: what the game had no reason
// to write is byte for byte what it was, and what it wrote parses back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/globals.h"
#include "game/program.h"
#include "game/windows/windows.h"
#include "kit/controls.h"
#include "kit/hash.h"
#include "runtime/gbk.h"
#include "runtime/runtime.h"
#include "runtime/services.h"
#include "runtime/testing.h"
#include "tests/common/loopback_http_server.h"
#include "tests/common/picture_bombs.h"
#include "tests/common/process_cost.h"
#include "tests/common/without_file_override.h"
#include "tests/support/game_test.h"
#include "tests/support/harness.h"
#include "tests/support/saved_role.h"

namespace tw {
namespace {

namespace fs = std::filesystem;
using test::HttpReply;
using test::HttpRequest;
using test::LoopbackHttpServer;
using test::WithoutFileOverride;
using testing::Harness;
using testing::PictureFixture;
using testing::SavedRole;

// The longest value a read hands over: the profile reader's buffer less its terminating zero.
constexpr std::size_t kValueCut = 10'239;
constexpr std::size_t kHugeValueBytes = 20u << 10;

std::string Gbk(std::string_view utf8) {
  return Utf8ToGbk(utf8);
}

std::string Repeat(std::string_view unit, std::size_t times) {
  std::string out;
  out.reserve(unit.size() * times);
  for (std::size_t i = 0; i < times; ++i) out.append(unit);
  return out;
}

// Replaces the one occurrence of `from`; a missing one fails the test that relied on it.
std::string ReplaceOnce(std::string text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  if (at == std::string::npos) {
    ADD_FAILURE() << "not in the file: " << from;
    return text;
  }
  return text.replace(at, from.size(), to);
}

// The hall's value labels and what they show for the whole save that every case starts from.
const std::vector<std::pair<std::string, std::string>>& WholeHall() {
  static const std::vector<std::pair<std::string, std::string>> kLabels = {
      {"昵称", "勇者"},    {"职业", "战士"},  {"等级", "1"},        {"军衔", "列兵"},
      {"银币", "100"},     {"金钻", "5"},     {"当前经验", "10"},   {"升级经验", "100"},
      {"当前血量", "100"}, {"总血量", "120"}, {"当前魔法", "40"},   {"总魔法", "50"},
      {"攻击", "15"},      {"防御", "15"},    {"地图名", "新手村"}, {"NPC", "村长"},
      {"怪物1", "史莱姆"}, {"怪物2", "野狼"}, {"BOSS", "树妖王"},
  };
  return kLabels;
}

using Shown = std::map<std::string, std::string>;

// Labels left empty when a file gives nothing at all.
Shown Empty(std::initializer_list<const char*> labels) {
  Shown shown;
  for (const char* label : labels) shown[label] = "";
  return shown;
}

// Everything the role file feeds: its own labels, the level's need (looked up under the level)
// and the whole map panel (named by the role's map).
Shown RoleFileLost() {
  return Empty({"昵称", "职业", "等级", "军衔", "当前经验", "升级经验", "当前血量", "总血量",
                "当前魔法", "总魔法", "攻击", "防御", "地图名", "NPC", "怪物1", "怪物2", "BOSS"});
}

Shown MapFileLost() {
  return Empty({"NPC", "怪物1", "怪物2", "BOSS"});
}

// ---- Ways to spoil a file -----------------------------------------------------------------------

using Spoiler = std::function<std::string(const std::string& whole)>;

// Cut off `keep` bytes into the first place where `marker` (a UTF-8 text, GBK on disk) stands.
Spoiler CutInto(std::string marker, std::size_t keep) {
  return [marker, keep](const std::string& whole) {
    const std::size_t at = whole.find(Gbk(marker));
    if (at == std::string::npos) {
      ADD_FAILURE() << "not in the file: " << marker;
      return whole;
    }
    return whole.substr(0, at + keep);
  };
}

// Random bytes, NULs, line ends, brackets and "=" among them, the same on every run.
Spoiler Garbage(std::size_t size) {
  return [size](const std::string&) {
    std::mt19937 random(20240611);
    std::string bytes(size, '\0');
    for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
    for (std::size_t i = 0; i < size; i += 61) bytes[i] = '\0';
    return bytes;
  };
}

// What a text editor that saves in UTF-8 makes of the file.
Spoiler ResavedAsUtf8(bool with_bom) {
  return [with_bom](const std::string& whole) {
    return std::string(with_bom ? "\xEF\xBB\xBF" : "") + GbkToUtf8(whole);
  };
}

// One value typed in by hand from a UTF-8 terminal, into a file that is GBK otherwise.
Spoiler ValueTypedInUtf8(std::string key, std::string value) {
  return [key, value](const std::string& whole) {
    return ReplaceOnce(whole, Gbk(key + "=" + value), Gbk(key + "=") + value);
  };
}

Spoiler CrOnlyLineEnds() {
  return [](const std::string& whole) {
    std::string out;
    for (std::size_t i = 0; i < whole.size(); ++i) {
      if (whole[i] == '\r' && i + 1 < whole.size() && whole[i + 1] == '\n') ++i;
      out += whole[i] == '\n' ? '\r' : whole[i];
    }
    return out;
  };
}

Spoiler FirstHalf() {
  return [](const std::string& whole) { return whole.substr(0, whole.size() / 2); };
}

// A JPEG cut a few bytes into its compressed pixels, the way a broken copy ends.
Spoiler CutIntoJpegPixels() {
  return [](const std::string& whole) {
    const std::size_t scan = whole.find("\xFF\xDA");
    if (scan == std::string::npos) {
      ADD_FAILURE() << "no scan in the picture";
      return whole;
    }
    return whole.substr(0, scan + 20);
  };
}

Spoiler Unchanged() {
  return [](const std::string& whole) { return whole; };
}

// What stands where the file belongs.
enum class Standing {
  File,        // the spoiled bytes
  Folder,      // an empty folder of the file's name
  Unreadable,  // the file's whole bytes, with every permission taken away
};

// ---- Watching the run directory -----------------------------------------------------------------

// A file's bytes are kept up to this size; above it, its size and a digest stand for them, so
// that the huge cases do not read and hold every huge file twice over.
constexpr std::size_t kKeptWhole = 8u << 20;

struct Entry {
  bool folder = false;
  fs::perms perms = fs::perms::none;
  std::size_t size = 0;
  std::uint64_t digest = 0;
  std::string bytes;  // empty above kKeptWhole
};

void ReadInto(const fs::path& path, Entry& e) {
  std::ifstream in(path, std::ios::binary);
  std::string chunk(1u << 20, '\0');
  e.digest = kFnv1aStart;
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
    const std::string_view got(chunk.data(), static_cast<std::size_t>(in.gcount()));
    e.digest = Fnv1a({reinterpret_cast<const std::uint8_t*>(got.data()), got.size()}, e.digest);
    e.size += got.size();
    if (e.size <= kKeptWhole) e.bytes.append(got);
  }
  if (e.size > kKeptWhole) e.bytes.clear();
}

// Every entry under the run directory, by its path there ("/js.tnw").
std::map<std::string, Entry> Snapshot(const Harness& h) {
  std::map<std::string, Entry> entries;
  for (const auto& item : fs::recursive_directory_iterator(h.RunDir())) {
    Entry e;
    e.folder = item.is_directory();
    e.perms = item.symlink_status().permissions();
    if (!e.folder) ReadInto(item.path(), e);
    entries["/" + fs::relative(item.path(), h.RunDir()).string()] = std::move(e);
  }
  return entries;
}

// Everything but the files the game may write is as it was; nothing else appeared (no
// temporary file of a write either).
void ExpectUntouchedBut(const std::map<std::string, Entry>& before,
                        const std::map<std::string, Entry>& after,
                        const std::set<std::string>& may_write) {
  std::set<std::string> names;
  for (const auto& [name, e] : before) names.insert(name);
  for (const auto& [name, e] : after) names.insert(name);
  for (const std::string& name : names) {
    if (may_write.count(name)) continue;
    auto was = before.find(name);
    auto is = after.find(name);
    if (was == before.end()) {
      ADD_FAILURE() << "appeared: " << name;
      continue;
    }
    if (is == after.end()) {
      ADD_FAILURE() << "lost: " << name;
      continue;
    }
    EXPECT_EQ(is->second.folder, was->second.folder) << name;
    EXPECT_EQ(is->second.perms, was->second.perms) << name;
    // Not EXPECT_EQ: a failure would print megabytes.
    EXPECT_TRUE(is->second.size == was->second.size && is->second.digest == was->second.digest &&
                is->second.bytes == was->second.bytes)
        << name << " changed: " << was->second.size << " bytes before, " << is->second.size
        << " after";
  }
}

// A size the kernel reports of the process ("VmPeak:"), in bytes; -1 when it does not.
long long ProcessBytes(std::string_view field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with(field)) return std::stoll(line.substr(field.size())) * 1024;
  }
  return -1;
}

// Peak address space of the process: it grows with every allocation that succeeds, even one
// never touched, so a decoder that believed a lying header would show here.
long long PeakAddressSpaceBytes() {
  return ProcessBytes("VmPeak:");
}

// The peak of the memory the process really holds, since the last ResetPeakMemory.
long long PeakResidentBytes() {
  return ProcessBytes("VmHWM:");
}

// Starts the resident peak afresh from what the process holds now; false where the kernel
// cannot.
bool ResetPeakMemory() {
  std::ofstream clear("/proc/self/clear_refs");
  return static_cast<bool>(clear << "5" << std::flush);
}

bool CanOpenForReading(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char c;
  return in.is_open() && (in.read(&c, 1) || in.eof());
}

// ---- The world every case starts from -----------------------------------------------------------

// A returning player in the hall's map "新手村", whose first monster falls to one blow. Every
// HTTP request goes to a loopback server through the proxy setting: the avatar and the monster's
// picture are real pictures unless a case says otherwise.
class HostileInputTest : public testing::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    testing::SendRequestsTo(server.Origin());
    server.Handle([avatar = avatar_png, monster = monster_png](const HttpRequest& request) {
      if (request.target.find("/headimg_dl?") != std::string::npos) {
        return HttpReply::Ok(avatar, "image/png");
      }
      if (request.target.ends_with("/slime.png")) return HttpReply::Ok(monster, "image/png");
      return HttpReply::WithStatus(404, "Not Found", "");
    });
    WriteWholeSave();
  }
  void TearDown() override {
    GameTest::TearDown();
    SetFetchTimeoutsForTesting(kFetchConnectTimeoutMs, kFetchTotalTimeoutMs);
    SetFetchBodyCapForTesting(kFetchBodyCap);
  }

  void Set(std::string_view file, std::string_view section, std::string_view key,
           std::string_view value) {
    ASSERT_TRUE(WriteIniValue(h.PathOf(file), section, key, value)) << file << " " << key;
  }
  std::string Stored(std::string_view file, std::string_view section, std::string_view key) {
    return ReadIniValue(h.PathOf(file), section, key);
  }

  void WriteWholeSave() {
    SavedRole role;
    role.experience = "10";
    role.diamonds = "5";
    role.WriteTo(h);
    testing::WriteMap(h);
    h.PutFile("/map/img/新手村.tnw", map_jpg);
    Set("/monster/史莱姆.tnw", "怪物", "图片", server.Url("/slime.png"));
    Set("/monster/史莱姆.tnw", "怪物", "总血量", "1");
    Set("/monster/史莱姆.tnw", "怪物", "攻击", "10");
    Set("/monster/史莱姆.tnw", "怪物", "防御", "5");
    Set("/monster/史莱姆.tnw", "奖励", "经验", "25");
  }

  // Puts the spoiled form of a file of the whole save in its place.
  void Spoil(const std::string& file, Standing standing, const Spoiler& spoiler) {
    const std::string path = h.PathOf(file);
    const std::string whole = h.FileBytes(file);
    fs::remove(path);
    switch (standing) {
      case Standing::File:
        h.PutFile(file, spoiler(whole));
        break;
      case Standing::Folder:
        fs::create_directories(path);
        break;
      case Standing::Unreadable:
        h.PutFile(file, whole);
        fs::permissions(path, fs::perms::none);
        break;
    }
  }

  // ---- The player's steps ----

  void PressStart() {
    h.Then([this] { h.Press(StartWindow, "按钮EX1"); });
  }
  // Into the battle against the first monster, one blow, and back in the hall.
  void FightFirstMonster() {
    h.Then([this] { h.MouseDownOn(HallWindow, "怪物1"); });
    h.Then([this] {
      ASSERT_TRUE(IsWindowShown(BattleWindow));
      h.Press(BattleWindow, "攻击");
    });
    h.Then([] {
      EXPECT_FALSE(IsWindowLoaded(BattleWindow));
      EXPECT_TRUE(IsWindowTakingInput(HallWindow));
    });
  }
  void Run() { EXPECT_EQ(h.Run(ProgramMain), 0); }

  // ---- Looking ----

  // The hall is on the screen with the whole save's captions, but for `changed`.
  void ExpectHall(const Shown& changed) {
    ASSERT_TRUE(IsWindowShown(HallWindow));
    EXPECT_FALSE(IsWindowLoaded(StartWindow));
    for (const auto& [label, whole] : WholeHall()) {
      auto found = changed.find(label);
      EXPECT_EQ(h.Caption(HallWindow, label), found == changed.end() ? whole : found->second)
          << label;
    }
  }
  static bool HasPicture(WindowId window, std::string_view box) {
    const Form* form = FindForm(window);
    const Control* control = form ? form->Find(box) : nullptr;
    return control != nullptr && control->shown_picture != nullptr;
  }

  std::string avatar_png = PictureFixture("alpha.png");
  std::string monster_png = PictureFixture("palette.png");
  std::string map_jpg = PictureFixture("baseline.jpg");
  Harness h;
  LoopbackHttpServer server;
};

// ---- Spoiled save and content files, and the hall -----------------------------------------------

struct SpoiledFile {
  const char* name;
  const char* file;
  Standing standing;
  Spoiler spoiler;
  Shown shown;              // hall captions that differ from the whole save's
  bool map_picture = true;  // whether the map's box shows a picture
  bool opens_hall = true;   // false: the start button takes the player to role creation
};

void PrintTo(const SpoiledFile& c, std::ostream* out) {
  *out << c.name;
}

class HostileInputTestSavedFiles : public HostileInputTest,
                                   public ::testing::WithParamInterface<SpoiledFile> {};

// The start button and the hall only read, so no file may change; every label shows either the
// whole save's value or what the spoiled file still holds, never a crash or a level-up storm.
TEST_P(HostileInputTestSavedFiles, HallOpensAndNothingIsWritten) {
  const SpoiledFile& c = GetParam();
  Spoil(c.file, c.standing, c.spoiler);
  const auto before = Snapshot(h);
  std::optional<WithoutFileOverride> as_a_player;
  if (c.standing == Standing::Unreadable) {
    as_a_player.emplace();
    if (CanOpenForReading(h.PathOf(c.file))) GTEST_SKIP() << "cannot make a file unreadable here";
  }

  PressStart();
  h.Then([&] {
    if (!c.opens_hall) {
      EXPECT_TRUE(IsWindowShown(CreateRoleWindow));
      EXPECT_FALSE(IsWindowLoaded(HallWindow));
      return;
    }
    ExpectHall(c.shown);
    EXPECT_EQ(HasPicture(HallWindow, "地图"), c.map_picture);
    EXPECT_TRUE(HasPicture(HallWindow, "头像"));
  });
  Run();
  as_a_player.reset();

  EXPECT_EQ(h.MessageTexts(), std::vector<std::string>{});
  ExpectUntouchedBut(before, Snapshot(h), {});
}

const Shown kWhole;
constexpr const char* kRole = "/js.tnw";
constexpr const char* kMap = "/map/新手村.tnw";
constexpr const char* kMapPicture = "/map/img/新手村.tnw";

INSTANTIATE_TEST_SUITE_P(
    , HostileInputTestSavedFiles,
    ::testing::Values(
        // The role file. "当前" and the first byte of "经" are left of the last key's name.
        SpoiledFile{"RoleFileCutInsideACharacter", kRole, Standing::File, CutInto("当前经验=", 5),
                    Empty({"当前经验"})},
        SpoiledFile{"RoleFileCutInsideALine",
                    kRole,
                    Standing::File,
                    CutInto("攻击=15", 6),
                    {{"攻击", "1"}, {"防御", ""}, {"当前经验", ""}}},
        SpoiledFile{"RoleFileGarbage", kRole, Standing::File, Garbage(4096), RoleFileLost(), false},
        SpoiledFile{"RoleFileResavedAsUtf8", kRole, Standing::File, ResavedAsUtf8(false),
                    RoleFileLost(), false},
        SpoiledFile{"RoleFileResavedAsUtf8WithBom", kRole, Standing::File, ResavedAsUtf8(true),
                    RoleFileLost(), false},
        // The UTF-8 bytes of "勇者" read as GBK: two other characters, a euro sign (0x80) and a
        // lone lead byte at the end.
        SpoiledFile{"RoleNameTypedInUtf8",
                    kRole,
                    Standing::File,
                    ValueTypedInUtf8("角色名", "勇者"),
                    {{"昵称", "鍕囪€\xEF\xBF\xBD"}}},
        // Without a line feed the whole file is one line: the first section's header.
        SpoiledFile{"RoleFileWithCrOnlyLineEnds", kRole, Standing::File, CrOnlyLineEnds(),
                    RoleFileLost(), false},
        SpoiledFile{"RoleFileIsAFolder", kRole, Standing::Folder, Unchanged(), RoleFileLost(),
                    false},
        SpoiledFile{"RoleFileUnreadable", kRole, Standing::Unreadable, Unchanged(), RoleFileLost(),
                    false},
        // The purse and the level table.
        SpoiledFile{"PurseGarbage", "/hb.tnw", Standing::File, Garbage(1000),
                    Empty({"金钻", "银币"})},
        SpoiledFile{"LevelTableCutInsideItsSectionName", "/dj.tnw", Standing::File,
                    CutInto("[升级所需经验]", 2), Empty({"升级经验"})},
        // The map file.
        SpoiledFile{"MapFileCutInsideACharacter",
                    kMap,
                    Standing::File,
                    CutInto("怪物2=野狼", 9),
                    {{"怪物2", "野\xEF\xBF\xBD"}, {"BOSS", ""}}},
        SpoiledFile{"MapFileCutInsideALine",
                    kMap,
                    Standing::File,
                    CutInto("BOSS=树妖王", 9),
                    {{"BOSS", "树妖"}}},
        SpoiledFile{"MapFileGarbage", kMap, Standing::File, Garbage(4096), MapFileLost()},
        SpoiledFile{"MapFileResavedAsUtf8", kMap, Standing::File, ResavedAsUtf8(false),
                    MapFileLost()},
        SpoiledFile{"MapFileIsAFolder", kMap, Standing::Folder, Unchanged(), MapFileLost()},
        // The map's picture. A JPEG cut inside its pixels still shows what arrived.
        SpoiledFile{"MapPictureGarbage", kMapPicture, Standing::File, Garbage(4096), kWhole, false},
        SpoiledFile{"MapPictureCutInItsHeader", kMapPicture, Standing::File, FirstHalf(), kWhole,
                    false},
        SpoiledFile{"MapPictureCutInItsPixels", kMapPicture, Standing::File, CutIntoJpegPixels(),
                    kWhole, true},
        SpoiledFile{"MapPictureIsAFolder", kMapPicture, Standing::Folder, Unchanged(), kWhole,
                    false},
        SpoiledFile{"MapPictureUnreadable", kMapPicture, Standing::Unreadable, Unchanged(), kWhole,
                    false},
        // The file that says a role exists: "2" is still a role; anything unusable is none.
        SpoiledFile{"InitFileCutInsideALine", "/csh.tnw", Standing::File, CutInto("完成=2333", 6),
                    kWhole},
        SpoiledFile{"InitFileGarbage", "/csh.tnw", Standing::File, Garbage(512), kWhole, true,
                    false},
        SpoiledFile{"InitFileIsAFolder", "/csh.tnw", Standing::Folder, Unchanged(), kWhole, true,
                    false},
        SpoiledFile{"InitFileUnreadable", "/csh.tnw", Standing::Unreadable, Unchanged(), kWhole,
                    true, false}),
    [](const ::testing::TestParamInfo<SpoiledFile>& info) { return std::string(info.param.name); });

// ---- A battle writing into a spoiled file -------------------------------------------------------

struct BattleWrite {
  const char* name;
  const char* file;
  Standing standing;
  Spoiler spoiler;
  // What the role file holds after the blow, or nothing when it cannot be written and must stay
  // exactly as it was.
  std::optional<std::string> hit_points;
  std::optional<std::string> experience;
  bool keeps_old_bytes_in_front = false;  // nothing in the file matched: the keys were appended
};

void PrintTo(const BattleWrite& c, std::ostream* out) {
  *out << c.name;
}

class HostileInputTestBattleWrites : public HostileInputTest,
                                     public ::testing::WithParamInterface<BattleWrite> {};

// A won battle writes the role's hit points and experience and counts the kill. Into a spoiled
// role file the two keys go in place or are added; every other key reads as before. A file that
// cannot be read is never replaced: that would lose the save.
TEST_P(HostileInputTestBattleWrites, WonBattleKeepsTheRestOfTheSave) {
  const BattleWrite& c = GetParam();
  Spoil(c.file, c.standing, c.spoiler);
  const auto before = Snapshot(h);
  // Every key of the role file as it reads before the battle.
  const std::vector<std::pair<const char*, const char*>> keys = {
      {"个人信息", "职业"}, {"个人信息", "QQ"}, {"个人信息", "角色名"}, {"个人信息", "等级"},
      {"军衔", "阶级"},     {"地图", "位置"},   {"属性", "总血量"},     {"属性", "总魔法"},
      {"属性", "当前魔法"}, {"属性", "攻击"},   {"属性", "防御"},       {"进度", "主线"},
      {"形象", "当前形象"}};
  std::vector<std::string> read_before;
  for (const auto& [section, key] : keys) read_before.push_back(Stored(kRole, section, key));

  std::optional<WithoutFileOverride> as_a_player;
  if (c.standing == Standing::Unreadable) {
    as_a_player.emplace();
    if (CanOpenForReading(h.PathOf(c.file))) GTEST_SKIP() << "cannot make a file unreadable here";
  }
  // A role file that cannot be written is reported to the maintainer, once.
  if (!c.hit_points) h.ExpectErrorLine("cannot write the profile file \"" + h.PathOf(kRole) + "\"");
  PressStart();
  FightFirstMonster();
  Run();
  as_a_player.reset();

  const auto after = Snapshot(h);
  std::set<std::string> may_write = {"/cj.tnw"};
  if (c.hit_points) may_write.insert(kRole);
  ExpectUntouchedBut(before, after, may_write);
  if (!c.hit_points) return;
  EXPECT_EQ(Stored(kRole, "属性", "当前血量"), *c.hit_points);
  EXPECT_EQ(Stored(kRole, "属性", "当前经验"), *c.experience);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(Stored(kRole, keys[i].first, keys[i].second), read_before[i]) << keys[i].second;
  }
  if (c.keeps_old_bytes_in_front) {
    const std::string& old_bytes = before.at(kRole).bytes;
    EXPECT_TRUE(after.at(kRole).bytes.starts_with(old_bytes));
  }
}

// The numbers: the slime has 1 hit point, attack 10, defence 5 and gives 25 experience; the
// role's 15 defence takes 45 off the slime's 40, so a blow heals the role by 5. A role file that
// lost everything fights a nameless monster from no file at all: every number is 0.
INSTANTIATE_TEST_SUITE_P(
    , HostileInputTestBattleWrites,
    ::testing::Values(
        BattleWrite{"WholeSave", kRole, Standing::File, Unchanged(), "105", "35"},
        BattleWrite{"RoleFileCutInsideACharacter", kRole, Standing::File, CutInto("当前经验=", 5),
                    "105", "25"},
        // Attack 1 still kills the slime; with no defence the slime's 40 hits in full.
        BattleWrite{"RoleFileCutInsideALine", kRole, Standing::File, CutInto("攻击=15", 6), "60",
                    "25"},
        BattleWrite{"RoleFileGarbage", kRole, Standing::File, Garbage(4096), "0", "0", true},
        BattleWrite{"RoleFileWithCrOnlyLineEnds", kRole, Standing::File, CrOnlyLineEnds(), "0", "0",
                    true},
        BattleWrite{"RoleFileIsAFolder", kRole, Standing::Folder, Unchanged(), std::nullopt,
                    std::nullopt},
        BattleWrite{"RoleFileUnreadable", kRole, Standing::Unreadable, Unchanged(), std::nullopt,
                    std::nullopt},
        // A monster of nothing: no attack, so the role's defence heals 45, and no reward.
        BattleWrite{"MonsterFileGarbage", "/monster/史莱姆.tnw", Standing::File, Garbage(4096),
                    "145", "10"},
        BattleWrite{"MonsterFileIsAFolder", "/monster/史莱姆.tnw", Standing::Folder, Unchanged(),
                    "145", "10"}),
    [](const ::testing::TestParamInfo<BattleWrite>& info) { return std::string(info.param.name); });

// ---- Huge values --------------------------------------------------------------------------------

// Writes the file as `head`, then `unit` over and over to `fill` bytes, then `tail`, without
// ever holding the whole in memory.
void StreamFile(const std::string& path, std::string_view head, std::string_view unit,
                std::size_t fill, std::string_view tail) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(head.data(), static_cast<std::streamsize>(head.size()));
  const std::string chunk = Repeat(unit, (1u << 20) / unit.size());
  std::size_t left = fill;
  while (left > 0) {
    const std::size_t n = std::min(left, chunk.size());
    out.write(chunk.data(), static_cast<std::streamsize>(n));
    left -= n;
  }
  out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
  ASSERT_TRUE(out.good()) << path;
}

// A role name of 20 KB: the hall shows only what one read hands over, cut at a character
// boundary, and writes nothing.
TEST_F(HostileInputTest, HugeRoleNameIsCut) {
  const std::string whole = h.FileBytes(kRole);
  const std::string line = Gbk("角色名=勇者");
  const std::size_t at = whole.find(line);
  ASSERT_NE(at, std::string::npos);
  // "勇" is two bytes on disk; the cut falls inside the 5,120th.
  StreamFile(h.PathOf(kRole), whole.substr(0, at) + Gbk("角色名="), Gbk("勇"), kHugeValueBytes,
             whole.substr(at + line.size()));
  const auto before = Snapshot(h);

  PressStart();
  h.Then([&] { ExpectHall({{"昵称", Repeat("勇", kValueCut / 2)}}); });
  Run();
  ExpectUntouchedBut(before, Snapshot(h), {});
}

// A line the player added by hand, as long as the largest file the game still reads allows,
// full of characters whose second byte is "[", "]" or "\\", stands in the role file ahead of the
// keys a won battle writes. Both writes keep it, and everything else, byte for byte.
TEST_F(HostileInputTest, HugeUnrelatedLineSurvivesTheBattlesWrites) {
  const std::string whole = h.FileBytes(kRole);
  const std::string after_line = Gbk("角色名=勇者") + "\r\n";
  const std::size_t at = whole.find(after_line);
  ASSERT_NE(at, std::string::npos);
  const std::string head = whole.substr(0, at + after_line.size()) + Gbk("签名=");
  const std::string tail = "\r\n" + whole.substr(at + after_line.size());
  StreamFile(h.PathOf(kRole), head, Gbk("勇") + "\xB1\x5B\xB1\x5D\x95\x5C = ",
             kMaxIniFileBytes - head.size() - tail.size(), tail);
  const auto before = Snapshot(h);
  ASSERT_EQ(before.at(kRole).size, kMaxIniFileBytes);
  ASSERT_EQ(before.at(kRole).bytes.size(), before.at(kRole).size);

  PressStart();
  FightFirstMonster();
  Run();

  const auto after = Snapshot(h);
  ExpectUntouchedBut(before, after, {kRole, "/cj.tnw"});
  std::string expected =
      ReplaceOnce(before.at(kRole).bytes, Gbk("当前血量=100"), Gbk("当前血量=105"));
  expected = ReplaceOnce(std::move(expected), Gbk("当前经验=10"), Gbk("当前经验=35"));
  EXPECT_TRUE(after.at(kRole).bytes == expected)
      << after.at(kRole).bytes.size() << " bytes, expected " << expected.size();
  EXPECT_EQ(Stored("/cj.tnw", "击杀成就", "史莱姆"), "1");
}

// An NPC of 20 KB in the map file: the label gets the first 10,239 bytes, the rest of the panel
// is as usual and the content file is never written.
TEST_F(HostileInputTest, HugeNpcInTheMapFileIsCut) {
  const std::string whole = h.FileBytes(kMap);
  const std::string line = Gbk("NPC=村长");
  const std::size_t at = whole.find(line);
  ASSERT_NE(at, std::string::npos);
  StreamFile(h.PathOf(kMap), whole.substr(0, at) + Gbk("NPC=村长"), "x", kHugeValueBytes,
             whole.substr(at + line.size()));
  const auto before = Snapshot(h);

  PressStart();
  h.Then([&] { ExpectHall({{"NPC", "村长" + std::string(kValueCut - Gbk("村长").size(), 'x')}}); });
  Run();
  ExpectUntouchedBut(before, Snapshot(h), {});
}

// ---- Save and content files past the size bound -------------------------------------------------

struct PaddedFile {
  const char* name;
  const char* file;
  Shown shown;                        // hall captions that differ from the whole save's
  bool map_picture;                   // whether the map's box shows a picture
  std::vector<std::string> messages;  // every message box of the run, in order
  std::set<std::string> may_write;    // the files the battle still writes
};

void PrintTo(const PaddedFile& c, std::ostream* out) {
  *out << c.name;
}

class HostileInputTestPaddedFiles : public HostileInputTest,
                                    public ::testing::WithParamInterface<PaddedFile> {};

// A save or content file padded by hand with 20 MB of short lines and a key planted after them:
// far larger than any file the game makes, so it is damaged. The game neither reads nor writes
// it: the hall and the battle show what a lost file shows, the player is told once, each press
// costs what it costs without the file, and the file stays byte for byte what it was.
TEST_P(HostileInputTestPaddedFiles, IsToldOnceAndLeftWhole) {
  const PaddedFile& c = GetParam();
  const std::string planted = Gbk("[备注]\r\n留言=埋下的键\r\n");
  StreamFile(h.PathOf(c.file), h.FileBytes(c.file) + Gbk("[填充]\r\n"), "a=1\r\n", 20u << 20,
             planted);
  const auto before = Snapshot(h);
  h.ExpectErrorLine("cannot read the profile file \"" + h.PathOf(c.file) + "\"");
  if (!c.may_write.contains(kRole)) {
    h.ExpectErrorLine("cannot write the profile file \"" + h.PathOf(kRole) + "\"");
  }
  const bool measures_memory = ResetPeakMemory();
  const long long resident_before = PeakResidentBytes();

  // A press is timed from the step that makes it to the next step, which runs once the program
  // waits for input again.
  using Clock = std::chrono::steady_clock;
  std::vector<std::pair<const char*, Clock::duration>> presses;
  Clock::time_point pressed;
  const auto press = [&](const char* what, std::function<void()> act) {
    presses.emplace_back(what, Clock::duration{});
    pressed = Clock::now();
    act();
  };
  const auto press_ended = [&] { presses.back().second = Clock::now() - pressed; };

  h.Then([&] { press("hall", [&] { h.Press(StartWindow, "按钮EX1"); }); });
  h.Then([&] {
    press_ended();
    ExpectHall(c.shown);
    EXPECT_EQ(HasPicture(HallWindow, "地图"), c.map_picture);
    press("monster", [&] { h.MouseDownOn(HallWindow, "怪物1"); });
  });
  h.Then([&] {
    press_ended();
    ASSERT_TRUE(IsWindowShown(BattleWindow));
    press("attack", [&] { h.Press(BattleWindow, "攻击"); });
  });
  h.Then([&] {
    press_ended();
    EXPECT_FALSE(IsWindowLoaded(BattleWindow));
  });
  Run();

  EXPECT_EQ(h.MessageTexts(), c.messages);
  ASSERT_EQ(presses.size(), 3u);
  for (const auto& [what, took] : presses) {
    EXPECT_LT(took, std::chrono::seconds(1))
        << "the " << what << " press took "
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  }
  if (measures_memory) {
    EXPECT_LT(PeakResidentBytes() - resident_before, 100LL << 20) << "resident memory grew";
  }
  ExpectUntouchedBut(before, Snapshot(h), c.may_write);
  EXPECT_TRUE(h.FileBytes(c.file).ends_with(planted));
}

// Without its monster's file the slime has no hit points and falls to the first blow, for a
// reward of nothing; without the role file or the map, so does a nameless monster of no file.
INSTANTIATE_TEST_SUITE_P(
    , HostileInputTestPaddedFiles,
    ::testing::Values(
        // Told right after the hall came up, and nothing more when the battle cannot save.
        PaddedFile{"RoleFile",
                   kRole,
                   RoleFileLost(),
                   false,
                   {"无法读取 js.tnw：文件过大，已损坏", "恭喜你你战胜了获得了点经验"},
                   {}},
        PaddedFile{"MapFile",
                   kMap,
                   MapFileLost(),
                   true,
                   {"无法读取 新手村.tnw：文件过大，已损坏", "恭喜你你战胜了获得了点经验"},
                   {kRole}},
        // Told once the blow is over: the battle window has no word of its own before.
        PaddedFile{"MonsterFile",
                   "/monster/史莱姆.tnw",
                   kWhole,
                   true,
                   {"恭喜你你战胜了史莱姆获得了点经验", "无法读取 史莱姆.tnw：文件过大，已损坏"},
                   {kRole, "/cj.tnw"}}),
    [](const ::testing::TestParamInfo<PaddedFile>& info) { return std::string(info.param.name); });

// ---- Pictures that lie about their size ---------------------------------------------------------

// A map picture whose PNG header claims 100000 x 100000 and a monster picture whose GIF header
// claims 65535 x 65535 (40 GB and 17 GB of pixels): both boxes stay empty, nothing of that size
// is ever allocated, and the battle goes on as usual.
TEST_F(HostileInputTest, PicturesThatLieAboutTheirSizeLeaveTheBoxEmpty) {
  const std::string png = PictureFixture("huge_side.png");
  const std::string gif = PictureFixture("huge_screen.gif");
  ASSERT_FALSE(png.empty());
  ASSERT_FALSE(gif.empty());
  h.PutFile(kMapPicture, png);
  Set("/monster/史莱姆.tnw", "怪物", "图片", server.Url("/liar.gif"));
  server.Handle([avatar = avatar_png, gif](const HttpRequest& request) {
    if (request.target.ends_with("/liar.gif")) return HttpReply::Ok(gif, "image/gif");
    return HttpReply::Ok(avatar, "image/png");
  });
  const auto before = Snapshot(h);
  const long long peak_before = PeakAddressSpaceBytes();
  ASSERT_GT(peak_before, 0);

  PressStart();
  h.Then([&] {
    ExpectHall(kWhole);
    EXPECT_EQ(AsBytes(ReadProperty(HallWindow, "地图", Property::Picture)),
              Bytes(png.begin(), png.end()));
    EXPECT_FALSE(HasPicture(HallWindow, "地图"));
    h.MouseDownOn(HallWindow, "怪物1");
  });
  h.Then([&] {
    ASSERT_TRUE(IsWindowShown(BattleWindow));
    EXPECT_EQ(AsBytes(ReadProperty(BattleWindow, "怪物", Property::Picture)),
              Bytes(gif.begin(), gif.end()));
    EXPECT_FALSE(HasPicture(BattleWindow, "怪物"));
    EXPECT_TRUE(HasPicture(BattleWindow, "角色"));
    h.Press(BattleWindow, "攻击");
  });
  h.Then([] { EXPECT_FALSE(IsWindowLoaded(BattleWindow)); });
  Run();

  // Far below either claim; the whole run needs a few dozen MB.
  EXPECT_LT(PeakAddressSpaceBytes() - peak_before, 1LL << 30);
  ExpectUntouchedBut(before, Snapshot(h), {kRole, "/cj.tnw"});
  EXPECT_EQ(Stored(kRole, "属性", "当前血量"), "105");
  EXPECT_EQ(Stored("/cj.tnw", "击杀成就", "史莱姆"), "1");
}

// ---- Pictures whose compressed data unpacks far beyond them -------------------------------------

struct PictureBomb {
  const char* name;
  bool as_avatar;  // else as the map's picture file
  std::string (*make)();
};

void PrintTo(const PictureBomb& c, std::ostream* out) {
  *out << c.name;
}

class HostileInputTestPictureBombs : public HostileInputTest,
                                     public ::testing::WithParamInterface<PictureBomb> {};

// A valid picture whose compressed data goes on far beyond what it shows, served as the avatar
// or lying as the map's picture: the hall opens with it in its box, and the press that opens the
// hall costs what one box may (0.5 s and 100 MB; the time bound is generous, for busy machines
// and the sanitizers: working through the stream took a minute).
TEST_P(HostileInputTestPictureBombs, HallOpensWithThePictureAtASmallCost) {
  const PictureBomb& c = GetParam();
  const std::string bomb = c.make();
  if (c.as_avatar) {
    // The server hands its own copy over rather than copying it again while the press is
    // measured: the cost measured is the game's. The avatar is asked for once.
    server.Handle([served = std::make_shared<std::string>(bomb)](const HttpRequest& request) {
      if (request.target.find("/headimg_dl?") == std::string::npos) {
        return HttpReply::WithStatus(404, "Not Found", "");
      }
      return HttpReply::Ok(std::move(*served));
    });
  } else {
    h.PutFile(kMapPicture, bomb);
  }
  const char* box = c.as_avatar ? "头像" : "地图";
  std::optional<test::ProcessCost> cost;
  double seconds = 0;
  std::optional<double> growth;

  h.Then([&] {
    cost.emplace();
    h.Press(StartWindow, "按钮EX1");
  });
  h.Then([&] {
    seconds = cost->CpuSeconds();
    growth = cost->PeakGrowthMiB();
    ExpectHall(kWhole);
    EXPECT_TRUE(HasPicture(HallWindow, "头像"));
    EXPECT_TRUE(HasPicture(HallWindow, "地图"));
    EXPECT_TRUE(AsBytes(ReadProperty(HallWindow, box, Property::Picture)) ==
                Bytes(bomb.begin(), bomb.end()));
  });
  Run();

  RecordProperty("press_cpu_ms", static_cast<int>(seconds * 1000));
  EXPECT_LT(seconds, 5.0);
  if (growth) {
    RecordProperty("press_peak_growth_mib", static_cast<int>(*growth));
    EXPECT_LT(*growth, 100);
  }
}

// The PNG is 1 x 1 and its data unpacks to about 16 GiB of zeros, in a file just under the cap on
// what a download or a file read brings; the GIF holds 10,000 frames of 100 x 100, about 1 MB.
std::string PngBomb() {
  return test::TrailingPngBomb(16'770'000);
}
std::string GifBomb() {
  return test::NeverClearingGifBomb(100, 100, 10000);
}

INSTANTIATE_TEST_SUITE_P(, HostileInputTestPictureBombs,
                         ::testing::Values(PictureBomb{"PngAvatar", true, PngBomb},
                                           PictureBomb{"PngMapPicture", false, PngBomb},
                                           PictureBomb{"GifAvatar", true, GifBomb},
                                           PictureBomb{"GifMapPicture", false, GifBomb}),
                         [](const ::testing::TestParamInfo<PictureBomb>& info) {
                           return std::string(info.param.name);
                         });

// ---- An avatar server that misbehaves while the hall is being built -----------------------------

constexpr std::size_t kSmallBodyCap = 64u << 10;

struct BadServer {
  const char* name;
  void (*bounds)();  // the fetch's bounds for the case, kept short
  std::function<HttpReply(const std::string& avatar, const HttpRequest&)> reply;
  std::function<void(const std::string& avatar, const Bytes& got)> check_bytes;
};

void PrintTo(const BadServer& c, std::ostream* out) {
  *out << c.name;
}

class HostileInputTestAvatarServer : public HostileInputTest,
                                     public ::testing::WithParamInterface<BadServer> {};

// Whatever the server does, the avatar request ends within the fetch's bounds, the hall opens
// with every label filled and an empty avatar box, and no file changes.
TEST_P(HostileInputTestAvatarServer, HallStillOpensFilled) {
  const BadServer& c = GetParam();
  c.bounds();
  server.Handle(
      [&c, avatar = avatar_png](const HttpRequest& request) { return c.reply(avatar, request); });
  const auto before = Snapshot(h);

  PressStart();
  h.Then([&] {
    ExpectHall(kWhole);
    EXPECT_TRUE(HasPicture(HallWindow, "地图"));
    EXPECT_FALSE(HasPicture(HallWindow, "头像"));
    c.check_bytes(avatar_png, AsBytes(ReadProperty(HallWindow, "头像", Property::Picture)));
  });
  Run();

  const auto requests = server.Requests();
  EXPECT_GE(requests.size(), 1u);
  EXPECT_LE(requests.size(), 50u) << "the requests were not bounded";
  EXPECT_EQ(h.MessageTexts(), std::vector<std::string>{});
  ExpectUntouchedBut(before, Snapshot(h), {});
}

INSTANTIATE_TEST_SUITE_P(
    , HostileInputTestAvatarServer,
    ::testing::Values(
        // Accepts, reads the request and never says a word.
        BadServer{"Hangs", [] { SetFetchTimeoutsForTesting(300, 600); },
                  [](const std::string&, const HttpRequest&) { return HttpReply::NeverAnswer(); },
                  [](const std::string&, const Bytes& got) { EXPECT_TRUE(got.empty()); }},
        // Announces a terabyte and sends far more than the cap: the fetch stops at the cap.
        BadServer{"SendsAnEndlessBody", [] { SetFetchBodyCapForTesting(kSmallBodyCap); },
                  [](const std::string&, const HttpRequest&) {
                    HttpReply reply = HttpReply::Ok(std::string(8u << 20, 'U'));
                    reply.headers.emplace_back("Content-Length", "1099511627776");
                    return reply;
                  },
                  [](const std::string&, const Bytes& got) {
                    EXPECT_GT(got.size(), 0u);
                    EXPECT_LE(got.size(), kSmallBodyCap);
                    EXPECT_EQ(std::count(got.begin(), got.end(), 'U'),
                              static_cast<std::ptrdiff_t>(got.size()));
                  }},
        // Sends the head and half the picture, then resets: what arrived is the answer.
        BadServer{"ResetsTheConnection", [] {},
                  [](const std::string& avatar, const HttpRequest&) {
                    return HttpReply::ResetAfter(avatar, avatar.size() / 2);
                  },
                  [](const std::string& avatar, const Bytes& got) {
                    EXPECT_LE(got.size(), avatar.size() / 2);
                    EXPECT_EQ(std::string(got.begin(), got.end()), avatar.substr(0, got.size()));
                  }},
        // Sends every request back to itself.
        BadServer{"RedirectsInALoop", [] {},
                  [](const std::string&, const HttpRequest& request) {
                    return HttpReply::Redirect(request.target);
                  },
                  [](const std::string&, const Bytes&) {}}),
    [](const ::testing::TestParamInfo<BadServer>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tw
