// The hall, played: a returning player presses "开始游戏" and looks at the role panel, the
// experience panel with its level-ups, and the map panel with its four name labels. The avatar
// request goes through the real HTTP client to a loopback server acting as the proxy.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/globals.h"
#include "game/program.h"
#include "game/windows/windows.h"
#include "runtime/gbk.h"
#include "runtime/runtime.h"
#include "runtime/testing.h"
#include "tests/common/loopback_http_server.h"
#include "tests/support/game_test.h"
#include "tests/support/harness.h"
#include "tests/support/saved_role.h"

namespace tw {
namespace {

using test::HttpReply;
using test::HttpRequest;
using test::LoopbackHttpServer;
using testing::GameTest;
using testing::Harness;
using testing::PictureFixture;
using testing::SavedRole;

// The dst_uin text is spliced in unchanged between the fixed query keys, so callers pass it
// already percent-encoded, as the game should send it. The line carries the absolute URL because
// the loopback server plays the proxy, and a proxy receives the full URL rather than only the
// path.
std::string AvatarRequestLine(const std::string& dst_uin) {
  return "GET http://q1.qlogo.cn/headimg_dl?bs=qq&dst_uin=" + dst_uin +
         "&src_uin=tarnwyld.game&fid=blog&spec=100 HTTP/1.0";
}

// Reads back whatever bytes the game assigned to the unit's Picture property, even if they never
// decoded as an image; whether anything is actually drawn is checked separately through
// shown_picture.
Bytes PictureOf(std::string_view window, std::string_view unit) {
  return AsBytes(ReadProperty(window, unit, Property::Picture));
}

// Turns a fixture or a literal string into Bytes so it compares directly with PictureOf; an empty
// string gives empty Bytes, which is what a missing picture reads as.
Bytes AsPictureBytes(const std::string& bytes) {
  return Bytes(bytes.begin(), bytes.end());
}

// A returning player's save files, as role creation and a first figure choice leave them.
class HallTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // Every avatar request goes to the loopback server; by default it answers with a PNG.
    testing::SendRequestsTo(server.Origin());
    // The handler copies avatar_png into the lambda, so it does not depend on the fixture member
    // afterwards. Tests that want a failing, breaking or slow server call Handle again before the
    // press that triggers the request.
    server.Handle(
        [png = avatar_png](const HttpRequest&) { return HttpReply::Ok(png, "image/png"); });
  }

  // A fresh program and run directory, for the next case of a table.
  void Fresh() {
    // Global state such as BattleMonsterName, PlayerQqNumber, the message log and the created
    // counts is cleared first, so a table case never sees what the previous case's run left
    // behind.
    ResetGlobalsForTesting();
    // Destroying the old harness before building the new one means two harnesses never exist at
    // the same time.
    h.reset();
    h = std::make_unique<Harness>();
  }

  void Set(std::string_view file, std::string_view section, std::string_view key,
           std::string_view value) {
    // An ASSERT inside this void helper aborts only the helper, not the calling test; the test
    // still goes on to Run with whatever the file holds.
    ASSERT_TRUE(WriteIniValue(h->PathOf(file), section, key, value));
  }

  // The save as role creation and a first figure choice leave it.
  void WriteNewRole(std::string_view qq = "12345") {
    SavedRole role;
    // The default "12345" is the number the avatar request and the PlayerQqNumber global are
    // checked against.
    role.qq = qq;
    role.name = "冒险者";
    role.rank = "一星少尉";
    role.hp = "120";
    role.magic = "50";
    role.figure = "银河奥特曼";
    // Entry n is the experience that level n needs: level 1 needs 50, level 3 needs 350 and level
    // 19 needs 50000. There are nineteen entries, so level 20 has no entry at all.
    role.level_needs = {"50",    "150",   "350",   "650",   "1050", "1500",  "2050",
                        "3500",  "4500",  "5500",  "6500",  "7750", "10050", "12050",
                        "14050", "16050", "19050", "23350", "50000"};
    role.WriteTo(*h);
  }

  // The map "新手村": its names and its picture.
  void WriteMapFile() { testing::WriteMap(*h); }
  // The picture lives under /map/img with the .tnw extension, the path MapPicture builds; its
  // content is a real JPEG fixture, so it can decode and be shown.
  void WriteMapPicture() { h->PutFile("/map/img/新手村.tnw", map_jpg); }

  // Reads a value back from the role file as the game left it, for checks made after Run has
  // finished.
  std::string Role(std::string_view section, std::string_view key) {
    return ReadIniValue(h->PathOf("/js.tnw"), section, key);
  }

  void PressStart() {
    // This only queues the press as a step of the next Run, so anything written to the save before
    // Run is already in place when the hall loads.
    h->Then([this] { h->Press(StartWindow, "按钮EX1"); });
  }

  int Bar(std::string_view bar, Property property) { return h->Number(HallWindow, bar, property); }

  std::string avatar_png = PictureFixture("alpha.png");
  std::string map_jpg = PictureFixture("baseline.jpg");
  LoopbackHttpServer server;
  // Held by unique_ptr so Fresh can swap in a new harness per table case. Members are destroyed in
  // reverse order of declaration, so the harness goes away while the server is still up.
  std::unique_ptr<Harness> h = std::make_unique<Harness>();
};

// ---- Layout -------------------------------------------------------------------------------------

using HallLayoutTest = HallTest;

TEST_F(HallLayoutTest, ReturningPlayerSeesTheFilledHall) {
  WriteNewRole();
  WriteMapFile();
  WriteMapPicture();
  PressStart();
  h->Then([this] {
    EXPECT_FALSE(IsWindowLoaded(StartWindow));
    EXPECT_TRUE(IsWindowShown(HallWindow));
    EXPECT_EQ(CreatedCount(HallWindow), 1);
    // Nothing still says "读取中" once the hall is on the screen.
    for (const UnitTemplate& u : HallWindowTemplate().units) {
      if (u.kind == ControlKind::LabelEx) {
        EXPECT_NE(h->Caption(HallWindow, u.name), "读取中") << u.name;
      }
    }
    // Only the file's existence is checked; the image itself is not compared with anything.
    std::string shot = h->Screenshot(HallWindow, "hall.png");
    EXPECT_TRUE(std::filesystem::exists(shot));
  });
  // An exit code of 0 and an empty message log mean a complete save produced no notice at all.
  EXPECT_EQ(h->Run(ProgramMain), 0);
  EXPECT_TRUE(MessageLog().empty());
}

TEST_F(HallLayoutTest, UnitsWithoutHandlersDoNothing) {
  WriteNewRole();
  WriteMapFile();
  WriteMapPicture();
  PressStart();
  std::string role_before, purse_before;
  h->Then([&] {
    role_before = h->FileBytes("/js.tnw");
    purse_before = h->FileBytes("/hb.tnw");
    for (const UnitTemplate& u : HallWindowTemplate().units) {
      // Only units with no click or mouse-down handler are pressed; the WindowEx unit is skipped
      // because it is the window itself, not a control on it.
      if (u.on_click || u.on_mouse_down || u.kind == ControlKind::WindowEx) continue;
      h->Press(HallWindow, u.name);
    }
  });
  h->Then([&] {
    EXPECT_EQ(LoadedWindows(), std::vector<std::string>{HallWindow});
    EXPECT_EQ(h->FileBytes("/js.tnw"), role_before);
    EXPECT_EQ(h->FileBytes("/hb.tnw"), purse_before);
    // The purse caption staying at "0" shows that no press rebuilt or refilled the role panel.
    EXPECT_EQ(h->Caption(HallWindow, "金钻"), "0");
  });
  h->Run(ProgramMain);
  EXPECT_TRUE(MessageLog().empty());
  // Exactly one avatar request means the role panel was filled once, by the hall's own load.
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(HallLayoutTest, FigureConfirmedFromTheHallRaisesNoSecondCreated) {
  WriteNewRole();
  PressStart();
  // 按钮EX4 opens the figure choice from inside the hall, which is the second way into it besides
  // role creation.
  h->Then([this] { h->Press(HallWindow, "按钮EX4"); });
  h->Then([this] {
    ASSERT_TRUE(IsWindowShown(FigureWindow));
    EXPECT_TRUE(IsWindowTakingInput(HallWindow));  // the figure choice is not modal
    h->Press(FigureWindow, "单选框EX3");
    h->Press(FigureWindow, "按钮EX1");
  });
  h->Then([this] {
    EXPECT_FALSE(IsWindowLoaded(FigureWindow));
    EXPECT_EQ(CreatedCount(HallWindow), 1);
    // The hall was not built again: it still shows the balance from before the purchase.
    EXPECT_EQ(ReadIniValue(h->PathOf("/hb.tnw"), "货币", "金钻"), "-5");
    EXPECT_EQ(h->Caption(HallWindow, "金钻"), "0");
  });
  h->Run(ProgramMain);
  // A single avatar request confirms that confirming the figure did not refill the role panel.
  EXPECT_EQ(server.Requests().size(), 1u);
}

// ---- Role panel ---------------------------------------------------------------------------------

using RolePanelTest = HallTest;

TEST_F(RolePanelTest, NewRoleFillsEveryLabelBothBarsAndTheAvatar) {
  WriteNewRole();
  PressStart();
  h->Then([this] {
    const std::pair<const char*, const char*> labels[] = {
        {"昵称", "冒险者"}, {"职业", "战士"},   {"等级", "1"},       {"军衔", "一星少尉"},
        {"攻击", "15"},     {"防御", "15"},     {"当前血量", "120"}, {"总血量", "120"},
        {"当前魔法", "50"}, {"总魔法", "50"},   {"银币", "100"},     {"金钻", "0"},
        {"当前经验", "0"},  {"升级经验", "50"},
    };
    for (const auto& [label, caption] : labels) {
      EXPECT_EQ(h->Caption(HallWindow, label), caption) << label;
    }
    struct BarCase {
      const char* bar;
      int minimum, maximum, position;
    };
    for (const BarCase& c :
         {BarCase{"血量", 0, 120, 120}, BarCase{"魔法", 0, 50, 50}, BarCase{"经验", 0, 50, 0}}) {
      EXPECT_EQ(Bar(c.bar, Property::Minimum), c.minimum) << c.bar;
      EXPECT_EQ(Bar(c.bar, Property::Maximum), c.maximum) << c.bar;
      EXPECT_EQ(Bar(c.bar, Property::Position), c.position) << c.bar;
    }
    EXPECT_EQ(PictureOf(HallWindow, "头像"), AsPictureBytes(avatar_png));
    const Control* avatar = FindForm(HallWindow)->Find("头像");
    ASSERT_NE(avatar, nullptr);
    // A non-empty shown_picture proves the PNG fixture really decoded, not merely that its bytes
    // were stored.
    EXPECT_TRUE(avatar->shown_picture && !avatar->shown_picture->Empty());
    EXPECT_EQ(PlayerQqNumber, "12345");
  });
  h->Run(ProgramMain);

  ASSERT_EQ(server.Requests().size(), 1u);
  // The request is copied out of the server's log before its fields are checked.
  const HttpRequest request = server.Requests()[0];
  EXPECT_EQ(request.request_line, AvatarRequestLine("12345"));
  // The game sends a fixed User-Agent header, so it is checked exactly.
  EXPECT_EQ(request.Header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)");
}

TEST_F(RolePanelTest, LabelsShowTheStoredTextAndBarsItsWholeNumberUnclamped) {
  struct Case {
    const char* total;
    const char* current;
    int maximum;
    int position;
  };
  // Bars take the whole-number part of the stored text, so "132.3" gives a maximum of 132. They
  // are not clamped: 150 stays above the maximum of 120 and -7 stays below 0. Missing or
  // non-numeric text gives 0.
  const Case cases[] = {
      {"132.3", "120", 132, 120},  // a raised total keeps its fraction on the label
      {"120", "150", 120, 150},    // above the total
      {"120", "-7", 120, -7},      // below 0
      {"", "abc", 0, 0},           // missing and not a number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.total) + " / " + c.current);
    Fresh();
    // 完成=2333 marks the role as created, so the start button goes straight to the hall. Nothing
    // else is written, which is why the class and the purse captions come out empty.
    Set("/csh.tnw", "初始化", "完成", "2333");
    Set("/js.tnw", "属性", "总血量", c.total);
    Set("/js.tnw", "属性", "当前血量", c.current);
    h->Then([&] { h->Press(StartWindow, "按钮EX1"); });
    h->Then([&] {
      EXPECT_EQ(h->Caption(HallWindow, "总血量"), c.total);
      EXPECT_EQ(h->Caption(HallWindow, "当前血量"), c.current);
      EXPECT_EQ(h->Number(HallWindow, "血量", Property::Maximum), c.maximum);
      EXPECT_EQ(h->Number(HallWindow, "血量", Property::Minimum), 0);
      EXPECT_EQ(h->Number(HallWindow, "血量", Property::Position), c.position);
      // No class, no purse: empty captions, nothing of "读取中" left.
      EXPECT_EQ(h->Caption(HallWindow, "职业"), "");
      EXPECT_EQ(h->Caption(HallWindow, "金钻"), "");
    });
    h->Run(ProgramMain);
  }
}

TEST_F(RolePanelTest, QqNumberGoesIntoTheAvatarUrlAsTyped) {
  struct Case {
    const char* qq;
    const char* dst_uin;
  };
  const Case cases[] = {
      {"12345", "12345"},
      {"", ""},  // still asked for, with nothing between the keys
      // "&" and "=" stay as typed; only what cannot stand in a request line is encoded, and "%"
      // so that the service reads the characters that were typed. Characters beyond ASCII go
      // out as their stored code page 936 bytes.
      {"12 3&4=5", "12%203&4=5"},
      {"1#2%41", "1%232%2541"},
      {"1\t2号", "1%092%BA%C5"},
      {"１２", "%A3%B1%A3%B2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.qq);
    Fresh();
    // The server outlives Fresh, so its request log grows across cases; each case counts only the
    // one request it adds.
    const size_t requests_before = server.Requests().size();
    Set("/csh.tnw", "初始化", "完成", "2333");
    Set("/js.tnw", "个人信息", "QQ", c.qq);
    h->Then([&] { h->Press(StartWindow, "按钮EX1"); });
    h->Then([&] {
      EXPECT_TRUE(IsWindowShown(HallWindow));
      // The global keeps the number exactly as stored.
      EXPECT_EQ(PlayerQqNumber, c.qq);
    });
    h->Run(ProgramMain);
    ASSERT_EQ(server.Requests().size(), requests_before + 1);
    // For example, "1#2%41" is expected as "1%232%2541": "#" becomes %23 and "%" becomes %25,
    // while the digits pass through unchanged.
    EXPECT_EQ(server.Requests().back().request_line, AvatarRequestLine(c.dst_uin));
  }
}

TEST_F(RolePanelTest, FailedRequestLeavesTheHallOpenWithoutAvatar) {
  WriteNewRole();
  // Here the server answers with a 404 and the body "nope".
  server.Handle([](const HttpRequest&) { return HttpReply::WithStatus(404, "Not Found", "nope"); });
  PressStart();
  h->Then([this] {
    EXPECT_TRUE(IsWindowShown(HallWindow));
    // The error body is still assigned as the Picture, but it never decodes, so nothing is drawn;
    // the rest of the panel, such as the attack of 15, is still filled.
    EXPECT_EQ(PictureOf(HallWindow, "头像"), AsPictureBytes("nope"));
    EXPECT_FALSE(FindForm(HallWindow)->Find("头像")->shown_picture);
    EXPECT_EQ(h->Caption(HallWindow, "攻击"), "15");
  });
  h->Run(ProgramMain);
}

TEST_F(RolePanelTest, SecondRequestThatBreaksOffClearsTheAvatar) {
  WriteNewRole();
  // Counts the server's answers, so the first request and every later one can be told apart.
  int answered = 0;
  server.Handle([&, png = avatar_png](const HttpRequest&) {
    // The first request gets the picture; the second connection closes before any byte of it.
    return answered++ == 0 ? HttpReply::Ok(png, "image/png") : HttpReply::ResetAfter(png, 0);
  });
  PressStart();
  h->Then([this] {
    EXPECT_EQ(PictureOf(HallWindow, "头像"), AsPictureBytes(avatar_png));
    // Enough experience for level 2; the level-up fills the role panel again.
    Set("/js.tnw", "属性", "当前经验", "50");
    RefreshExperience();
    EXPECT_EQ(h->Caption(HallWindow, "等级"), "2");
    // A fetch that fails clears the avatar shown earlier instead of keeping the old picture.
    EXPECT_TRUE(PictureOf(HallWindow, "头像").empty());
    EXPECT_FALSE(FindForm(HallWindow)->Find("头像")->shown_picture);
  });
  h->Run(ProgramMain);
  EXPECT_EQ(server.Requests().size(), 2u);
}

// ---- Experience and level-up --------------------------------------------------------------------

using ExperienceTest = HallTest;

TEST_F(ExperienceTest, LevelsUpExactlyWhenTheExperienceReachesTheNeed) {
  struct Case {
    const char* level;
    const char* experience;
    const char* level_after;
    bool levels_up;
  };
  const Case cases[] = {
      {"1", "50", "2", true},   {"1", "49", "1", false},     {"3", "350", "4", true},
      {"3", "349", "3", false}, {"19", "50000", "20", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.level) + " with " + c.experience);
    Fresh();
    WriteNewRole();
    Set("/js.tnw", "个人信息", "等级", c.level);
    Set("/js.tnw", "属性", "当前经验", c.experience);
    PressStart();
    h->Then([&] {
      EXPECT_EQ(h->Caption(HallWindow, "等级"), c.level_after);
      EXPECT_EQ(h->Caption(HallWindow, "当前经验"), c.levels_up ? "0" : c.experience);
    });
    h->Run(ProgramMain);
    EXPECT_EQ(Role("个人信息", "等级"), c.level_after);
    // Each level-up shows exactly one congratulation box, and staying at the same level shows
    // none.
    EXPECT_EQ(MessageLog().size(), c.levels_up ? 1u : 0u);
  }
}

TEST_F(ExperienceTest, FarTooMuchExperienceGivesOneLevelUpBeforeTheHallIsShown) {
  WriteNewRole();
  // 500 is past the needs of levels 1, 2 and 3 (50, 150 and 350), yet only one level-up happens,
  // and the leftover experience is not carried over.
  Set("/js.tnw", "属性", "当前经验", "500");
  PressStart();
  h->Then([this] {
    EXPECT_EQ(h->Caption(HallWindow, "等级"), "2");
    EXPECT_EQ(h->Caption(HallWindow, "当前经验"), "0");
    EXPECT_EQ(h->Caption(HallWindow, "升级经验"), "150");
    EXPECT_EQ(Bar("经验", Property::Maximum), 150);
    EXPECT_EQ(Bar("经验", Property::Position), 0);
    // Each raise is 5% of the whole-number part: a total hit points of 120 becomes 126, an attack
    // of 15 becomes 15.75, and a magic of 50 becomes 52.5.
    EXPECT_EQ(h->Caption(HallWindow, "总血量"), "126");
    EXPECT_EQ(Bar("血量", Property::Maximum), 126);
    EXPECT_EQ(h->Caption(HallWindow, "攻击"), "15.75");
  });
  h->Run(ProgramMain);

  ASSERT_EQ(MessageLog().size(), 1u);
  const MessageRecord& message = MessageLog()[0];
  EXPECT_EQ(message.text, "恭喜你升至2级冒险之路永无止境，继续努力吧");
  EXPECT_EQ(message.title, "Tarnwyld");
  // The hall is built but not yet on the screen; the start window still is.
  EXPECT_NE(std::find(message.windows_loaded.begin(), message.windows_loaded.end(), HallWindow),
            message.windows_loaded.end());
  EXPECT_EQ(std::find(message.windows_shown.begin(), message.windows_shown.end(), HallWindow),
            message.windows_shown.end());

  // The role file, byte for byte: the raises and the level in place, current values untouched.
  EXPECT_EQ(h->FileBytes("/js.tnw"),
            Utf8ToGbk("[个人信息]\r\n职业=战士\r\nQQ=12345\r\n角色名=冒险者\r\n等级=2\r\n"
                      "[军衔]\r\n阶级=一星少尉\r\n[地图]\r\n位置=新手村\r\n"
                      "[属性]\r\n总血量=126\r\n当前血量=120\r\n总魔法=52.5\r\n当前魔法=50\r\n"
                      "攻击=15.75\r\n防御=15.75\r\n当前经验=0\r\n"
                      "[进度]\r\n主线=1\r\n[形象]\r\n当前形象=银河奥特曼\r\n"));
  // Two refills of the role panel: the hall's own and the level-up's.
  EXPECT_EQ(server.Requests().size(), 2u);
}

// Entering the hall with enough experience fetches the avatar twice. A server that trickles
// just fast enough to keep each fetch alive must still not hold the press for long.
TEST_F(ExperienceTest, ALevelUpWaitsABoundedTimeForATricklingAvatarServer) {
  // A 1 MiB body sent slowly keeps each connection alive; the bound below is on the whole run,
  // which covers two such fetches plus the level-up.
  server.Handle(
      [](const HttpRequest&) { return HttpReply::Trickle(std::string(1 << 20, 'x'), 2); });
  WriteNewRole();
  Set("/js.tnw", "属性", "当前经验", "50");
  PressStart();
  const auto start = std::chrono::steady_clock::now();
  h->Run(ProgramMain);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  // The level-up is still stored even though neither avatar fetch completed.
  EXPECT_EQ(Role("个人信息", "等级"), "2");
  EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(ExperienceTest, RaisesKeepTheFractionAndGrowFromTheWholeNumber) {
  WriteNewRole();
  PressStart();
  struct Step {
    const char* experience;  // what the level needs
    const char* hp;
    const char* mp;
    const char* attack;
  };
  // Each step sets the experience to the current level's need (50, 150 and then 350), so each
  // refresh levels up exactly once. Raises grow from the whole number: 126 becomes 132.3 (126 ×
  // 1.05), and 132.3 becomes 138.6 (132 × 1.05, not 132.3 × 1.05). Magic goes from 52.5 to 54.6 to
  // 56.7 the same way. Attack stays at 15.75, because 15 × 1.05 is 15.75 again.
  const Step steps[] = {
      {"50", "126", "52.5", "15.75"},
      {"150", "132.3", "54.6", "15.75"},
      {"350", "138.6", "56.7", "15.75"},
  };
  for (const Step& s : steps) {
    h->Then([this, s] {
      Set("/js.tnw", "属性", "当前经验", s.experience);
      RefreshExperience();
      EXPECT_EQ(Role("属性", "总血量"), s.hp);
      EXPECT_EQ(Role("属性", "总魔法"), s.mp);
      EXPECT_EQ(Role("属性", "攻击"), s.attack);
      EXPECT_EQ(Role("属性", "防御"), s.attack);
      EXPECT_EQ(h->Caption(HallWindow, "总血量"), s.hp);
    });
  }
  h->Then([this] {
    EXPECT_EQ(h->Caption(HallWindow, "等级"), "4");
    // The bar's maximum is 138, the whole-number part of 138.6.
    EXPECT_EQ(Bar("血量", Property::Maximum), 138);
  });
  h->Run(ProgramMain);
  EXPECT_EQ(h->MessageTexts(), (std::vector<std::string>{
                                   "恭喜你升至2级冒险之路永无止境，继续努力吧",
                                   "恭喜你升至3级冒险之路永无止境，继续努力吧",
                                   "恭喜你升至4级冒险之路永无止境，继续努力吧",
                               }));
}

TEST_F(ExperienceTest, LevelWithoutUsableEntryNeverLevelsUpByItself) {
  struct Case {
    const char* name;
    const char* level;
    const char* experience;
    bool with_table;
    const char* shown_need;
  };
  const Case cases[] = {
      {"level 20, past the table", "20", "99999", true, ""},
      {"no level table", "1", "0", false, ""},
      {"an entry of 0", "5", "0", true, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    WriteNewRole();
    Set("/js.tnw", "个人信息", "等级", c.level);
    Set("/js.tnw", "属性", "当前经验", c.experience);
    if (!c.with_table) std::filesystem::remove(h->PathOf("/dj.tnw"));
    // Only the entry for this case's level is overwritten with 0; the rest of the table is left as
    // WriteNewRole wrote it.
    if (std::string(c.shown_need) == "0") Set("/dj.tnw", "升级所需经验", c.level, "0");
    PressStart();
    h->Then([&] {
      EXPECT_EQ(h->Caption(HallWindow, "等级"), c.level);
      EXPECT_EQ(h->Caption(HallWindow, "当前经验"), c.experience);
      EXPECT_EQ(h->Caption(HallWindow, "升级经验"), c.shown_need);
      EXPECT_EQ(Bar("经验", Property::Maximum), 0);
      // The bar's position is the experience as a number, for example 99999, even with a maximum
      // of 0.
      EXPECT_EQ(Bar("经验", Property::Position), ToInt(c.experience));
    });
    h->Run(ProgramMain);
    EXPECT_TRUE(MessageLog().empty());
    EXPECT_EQ(Role("个人信息", "等级"), c.level);
  }
}

// ---- Map panel ----------------------------------------------------------------------------------

using MapPanelTest = HallTest;

TEST_F(MapPanelTest, ShowsTheMapFromItsContentFiles) {
  struct Case {
    const char* name;
    bool map_file;
    bool picture;
  };
  const Case cases[] = {
      {"both", true, true},
      {"picture missing", true, false},
      {"map file missing", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    WriteNewRole();
    if (c.map_file) WriteMapFile();
    if (c.picture) WriteMapPicture();
    PressStart();
    h->Then([&] {
      // The map name comes from the role file's 位置 entry, so it is shown even when the map file is
      // missing.
      EXPECT_EQ(h->Caption(HallWindow, "地图名"), "新手村");
      // A missing picture file leaves the Picture empty and nothing drawn.
      EXPECT_EQ(PictureOf(HallWindow, "地图"), c.picture ? AsPictureBytes(map_jpg) : Bytes{});
      EXPECT_EQ(FindForm(HallWindow)->Find("地图")->shown_picture != nullptr, c.picture);
      EXPECT_EQ(h->Caption(HallWindow, "NPC"), c.map_file ? "村长" : "");
      EXPECT_EQ(h->Caption(HallWindow, "怪物1"), c.map_file ? "史莱姆" : "");
      EXPECT_EQ(h->Caption(HallWindow, "怪物2"), c.map_file ? "野狼" : "");
      EXPECT_EQ(h->Caption(HallWindow, "BOSS"), c.map_file ? "树妖王" : "");
    });
    h->Run(ProgramMain);
  }
}

TEST_F(MapPanelTest, MonsterLabelOpensTheBattleModally) {
  for (const char* label : {"怪物1", "怪物2"}) {
    SCOPED_TRACE(label);
    Fresh();
    WriteNewRole();
    WriteMapFile();
    PressStart();
    std::string shown;
    h->Then([&] {
      shown = h->Caption(HallWindow, label);
      h->MouseDownOn(HallWindow, label);
    });
    h->Then([&] {
      ASSERT_TRUE(IsWindowLoaded(BattleWindow));
      // The battle takes the monster name from the label's caption as it was shown at the moment
      // of the press.
      EXPECT_EQ(BattleMonsterName, shown);
      EXPECT_FALSE(IsWindowTakingInput(HallWindow));
      // The hall takes no presses while the battle is open.
      h->MouseDownOn(HallWindow, "NPC");
      h->MouseDownOn(HallWindow, label == std::string("怪物1") ? "怪物2" : "怪物1");
    });
    h->Then([&] {
      EXPECT_TRUE(MessageLog().empty());
      EXPECT_EQ(BattleMonsterName, shown);
      h->CloseByTitleBar(BattleWindow);
    });
    h->Then([&] {
      EXPECT_FALSE(IsWindowLoaded(BattleWindow));
      EXPECT_TRUE(IsWindowTakingInput(HallWindow));
      // The battle's way out refreshes nothing of the map panel.
      EXPECT_EQ(h->Caption(HallWindow, label), shown);
    });
    h->Run(ProgramMain);
    // The count is 1 per case only because Fresh cleared the globals between the two cases.
    EXPECT_EQ(CreatedCount(BattleWindow), 1);
  }
}

TEST_F(MapPanelTest, EmptyMonsterNameStillOpensTheBattle) {
  WriteNewRole();  // no map file: every name is empty
  PressStart();
  h->Then([this] {
    // The name is preset so the check below proves the press overwrote it with the empty name
    // rather than leaving the earlier one.
    BattleMonsterName = "earlier";
    h->MouseDownOn(HallWindow, "怪物1");
  });
  h->Then([this] {
    EXPECT_TRUE(IsWindowLoaded(BattleWindow));
    EXPECT_EQ(BattleMonsterName, "");
    h->CloseByTitleBar(BattleWindow);
  });
  h->Run(ProgramMain);
}

TEST_F(MapPanelTest, NpcAndBossShowTheirNoticeEachTime) {
  WriteNewRole();
  WriteMapFile();
  PressStart();
  std::string role_before;
  h->Then([&] {
    role_before = h->FileBytes("/js.tnw");
    h->MouseDownOn(HallWindow, "NPC");
  });
  // Each notice is modal: the next press comes once it has been closed.
  h->Then([&] { h->MouseDownOn(HallWindow, "BOSS"); });
  h->Then([&] { h->MouseDownOn(HallWindow, "NPC"); });
  h->Then([&] {
    // The notices write nothing to the role file and open no other window.
    EXPECT_EQ(h->FileBytes("/js.tnw"), role_before);
    EXPECT_EQ(h->Caption(HallWindow, "NPC"), "村长");
    EXPECT_EQ(LoadedWindows(), std::vector<std::string>{HallWindow});
  });
  h->Run(ProgramMain);

  const std::pair<const char*, const char*> expected[] = {
      {"npc任务系统正在制作", "提示："},
      {"boss系统正在制作", "提示："},
      {"npc任务系统正在制作", "提示："},
  };
  // Three presses give three notices in press order, with the NPC notice repeated, not shown only
  // once.
  ASSERT_EQ(MessageLog().size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(MessageLog()[i].text, expected[i].first);
    EXPECT_EQ(MessageLog()[i].title, expected[i].second);
  }
}

TEST_F(MapPanelTest, RightButtonOnTheNameLabelsDoesNothing) {
  WriteNewRole();
  WriteMapFile();
  PressStart();
  h->Then([this] {
    for (const char* label : {"NPC", "怪物1", "怪物2", "BOSS"}) {
      // Right-button presses on all four name labels are ignored.
      h->MouseDownOn(HallWindow, label, MouseButton::Right);
    }
  });
  h->Then([this] {
    EXPECT_FALSE(IsWindowLoaded(BattleWindow));
    // The battle monster name was never set at all, not merely left empty.
    EXPECT_FALSE(BattleMonsterName.has_value());
  });
  h->Run(ProgramMain);
  // No notice was raised by any right-button press.
  EXPECT_TRUE(MessageLog().empty());
}

}  // namespace
}  // namespace tw
