// Saves that cannot be written: a read-only run folder, a read-only or a full file system. The
// player is told once which file was not saved and why, at a moment when nothing is cut short,
// and the game plays on with its own messages as they always are.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "game/globals.h"
#include "game/program.h"
#include "game/windows/windows.h"
#include "runtime/gbk.h"
#include "runtime/runtime.h"
#include "runtime/testing.h"
#include "tests/common/without_file_override.h"
#include "tests/support/game_test.h"
#include "tests/support/harness.h"

namespace tw {
namespace {

namespace fs = std::filesystem;
using testing::Harness;

constexpr const char* kVictory = "恭喜你你战胜了史莱姆获得了25点经验";

enum class Folder { ReadOnly, ReadOnlyFileSystem, FullFileSystem };

// The save as Player writes it; without `role_created` the player is new.
struct Save {
  std::string experience = "0";
  std::string monster = "史莱姆";
  std::string monster_hp = "100";
  bool role_created = true;
};

// A returning player whose slime falls to the second blow, in a run folder that Spoil makes
// refuse writes once the save is in place; the folder is given back at the end. The avatar
// request fails at once (GameTest).
class Player {
 public:
  explicit Player(Save save = {}) : m_save(std::move(save)) {}
  ~Player() {
    m_as_a_player.reset();
    if (m_mounted) umount2(h.RunDir().c_str(), MNT_DETACH);
    std::error_code ignored;
    fs::permissions(h.RunDir(), fs::perms::owner_all, ignored);
  }
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // False, with the reason in `why`, where this machine cannot give such a folder.
  bool Spoil(Folder folder, std::string& why) {
    if (folder != Folder::ReadOnly) {
      if (mount("tarnwyld-test", h.RunDir().c_str(), "tmpfs", 0, "size=256k") != 0) {
        why = std::string("cannot mount a small file system: ") + std::strerror(errno);
        return false;
      }
      m_mounted = true;
    }
    PutSave();
    switch (folder) {
      case Folder::ReadOnly:
        fs::permissions(h.RunDir(), fs::perms::owner_read | fs::perms::owner_exec);
        m_as_a_player.emplace();
        if (std::ofstream(h.PathOf("/probe")).is_open()) {
          why = "cannot make a folder read-only here";
          return false;
        }
        break;
      case Folder::ReadOnlyFileSystem:
        if (mount(nullptr, h.RunDir().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
          why = std::string("cannot make it read-only: ") + std::strerror(errno);
          return false;
        }
        break;
      case Folder::FullFileSystem: {
        std::ofstream filler(h.PathOf("/filler"), std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
        }
        break;
      }
    }
    // Each save file the game then fails to write is reported to the maintainer once.
    h.ExpectErrorLine("cannot write the profile file");
    return true;
  }

  void PutSave() {
    if (m_save.role_created) Put("/csh.tnw", "[初始化]\r\n完成=2333\r\n");
    Put("/js.tnw",
        "[个人信息]\r\n等级=1\r\n[地图]\r\n位置=新手村\r\n[属性]\r\n总血量=120\r\n当前血量=100\r\n"
        "攻击=15\r\n防御=15\r\n当前经验=" +
            m_save.experience + "\r\n");
    Put("/dj.tnw", "[升级所需经验]\r\n1=100\r\n");
    testing::WriteMap(h, {.monster1 = m_save.monster});
    Put("/monster/" + m_save.monster + ".tnw",
        "[怪物]\r\n总血量=" + m_save.monster_hp + "\r\n攻击=10\r\n防御=5\r\n[奖励]\r\n经验=25\r\n");
  }

  Harness h;

 private:
  void Put(std::string_view name, const std::string& text) { h.PutFile(name, Utf8ToGbk(text)); }

  Save m_save;
  std::optional<test::WithoutFileOverride> m_as_a_player;
  bool m_mounted = false;
};

// A folder that refuses the save, and what the player is told of it.
struct Medium {
  const char* name;
  Folder folder;
  const char* told;
};

using FailedSaveTest = testing::GameTest;

class FailedSaveOnMedium : public testing::GameTest,
                           public ::testing::WithParamInterface<Medium> {};

TEST_P(FailedSaveOnMedium, OneMessageNamesTheFileAndWhyThenPlayGoesOn) {
  const Medium& c = GetParam();
  Player p;
  Harness& h = p.h;
  std::string why;
  if (!p.Spoil(c.folder, why)) GTEST_SKIP() << why;
  const std::string role_before = h.FileBytes("/js.tnw");
  h.Then([&] { h.Press(StartWindow, "按钮EX1"); });
  h.Then([&] { h.MouseDownOn(HallWindow, "怪物1"); });
  h.Then([&] { h.Press(BattleWindow, "攻击"); });
  h.Then([&] {
    // The first blow's hit points were not stored: told once the attack is over.
    ASSERT_EQ(h.MessageTexts(), std::vector<std::string>{c.told});
    EXPECT_EQ(MessageLog()[0].title, "Tarnwyld");
    EXPECT_EQ(h.Caption(BattleWindow, "怪物当前血"), "45");
    h.Press(BattleWindow, "攻击");
  });
  h.Then([&] { EXPECT_FALSE(IsWindowLoaded(BattleWindow)); });
  h.Run(ProgramMain);
  // The reward and the kill failed as well, without a second word.
  EXPECT_EQ(h.MessageTexts(), (std::vector<std::string>{c.told, kVictory}));
  EXPECT_EQ(h.FileBytes("/js.tnw"), role_before);
  EXPECT_FALSE(h.FileExists("/cj.tnw"));
}

INSTANTIATE_TEST_SUITE_P(
    FailedSaveTest, FailedSaveOnMedium,
    ::testing::Values(
        Medium{"ReadOnlyFolder", Folder::ReadOnly, "无法保存 js.tnw：没有写入权限"},
        Medium{"ReadOnlyFileSystem", Folder::ReadOnlyFileSystem, "无法保存 js.tnw：没有写入权限"},
        Medium{"FullFileSystem", Folder::FullFileSystem, "无法保存 js.tnw：磁盘已满"}),
    [](const ::testing::TestParamInfo<Medium>& info) { return std::string(info.param.name); });

// A new player creates a role whose file js.tnw cannot be written: the gift is announced, then
// the failure once, and no role is marked as created.
void CreateRoleToldOfRoleFile(Harness& h) {
  h.Then([&] { h.Press(StartWindow, "按钮EX1"); });
  h.Then([&] { h.Press(CreateRoleWindow, "按钮EX1"); });
  h.Then([&] { EXPECT_EQ(LoadedWindows(), std::vector<std::string>{FigureWindow}); });
  h.Run(ProgramMain);
  EXPECT_EQ(h.MessageTexts(), (std::vector<std::string>{"系统赠送5钻石，请选择您想要的形象",
                                                        "无法保存 js.tnw：没有写入权限"}));
  EXPECT_FALSE(h.FileExists("/csh.tnw"));
}

TEST_F(FailedSaveTest, NewRoleIsToldAfterTheGift) {
  Player p({.role_created = false});
  Harness& h = p.h;
  std::string why;
  if (!p.Spoil(Folder::ReadOnly, why)) GTEST_SKIP() << why;
  CreateRoleToldOfRoleFile(h);
}

// A role file that refuses its values (no write permission, which holds for root too) leaves
// the role unmarked: the next start creates it again instead of opening a hall with values
// missing, although the mark's own file could have been written.
TEST_F(FailedSaveTest, RoleWithValuesMissingIsNotMarkedAsCreated) {
  Harness h;
  h.PutFile("/js.tnw", "");
  std::filesystem::permissions(h.PathOf("/js.tnw"), std::filesystem::perms::owner_read);
  h.ExpectErrorLine("cannot write the profile file");
  CreateRoleToldOfRoleFile(h);
  EXPECT_TRUE(h.FileExists("/dj.tnw"));
}

TEST_F(FailedSaveTest, LevelUpThatCannotBeStoredHappensOnce) {
  // The experience stays at the need in the file, so every refresh inside the level-up would
  // find a level-up due again.
  Player p({.experience = "100"});
  Harness& h = p.h;
  std::string why;
  if (!p.Spoil(Folder::ReadOnly, why)) GTEST_SKIP() << why;
  h.Then([&] { h.Press(StartWindow, "按钮EX1"); });
  h.Then([&] { EXPECT_TRUE(IsWindowTakingInput(HallWindow)); });
  h.Run(ProgramMain);
  EXPECT_EQ(h.MessageTexts(), (std::vector<std::string>{"恭喜你升至1级冒险之路永无止境，继续努力吧",
                                                        "无法保存 js.tnw：没有写入权限"}));
}

TEST_F(FailedSaveTest, NothingIsToldOnceTheProgramIsEnding) {
  // The program is told to end while the victory message is up: no box may keep it alive.
  Player p({.monster_hp = "10"});
  Harness& h = p.h;
  std::string why;
  if (!p.Spoil(Folder::ReadOnly, why)) GTEST_SKIP() << why;
  h.auto_close_messages = false;
  h.Then([&] { h.Press(StartWindow, "按钮EX1"); });
  h.Then([&] { h.MouseDownOn(HallWindow, "怪物1"); });
  h.Then([&] { h.Press(BattleWindow, "攻击"); });
  h.Then([&] { EXPECT_TRUE(IsMessageBoxOpen()); });
  h.Run(ProgramMain);
  EXPECT_EQ(h.MessageTexts(), std::vector<std::string>{kVictory});
}

TEST_F(FailedSaveTest, NameThatCannotBeAKeyIsToldAfterTheVictory) {
  // "=" would split the kill's line in two: the store refuses the name.
  Player p({.monster = "史=莱姆", .monster_hp = "10"});
  Harness& h = p.h;
  p.PutSave();
  h.ExpectErrorLine("cannot write the profile file \"" + h.PathOf("/cj.tnw") + "\"");
  h.Then([&] { h.Press(StartWindow, "按钮EX1"); });
  h.Then([&] { h.MouseDownOn(HallWindow, "怪物1"); });
  h.Then([&] { h.Press(BattleWindow, "攻击"); });
  h.Then([&] { EXPECT_TRUE(IsWindowTakingInput(HallWindow)); });
  h.Run(ProgramMain);
  EXPECT_EQ(h.MessageTexts(),
            (std::vector<std::string>{"恭喜你你战胜了史=莱姆获得了25点经验",
                                      "无法保存 cj.tnw：名称中含有无法保存的字符"}));
  EXPECT_EQ(ReadIniValue(h.PathOf("/js.tnw"), "属性", "当前经验"), "25");
}

}  // namespace
}  // namespace tw
