// Map and monster names come from save and content files; a name that would reach outside its
// folder names no file and reads as a missing file does.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/globals.h"
#include "game/program.h"
#include "game/store/save_store.h"
#include "game/windows/windows.h"
#include "runtime/gbk.h"
#include "tests/support/game_test.h"
#include "tests/support/harness.h"

namespace tw {
namespace {

using testing::Harness;

// The hall's avatar request goes to a closed loopback port and fails at once.
using ContentNamesTest = testing::GameTest;

TEST_F(ContentNamesTest, OnlyPlainNamesNameAContentFile) {
  struct Case {
    std::string name;
    bool names_a_file;
  };
  const Case cases[] = {
      {"新手村", true},
      {"", true},  // ".tnw" inside the folder
      {"...", true},
      {"a..b", true},
      {"..", false},
      {"../../x", false},
      {"a/b", false},
      {"/etc/passwd", false},
      {"x/..", false},
      {"..\\x", false},
      {"a\\b", false},
      {std::string("a\0/b", 4), false},
      {std::string("a\0b", 3), false},
  };
  Harness h;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto expect = [&](const std::string& path, const std::string& folder) {
      EXPECT_EQ(path, c.names_a_file ? h.RunDir() + folder + c.name + ".tnw" : "");
    };
    expect(MapFile(c.name), "/map/");
    expect(MapPicture(c.name), "/map/img/");
    expect(MonsterFile(c.name), "/monster/");
  }
}

// A returning player in the hall of the map `map`, with the files given beside the save.
void PlayInTheHall(std::string_view map,
                   const std::vector<std::pair<std::string, std::string>>& files,
                   const std::function<void(Harness&)>& in_the_hall) {
  ResetGlobalsForTesting();
  Harness h;
  h.PutFile("/csh.tnw", Utf8ToGbk("[初始化]\r\n完成=2333\r\n"));
  h.PutFile("/js.tnw", Utf8ToGbk("[地图]\r\n位置=" + std::string(map) + "\r\n"));
  std::filesystem::create_directories(h.PathOf("/map"));
  std::filesystem::create_directories(h.PathOf("/monster"));
  for (const auto& [name, text] : files) h.PutFile(name, Utf8ToGbk(text));
  h.Then([&] { h.Press(StartWindow, "按钮EX1"); });
  h.Then([&] { in_the_hall(h); });
  h.Run(ProgramMain);
}

TEST_F(ContentNamesTest, NamesThatLeaveTheirFolderReadAsMissingFiles) {
  // Each file below would be read if its name were followed out of the folder.
  {
    SCOPED_TRACE("a map named ../外面 in the role file");
    PlayInTheHall("../外面", {{"/外面.tnw", "[地图]\r\nNPC=外人\r\n"}}, [](Harness& h) {
      EXPECT_EQ(h.Caption(HallWindow, "地图名"), "../外面");
      EXPECT_EQ(h.Caption(HallWindow, "NPC"), "");
    });
  }
  {
    SCOPED_TRACE("a monster named ../秘密 in the map file");
    PlayInTheHall("新手村",
                  {{"/map/新手村.tnw", "[地图]\r\n怪物1=../秘密\r\n"},
                   {"/秘密.tnw", "[怪物]\r\n总血量=999\r\n"}},
                  [](Harness& h) {
                    h.MouseDownOn(HallWindow, "怪物1");
                    h.Then([&h] {
                      EXPECT_EQ(h.Caption(BattleWindow, "怪物名"), "../秘密");
                      EXPECT_EQ(h.Caption(BattleWindow, "怪物总血"), "");
                      h.CloseByTitleBar(BattleWindow);
                    });
                  });
  }
}

}  // namespace
}  // namespace tw
