// GBK conversion: every text the game stores or shows survives the trip to disk and back, and
// bad input in either direction degrades to "?" or U+FFFD without losing the rest.
#include "runtime/gbk.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tw {
namespace {

// The game's own texts: save-file sections and keys, names, captions and messages.
constexpr std::string_view kGameTexts[] = {
    "初始化",
    "完成",
    "个人信息",
    "职业",
    "QQ",
    "角色名",
    "等级",
    "军衔",
    "阶级",
    "地图",
    "位置",
    "属性",
    "总血量",
    "当前血量",
    "总魔法",
    "当前魔法",
    "攻击",
    "防御",
    "当前经验",
    "进度",
    "主线",
    "形象",
    "当前形象",
    "货币",
    "金钻",
    "银币",
    "当前技能",
    "技能1",
    "技能2",
    "技能3",
    "技能4",
    "升级所需经验",
    "击杀成就",
    "怪物",
    "图片",
    "奖励",
    "经验",
    "NPC",
    "怪物1",
    "怪物2",
    "BOSS",
    "新手村",
    "一星少尉",
    "重斩",
    "格挡",
    "雷霆一击",
    "死亡秒杀",
    "超级赛亚人",
    "银河奥特曼",
    "铠甲-帝皇侠",
    "帝皇侠",
    "铠甲",
    "战士",
    "法师",
    "宋体",
    "系统赠送5钻石，请选择您想要的形象",
    "恭喜你升至",
    "级冒险之路永无止境，继续努力吧",
    "恭喜你你战胜了",
    "获得了",
    "点经验",
    "逃跑成功",
    "逃跑失败，本次战斗无法再次逃跑",
    "npc任务系统正在制作",
    "boss系统正在制作",
    "提示：",
    "每次更换形象需要消耗5金钻",
    "第三方扩展库正在完善，努力制作第三方的开发系统",
    "-----------战斗属性-----------",
    "BOSS列表：",
    "怪物列表：",
    "地图名称：",
    "当前金钻：",
    "军衔：",
    "等级：",
    "经验：",
    "职业：",
    "血量：",
    "魔法：",
    "攻击：",
    "防御：",
    "金钻：",
    "银币：",
    "昵称：",
    "普通攻击",
    "逃跑",
    "开始游戏",
    "进入游戏",
    "创建角色-Tarnwyld",
    "新形象秀-Tarnwyld",
    "确定角色形象",
    "读取中",
    "角色昵称",
    "QQ号",
    "按钮EX1",
    "编辑框EX1",
    "怪物名",
    "怪物当前血",
    "怪物总血",
    "怪物血条",
    "角色血",
    "角色魔",
    "对战信息",
};

TEST(Gbk, EveryGameTextSurvivesTheRoundTrip) {
  for (std::string_view text : kGameTexts) {
    SCOPED_TRACE(text);
    const std::string gbk = Utf8ToGbk(text);
    EXPECT_EQ(gbk.find('?'), std::string::npos) << "a character has no GBK form";
    EXPECT_LT(gbk.size(), text.size() + 1) << "GBK never takes more bytes than UTF-8 here";
    EXPECT_EQ(GbkToUtf8(gbk), text);
  }
}

TEST(Gbk, BytesMatchCodePage936) {
  const struct {
    std::string_view utf8;
    std::string_view gbk;
  } cases[] = {
      {"战士", "\xD5\xBD\xCA\xBF"},
      {"法师", "\xB7\xA8\xCA\xA6"},
      {"新手村", "\xD0\xC2\xCA\xD6\xB4\xE5"},
      {"提示：", "\xCC\xE1\xCA\xBE\xA3\xBA"},
      {"铠甲-帝皇侠", "\xEE\xF8\xBC\xD7-\xB5\xDB\xBB\xCA\xCF\xC0"},
      {"１２", "\xA3\xB1\xA3\xB2"},
      {"€", "\x80"},  // code page 936's one single-byte addition
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk);
    EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8);
  }
}

TEST(Gbk, CharactersWithoutAGbkFormBecomeQuestionMarks) {
  const struct {
    std::string_view utf8;
    std::string_view gbk;
  } cases[] = {
      {"a😀b", "a?b"},                  // outside the basic plane
      {"กข", "??"},                    // Thai
      {"战😀士", "\xD5\xBD?\xCA\xBF"},  // the text on both sides survives
      {"x\xFFy", "x?y"},               // not UTF-8 at all
      {"x\xE6\x88", "x?"},             // a sequence cut off at the end
      {"\xC0\x80z", "??z"},            // an overlong form
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk);
  }
}

TEST(Gbk, BytesThatAreNotGbkBecomeReplacementCharacters) {
  const struct {
    std::string_view gbk;
    std::string_view utf8;
  } cases[] = {
      {"a\xFF"
       "b",
       "a\uFFFDb"},
      {"\xD5\xBD\xFF\xCA\xBF", "战\uFFFD士"},
      {"\xD5", "\uFFFD"},        // a lead byte at the end
      {"\xD5=1", "\uFFFD=1"},    // a lead byte before ASCII keeps the ASCII
      {"\xA2\xE3z", "\uFFFDz"},  // a well-formed pair that maps to nothing
      {std::string_view("a\0b", 3), std::string_view("a\0b", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.gbk)));
    EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8);
  }
}

TEST(Gbk, LongTextsConvertWhole) {
  std::string utf8;
  for (int i = 0; i < 5000; ++i) utf8 += "战士a";
  const std::string gbk = Utf8ToGbk(utf8);
  EXPECT_EQ(gbk.size(), 5000u * 5);
  EXPECT_EQ(GbkToUtf8(gbk), utf8);
}

}  // namespace
}  // namespace tw
