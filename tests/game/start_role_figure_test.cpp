// The way into the game: the start window, role creation and the figure choice, played headless
// the way a new or a returning player plays them.
#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "game/globals.h"
#include "game/program.h"
#include "game/windows/windows.h"
#include "runtime/gbk.h"
#include "tests/support/game_test.h"
#include "tests/support/harness.h"
#include "tests/support/saved_role.h"

namespace tw {
namespace {

using testing::Harness;
using testing::SavedRole;

// An INI file's bytes as the game writes them: GBK, every line ended by CR LF.
std::string Ini(const std::vector<std::string>& lines) {
  // Encoding runs once over the joined text; the CR LF pairs are ASCII and stay the same bytes in
  // GBK.
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return Utf8ToGbk(text);
}

// Builds the expected js.tnw bytes of a freshly created role: level 1, 120 health, 50 magic, 15
// attack and defence, at 新手村. The keys come in a fixed order, so a byte compare also checks where
// the game puts each key.
std::string NewRoleFile(const std::optional<std::string>& job, const std::string& qq,
                        const std::string& name) {
  std::vector<std::string> lines = {"[个人信息]"};
  // With no class checked the job key is left out, not written with an empty value.
  if (job) lines.push_back("职业=" + *job);
  lines.insert(lines.end(),
               {"QQ=" + qq, "角色名=" + name, "等级=1", "[军衔]", "阶级=一星少尉", "[地图]",
                "位置=新手村", "[属性]", "总血量=120", "当前血量=120", "总魔法=50", "当前魔法=50",
                "攻击=15", "防御=15", "当前经验=0", "[进度]", "主线=1"});
  return Ini(lines);
}

// The init file role creation leaves behind. The start window routes any nonzero whole number in
// 完成 to the hall.
const std::string kNewInitFile = Ini({"[初始化]", "完成=2333"});
const std::string kNewSkillFile =
    Ini({"[当前技能]", "技能1=重斩", "技能2=格挡", "技能3=雷霆一击", "技能4=死亡秒杀"});
const std::string kNewPurseFile = Ini({"[货币]", "金钻=5", "银币=100"});
constexpr int kLevels = 19;  // levels 1 to 19 need experience; 20 is the last

// The needs of levels 1 to kLevels as the level table file holds them.
std::vector<std::string> LevelNeeds(const std::string& level_file) {
  std::vector<std::string> needs;
  for (int level = 1; level <= kLevels; ++level) {
    // Keys are the decimal level numbers in section 升级所需经验. Values stay strings so they can be
    // compared byte for byte with captions and file lines.
    needs.push_back(ReadIniValue(level_file, "升级所需经验", std::to_string(level)));
  }
  return needs;
}

// The level table a role created in an empty folder gets.
std::vector<std::string> NewRoleLevelNeeds() {
  // Process-wide game state such as RoleCreatedFlag would otherwise carry over from an earlier run
  // in the same process.
  ResetGlobalsForTesting();
  Harness h;
  // The queued steps run one after another once the program is running: start, then confirm role
  // creation with its defaults, which writes the level table.
  h.Then([&] { h.Press(StartWindow, "按钮EX1"); });
  h.Then([&] { h.Press(CreateRoleWindow, "按钮EX1"); });
  h.Run(ProgramMain);
  // The table is read after Run returns, once the program has ended.
  return LevelNeeds(h.PathOf("/dj.tnw"));
}

// The hall's avatar request goes to a closed loopback port and fails at once.
using StartWindowTest = testing::GameTest;
using CreateRoleTest = testing::GameTest;
using FigureTest = testing::GameTest;

// ---- Start window -------------------------------------------------------------------------------

TEST_F(StartWindowTest, RoleCreatedEntryChoosesHallOrRoleCreation) {
  // The flag is the parsed 完成 value. Nonzero values, even negative, quoted with a blank or
  // full-width, lead to the hall. Zero, text, an empty value, a missing key or a missing file lead
  // to role creation with the flag left at 0.
  struct Case {
    const char* label;
    std::optional<std::string> init_file;  // csh.tnw before GBK encoding; nullopt: no file
    bool to_hall;
    int flag;
  };
  const std::vector<Case> cases = {
      {"written by role creation", "[初始化]\r\n完成=2333\r\n", true, 2333},
      {"negative", "[初始化]\r\n完成=-1\r\n", true, -1},
      {"blank before the digit", "[初始化]\r\n完成=\" 7\"\r\n", true, 7},
      {"full-width digit", "[初始化]\r\n完成=７\r\n", true, 7},
      {"no file", std::nullopt, false, 0},
      {"zero", "[初始化]\r\n完成=0\r\n", false, 0},
      {"not a number", "[初始化]\r\n完成=abc\r\n", false, 0},
      {"empty value", "[初始化]\r\n完成=\r\n", false, 0},
      {"other key only", "[初始化]\r\n别的=1\r\n", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ResetGlobalsForTesting();
    Harness h;
    // Placed before Run so that the start button's first read sees it, in GBK as the game stores
    // it.
    if (c.init_file) h.PutFile("/csh.tnw", Utf8ToGbk(*c.init_file));
    h.Then([&] { h.Press(StartWindow, "按钮EX1"); });
    h.Then([&] {
      EXPECT_EQ(RoleCreatedFlag, c.flag);
      EXPECT_FALSE(IsWindowLoaded(StartWindow));
      EXPECT_EQ(IsWindowLoaded(HallWindow), c.to_hall);
      EXPECT_EQ(IsWindowLoaded(CreateRoleWindow), !c.to_hall);
      // The hall is built exactly once on the hall route, and not at all on the creation route.
      EXPECT_EQ(CreatedCount(HallWindow), c.to_hall ? 1 : 0);
    });
    EXPECT_EQ(h.Run(ProgramMain), 0);
    // The start button only reads.
    EXPECT_EQ(h.FileExists("/csh.tnw"), c.init_file.has_value());
    EXPECT_FALSE(h.FileExists("/js.tnw"));
  }
}

TEST_F(StartWindowTest, OtherButtonsDoNothingAndTitleBarCloseEndsProgram) {
  Harness h;
  h.Then([&] {
    EXPECT_EQ(h.Caption(StartWindow, "最新消息"), "读取中");
    EXPECT_EQ(h.Caption(StartWindow, "分组框EX1"), "最新消息");
    EXPECT_EQ(h.Caption(StartWindow, "按钮EX1"), "开始游戏");
    h.Screenshot(StartWindow, "start.png");
    h.Press(StartWindow, "按钮EX2");
    h.Press(StartWindow, "按钮EX3");
  });
  h.Then([&] {
    // After the two presses only the start window is loaded and the news caption is unchanged.
    EXPECT_EQ(LoadedWindows(), std::vector<std::string>{StartWindow});
    EXPECT_EQ(h.Caption(StartWindow, "最新消息"), "读取中");
    h.CloseByTitleBar(StartWindow);
  });
  EXPECT_EQ(h.Run(ProgramMain), 0);
  EXPECT_TRUE(LoadedWindows().empty());
  EXPECT_TRUE(MessageLog().empty());
  // A title-bar close leaves the run folder empty and the QQ number, monster and figure globals
  // all unset.
  EXPECT_TRUE(std::filesystem::is_empty(h.RunDir()));
  EXPECT_FALSE(PlayerQqNumber || BattleMonsterName || CurrentFigureName);
}

// ---- Role creation ------------------------------------------------------------------------------

TEST_F(CreateRoleTest, NewRoleGetsStartingValuesThenFigureWindowThenGiftMessage) {
  Harness h;
  // Messages stay open so a later step can look at the gift message while it is showing.
  h.auto_close_messages = false;
  h.Then([&] { h.Press(StartWindow, "按钮EX1"); });
  h.Then([&] {
    ASSERT_TRUE(IsWindowShown(CreateRoleWindow));
    // A new creation window opens with the first class, the one stored as 战士, checked.
    EXPECT_TRUE(h.Flag(CreateRoleWindow, "单选框EX1", Property::Checked));
    EXPECT_FALSE(h.Flag(CreateRoleWindow, "单选框EX2", Property::Checked));
    EXPECT_EQ(h.Caption(CreateRoleWindow, "按钮EX1"), "进入游戏");
    h.Type(CreateRoleWindow, "编辑框EX1", "10001");
    h.Type(CreateRoleWindow, "编辑框EX2", "小明");
  });
  h.Then([&] {
    h.Screenshot(CreateRoleWindow, "create_role.png");
    h.Press(CreateRoleWindow, "按钮EX1");
  });
  h.Then([&] {
    // The gift message is open: the figure window is already up beside role creation.
    ASSERT_TRUE(IsMessageBoxOpen());
    // Exactly one message has been shown by this point: the gift message and nothing before it.
    ASSERT_EQ(MessageLog().size(), 1u);
    const MessageRecord& m = MessageLog()[0];
    EXPECT_EQ(m.text, "系统赠送5钻石，请选择您想要的形象");
    EXPECT_EQ(m.title, "Tarnwyld");
    EXPECT_EQ(m.windows_loaded, (std::vector<std::string>{CreateRoleWindow, FigureWindow}));
    EXPECT_EQ(m.windows_shown, (std::vector<std::string>{CreateRoleWindow, FigureWindow}));
    EXPECT_TRUE(IsWindowLoaded(CreateRoleWindow));
    EXPECT_EQ(h.Caption(FigureWindow, "金钻"), "5");
    h.CloseMessageBox();
  });
  h.Then([&] {
    // Closing the gift message is what unloads role creation, leaving the figure window alone.
    EXPECT_FALSE(IsWindowLoaded(CreateRoleWindow));
    EXPECT_EQ(LoadedWindows(), std::vector<std::string>{FigureWindow});
    EXPECT_EQ(CreatedCount(FigureWindow), 1);
    // A new role starts with no figure checked.
    for (const char* radio : {"单选框EX1", "单选框EX2", "单选框EX3"}) {
      EXPECT_FALSE(h.Flag(FigureWindow, radio, Property::Checked)) << radio;
    }
    h.Screenshot(FigureWindow, "figure.png");
  });
  EXPECT_EQ(h.Run(ProgramMain), 0);

  EXPECT_EQ(h.FileBytes("/csh.tnw"), kNewInitFile);
  EXPECT_EQ(h.FileBytes("/js.tnw"), NewRoleFile("战士", "10001", "小明"));
  EXPECT_EQ(h.FileBytes("/jn.tnw"), kNewSkillFile);
  EXPECT_EQ(h.FileBytes("/hb.tnw"), kNewPurseFile);
  // Creation writes no kill file.
  EXPECT_FALSE(h.FileExists("/cj.tnw"));
  // Every level up to the last has a need, and nothing past it.
  const std::vector<std::string> needs = LevelNeeds(h.PathOf("/dj.tnw"));
  std::vector<std::string> level_lines = {"[升级所需经验]"};
  for (int level = 1; level <= kLevels; ++level) {
    // The lines are rebuilt in level order from what was read. The byte compare below therefore
    // also rules out a level 20 key, extra keys or another order.
    const std::string& need = needs[level - 1];
    EXPECT_GT(ToInt(need), 0) << "level " << level;
    level_lines.push_back(std::to_string(level) + "=" + need);
  }
  EXPECT_EQ(h.FileBytes("/dj.tnw"), Ini(level_lines));

  // The next start of the program goes straight to the hall, which shows what the first level
  // needs and levels the role up once its experience reaches that need.
  for (const bool reached : {false, true}) {
    SCOPED_TRACE(reached ? "need reached" : "one short of the need");
    ResetGlobalsForTesting();
    Harness next;
    // A fresh folder gets the five files the first run wrote, so this start behaves as a returning
    // player's.
    for (const char* file : {"/csh.tnw", "/js.tnw", "/jn.tnw", "/hb.tnw", "/dj.tnw"}) {
      next.PutFile(file, h.FileBytes(file));
    }
    // The experience is the level 1 need or one less. With a need of 100, the stored values are 99
    // and 100, and only 100 shows level 2 with level 2's need as the next target.
    const int experience = ToInt(needs[0]) - (reached ? 0 : 1);
    WriteIniValue(next.PathOf("/js.tnw"), "属性", "当前经验", std::to_string(experience));
    next.Then([&] { next.Press(StartWindow, "按钮EX1"); });
    next.Then([&] {
      EXPECT_TRUE(IsWindowLoaded(HallWindow));
      EXPECT_FALSE(IsWindowLoaded(CreateRoleWindow));
      EXPECT_EQ(next.Caption(HallWindow, "等级"), reached ? "2" : "1");
      EXPECT_EQ(next.Caption(HallWindow, "升级经验"), needs[reached ? 1 : 0]);
    });
    EXPECT_EQ(next.Run(ProgramMain), 0);
    // The level-up message appears only when the need is reached.
    EXPECT_EQ(next.MessageTexts(),
              reached ? std::vector<std::string>{"恭喜你升至2级冒险之路永无止境，继续努力吧"}
                      : std::vector<std::string>{});
  }
}

TEST_F(CreateRoleTest, ClassAndTypedTextsAreStoredAsChosen) {
  struct Case {
    const char* label;
    std::vector<const char*> radio_presses;
    bool clear_both;  // neither radio button checked (clicks alone cannot get there)
    std::string qq, name;
    std::optional<std::string> job;
  };
  // An empty QQ or name means that edit box is never typed into, and the file then holds an empty
  // value. Typed text is stored unchanged, blanks and a 41-character name included.
  const std::vector<Case> cases = {
      {"window as it opens", {}, false, "", "", "战士"},
      {"mage", {"单选框EX2"}, false, "123456", "Merlin", "法师"},
      {"mage then warrior again", {"单选框EX2", "单选框EX1"}, false, "1", "a", "战士"},
      {"warrior pressed while checked", {"单选框EX1"}, false, "2", "b", "战士"},
      {"no class", {}, true, "3", "c", std::nullopt},
      {"blanks and letters kept", {}, false, "  12ab 34 ", " 风之 子 Ann  ", "战士"},
      {"long name", {}, false, "99", std::string(40, 'x') + "龙", "战士"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ResetGlobalsForTesting();
    Harness h;
    h.Then([&] { h.Press(StartWindow, "按钮EX1"); });
    h.Then([&] {
      for (const char* radio : c.radio_presses) h.Press(CreateRoleWindow, radio);
      if (!c.qq.empty()) h.Type(CreateRoleWindow, "编辑框EX1", c.qq);
      if (!c.name.empty()) h.Type(CreateRoleWindow, "编辑框EX2", c.name);
    });
    h.Then([&] {
      if (c.clear_both) {
        WriteProperty(CreateRoleWindow, "单选框EX1", Property::Checked, false);
        WriteProperty(CreateRoleWindow, "单选框EX2", Property::Checked, false);
      }
      h.Press(CreateRoleWindow, "按钮EX1");
    });
    h.Then([&] { EXPECT_TRUE(IsWindowLoaded(FigureWindow)); });
    EXPECT_EQ(h.Run(ProgramMain), 0);
    // For the no-class case NewRoleFile leaves the job line out.
    EXPECT_EQ(h.FileBytes("/js.tnw"), NewRoleFile(c.job, c.qq, c.name));
    EXPECT_EQ(h.FileBytes("/csh.tnw"), kNewInitFile);
  }
}

TEST_F(CreateRoleTest, SecondCreationKeepsFigureKillsAndUncheckedClass) {
  // The needs a clean creation writes are taken first, in their own run, to compare with how this
  // run rewrites an existing table.
  const std::vector<std::string> needs = NewRoleLevelNeeds();
  ResetGlobalsForTesting();
  Harness h;
  // An earlier role whose init file was reset to 0.
  h.PutFile("/csh.tnw", Utf8ToGbk("[初始化]\r\n完成=0\r\n"));
  const std::string old_role =
      Ini({"[个人信息]", "职业=法师", "QQ=777", "角色名=旧人", "等级=9", "[军衔]", "阶级=将军",
           "[形象]", "当前形象=银河奥特曼", "[属性]", "攻击=88"});
  h.PutFile("/js.tnw", old_role);
  const std::string kills = Ini({"[击杀成就]", "史莱姆=12"});
  h.PutFile("/cj.tnw", kills);
  h.PutFile("/dj.tnw", Ini({"[升级所需经验]", "1=1", "19=2", "20=3"}));
  h.PutFile("/hb.tnw", Ini({"[货币]", "金钻=40"}));

  h.Then([&] { h.Press(StartWindow, "按钮EX1"); });
  h.Then([&] {
    // With both classes cleared the job already stored, 法师, is kept rather than overwritten.
    WriteProperty(CreateRoleWindow, "单选框EX1", Property::Checked, false);
    WriteProperty(CreateRoleWindow, "单选框EX2", Property::Checked, false);
    h.Type(CreateRoleWindow, "编辑框EX1", "888");
    h.Type(CreateRoleWindow, "编辑框EX2", "新人");
  });
  h.Then([&] { h.Press(CreateRoleWindow, "按钮EX1"); });
  // The figure window shows 5 although the old purse held 40: creation resets the purse before the
  // figure window reads it.
  h.Then([&] { EXPECT_EQ(h.Caption(FigureWindow, "金钻"), "5"); });
  EXPECT_EQ(h.Run(ProgramMain), 0);

  // Existing keys are updated where they stand, so 攻击 stays first in 属性 and the 形象 section
  // survives. Missing keys are appended to their section, and the new sections 地图 and 进度 go at the
  // end.
  EXPECT_EQ(
      h.FileBytes("/js.tnw"),
      Ini({"[个人信息]", "职业=法师",     "QQ=888",       "角色名=新人",         "等级=1",
           "[军衔]",     "阶级=一星少尉", "[形象]",       "当前形象=银河奥特曼", "[属性]",
           "攻击=15",    "总血量=120",    "当前血量=120", "总魔法=50",           "当前魔法=50",
           "防御=15",    "当前经验=0",    "[地图]",       "位置=新手村",         "[进度]",
           "主线=1"}));
  // The kill record is left byte for byte as it was.
  EXPECT_EQ(h.FileBytes("/cj.tnw"), kills);
  // Every level is written again in place; a key the table never had stays.
  std::vector<std::string> level_lines = {"[升级所需经验]", "1=" + needs[0], "19=" + needs[18],
                                          "20=3"};
  // Keys 1 and 19 keep their place with new values and 20 keeps its old one. Levels 2 to 18 are
  // appended after key 20 in order.
  for (int level = 2; level < kLevels; ++level) {
    level_lines.push_back(std::to_string(level) + "=" + needs[level - 1]);
  }
  EXPECT_EQ(h.FileBytes("/dj.tnw"), Ini(level_lines));
  EXPECT_EQ(h.FileBytes("/hb.tnw"), kNewPurseFile);
  EXPECT_EQ(h.FileBytes("/csh.tnw"), kNewInitFile);
}

TEST_F(CreateRoleTest, TitleBarCloseWritesNothingAndEndsProgram) {
  Harness h;
  h.Then([&] { h.Press(StartWindow, "按钮EX1"); });
  h.Then([&] {
    h.Type(CreateRoleWindow, "编辑框EX1", "10001");
    h.CloseByTitleBar(CreateRoleWindow);
  });
  EXPECT_EQ(h.Run(ProgramMain), 0);
  EXPECT_TRUE(LoadedWindows().empty());
  // Typing into the edit box and then closing by the title bar creates no file at all.
  EXPECT_TRUE(std::filesystem::is_empty(h.RunDir()));
}

// ---- Figure choice ------------------------------------------------------------------------------

// The player reads each figure's name under its picture and, once it is chosen, meets that
// picture in battle. The name is stored byte for byte in GBK, the third one's dash being the
// ASCII hyphen-minus.
TEST_F(FigureTest, EachNameStandsUnderThePictureTheBattleShowsOnceChosen) {
  struct Case {
    const char* radio;
    const char* box;
    const char* name;
  };
  const Case cases[] = {
      {"单选框EX1", "图片框EX1", "超级赛亚人"},
      {"单选框EX2", "图片框EX2", "银河奥特曼"},
      {"单选框EX3", "图片框EX3", "铠甲-帝皇侠"},
  };
  // True when the named control exists and holds a decoded picture, which a byte compare of the
  // Picture property alone cannot show.
  auto decoded = [](WindowId window, std::string_view box) {
    const Form* form = FindForm(window);
    const Control* control = form ? form->Find(box) : nullptr;
    return control != nullptr && control->shown_picture != nullptr;
  };
  std::set<Bytes> pictures;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetGlobalsForTesting();
    Harness h;
    SavedRole role;
    // The role is saved without a figure, so the figure window opens with none stored.
    role.figure.reset();
    role.WriteTo(h);
    Bytes shown;
    h.Then([&] { h.Press(StartWindow, "按钮EX1"); });
    // For a returning player the hall's 按钮EX4 opens the figure window.
    h.Then([&] { h.Press(HallWindow, "按钮EX4"); });
    h.Then([&] {
      EXPECT_EQ(h.Caption(FigureWindow, c.radio), c.name);
      shown = AsBytes(ReadProperty(FigureWindow, c.box, Property::Picture));
      EXPECT_TRUE(decoded(FigureWindow, c.box));
      EXPECT_EQ(h.Number(FigureWindow, c.box, Property::FitMode), 1);
      EXPECT_FALSE(h.Flag(FigureWindow, c.box, Property::Animate));
      h.Press(FigureWindow, c.radio);
      h.Press(FigureWindow, "按钮EX1");
    });
    // A mouse press on the hall's first monster label opens the battle, whose 角色 picture must
    // carry the same bytes as the chosen figure's.
    h.Then([&] { h.MouseDownOn(HallWindow, "怪物1"); });
    h.Then([&] {
      EXPECT_EQ(AsBytes(ReadProperty(BattleWindow, "角色", Property::Picture)), shown);
      EXPECT_TRUE(decoded(BattleWindow, "角色"));
      h.CloseByTitleBar(BattleWindow);
    });
    EXPECT_EQ(h.Run(ProgramMain), 0);
    // The name is matched together with its CR LF neighbours, so a longer name that contains it
    // cannot pass.
    EXPECT_NE(
        h.FileBytes("/js.tnw").find(Utf8ToGbk(std::string("\r\n当前形象=") + c.name + "\r\n")),
        std::string::npos);
    pictures.insert(shown);
  }
  // Each run adds its picture bytes to the set; three entries mean all three figures look
  // different.
  EXPECT_EQ(pictures.size(), std::size(cases)) << "two figures look the same";
}

TEST_F(FigureTest, ConfirmationStoresCheckedFigureAndCharges5) {
  struct Case {
    const char* label;
    std::optional<std::string> balance;  // 金钻 before; nullopt: no purse file
    const char* radio;                   // nullptr: none checked
    std::string shown;
    std::string balance_after;
    std::optional<std::string> figure;
  };
  // The stored balance is read as a whole number and 5 is taken off it, so 7.5 gives 2. A missing
  // or non-numeric balance counts as 0 and ends at -5. The window shows the stored text as it is.
  const std::vector<Case> cases = {
      {"first figure", "5", "单选框EX1", "5", "0", "超级赛亚人"},
      {"second figure", "5", "单选框EX2", "5", "0", "银河奥特曼"},
      {"third figure from nothing", "0", "单选框EX3", "0", "-5", "铠甲-帝皇侠"},
      {"none checked still costs", "5", nullptr, "5", "0", std::nullopt},
      {"fraction dropped", "7.5", "单选框EX2", "7.5", "2", "银河奥特曼"},
      {"missing balance", std::nullopt, "单选框EX1", "", "-5", "超级赛亚人"},
      {"not a number", "abc", "单选框EX1", "abc", "-5", "超级赛亚人"},
      {"already negative", "-5", "单选框EX3", "-5", "-10", "铠甲-帝皇侠"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ResetGlobalsForTesting();
    Harness h;
    if (c.balance) WriteIniValue(h.PathOf("/hb.tnw"), "货币", "金钻", *c.balance);
    // Called directly, without the start window, so the figure window opens with no role file
    // present.
    h.Then([&] { OnFigureButton(); });
    h.Then([&] {
      EXPECT_EQ(h.Caption(FigureWindow, "金钻"), c.shown);
      if (c.radio) h.Press(FigureWindow, c.radio);
    });
    h.Then([&] { h.Press(FigureWindow, "按钮EX1"); });
    h.Then([&] {
      EXPECT_FALSE(IsWindowLoaded(FigureWindow));
      // Confirming opens the hall even when the figure window was opened without one.
      EXPECT_TRUE(IsWindowLoaded(HallWindow));
      h.CloseByTitleBar(StartWindow);
    });
    h.Run(ProgramMain);
    EXPECT_EQ(h.FileBytes("/hb.tnw"), Ini({"[货币]", "金钻=" + c.balance_after}));
    if (c.figure) {
      // With no earlier role file, js.tnw ends up holding only the 形象 section.
      EXPECT_EQ(h.FileBytes("/js.tnw"), Ini({"[形象]", "当前形象=" + *c.figure}));
    } else {
      EXPECT_FALSE(h.FileExists("/js.tnw"));
    }
  }
}

TEST_F(FigureTest, NoneCheckedKeepsEarlierFigure) {
  Harness h;
  const std::string role = Ini({"[个人信息]", "角色名=甲", "[形象]", "当前形象=银河奥特曼"});
  h.PutFile("/js.tnw", role);
  WriteIniValue(h.PathOf("/hb.tnw"), "货币", "金钻", "12");
  h.Then([&] { OnFigureButton(); });
  h.Then([&] { h.Press(FigureWindow, "按钮EX1"); });
  h.Run(ProgramMain);
  // With nothing checked, the role file stays byte-identical, yet the charge still applies: 12
  // becomes 7.
  EXPECT_EQ(h.FileBytes("/js.tnw"), role);
  EXPECT_EQ(h.FileBytes("/hb.tnw"), Ini({"[货币]", "金钻=7"}));
}

TEST_F(FigureTest, HallButtonOnOpenWindowOnlyBringsItBack) {
  Harness h;
  WriteIniValue(h.PathOf("/csh.tnw"), "初始化", "完成", "2333");
  WriteIniValue(h.PathOf("/hb.tnw"), "货币", "金钻", "20");
  h.Then([&] { h.Press(StartWindow, "按钮EX1"); });
  h.Then([&] {
    ASSERT_TRUE(IsWindowLoaded(HallWindow));
    EXPECT_EQ(h.Caption(HallWindow, "按钮EX4"), "新形象秀");
    h.Press(HallWindow, "按钮EX4");
  });
  h.Then([&] {
    EXPECT_EQ(h.Caption(FigureWindow, "金钻"), "20");
    h.Press(FigureWindow, "单选框EX2");
    // The stored balance changes while the window is open; the window keeps what it showed.
    WriteIniValue(h.PathOf("/hb.tnw"), "货币", "金钻", "99");
  });
  // A second press while the window is open brings back the same window. It keeps its creation
  // count, its old balance caption and the checked radio.
  h.Then([&] { h.Press(HallWindow, "按钮EX4"); });
  h.Then([&] {
    EXPECT_TRUE(IsWindowShown(FigureWindow));
    EXPECT_EQ(CreatedCount(FigureWindow), 1);
    EXPECT_EQ(h.Caption(FigureWindow, "金钻"), "20");
    EXPECT_FALSE(h.Flag(FigureWindow, "单选框EX1", Property::Checked));
    EXPECT_TRUE(h.Flag(FigureWindow, "单选框EX2", Property::Checked));
    EXPECT_FALSE(h.Flag(FigureWindow, "单选框EX3", Property::Checked));
    h.Press(FigureWindow, "按钮EX1");
  });
  h.Then([&] {
    // The open hall is only brought back: it is not built a second time.
    EXPECT_EQ(CreatedCount(HallWindow), 1);
    EXPECT_TRUE(IsWindowLoaded(HallWindow));
    EXPECT_FALSE(IsWindowLoaded(FigureWindow));
  });
  h.Run(ProgramMain);
  // The charge is taken from the balance the window showed (20 − 5 = 15), not from the 99 written
  // meanwhile.
  EXPECT_EQ(ReadIniValue(h.PathOf("/hb.tnw"), "货币", "金钻"), "15");
  EXPECT_EQ(ReadIniValue(h.PathOf("/js.tnw"), "形象", "当前形象"), "银河奥特曼");
}

TEST_F(FigureTest, TitleBarCloseAfterRoleCreationWritesNothingAndEndsProgram) {
  Harness h;
  const std::vector<std::string> files = {"/csh.tnw", "/js.tnw", "/jn.tnw", "/hb.tnw", "/dj.tnw"};
  std::vector<std::string> before;
  h.Then([&] { h.Press(StartWindow, "按钮EX1"); });
  h.Then([&] { h.Press(CreateRoleWindow, "按钮EX1"); });
  h.Then([&] {
    ASSERT_EQ(LoadedWindows(), std::vector<std::string>{FigureWindow});
    h.Press(FigureWindow, "单选框EX3");
    // The snapshots are taken after creation has written its files and a figure is checked, so any
    // write during the title-bar close would show as a difference.
    for (const std::string& file : files) before.push_back(h.FileBytes(file));
    h.CloseByTitleBar(FigureWindow);
  });
  EXPECT_EQ(h.Run(ProgramMain), 0);
  EXPECT_TRUE(LoadedWindows().empty());
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(h.FileBytes(files[i]), before[i]) << files[i];
  }
  // No figure key was ever written, so reading it gives an empty value.
  EXPECT_EQ(ReadIniValue(h.PathOf("/js.tnw"), "形象", "当前形象"), "");
}

}  // namespace
}  // namespace tw
