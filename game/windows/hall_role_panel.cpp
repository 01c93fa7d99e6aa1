// The hall's role panel (name, class, level, rank, avatar, attributes, both bars, currencies) and
// its experience panel with the level-up.
#include <string>
#include <string_view>

#include "game/globals.h"
#include "game/store/save_store.h"
#include "game/windows/window.h"
#include "game/windows/windows.h"
#include "runtime/runtime.h"

namespace tw {

namespace {

// The public QQ avatar service, and the site we name as the one asking for the picture.
constexpr std::string_view kAvatarHost = "q1.qlogo.cn";
constexpr std::string_view kReferringHost = "tarnwyld.game";

std::string ReadRole(std::string_view section, std::string_view key) {
  return ReadIniValue(RoleFile(), section, key);
}

std::string ReadPurse(std::string_view key) {
  return ReadIniValue(PurseFile(), "货币", key);
}

constexpr Window kHall{HallWindow};

// True while a level-up is under way. Its own refreshes check the experience again; with the
// experience just set to 0 those checks never fire, unless the save file could not be written.
// Then they would start level-up after level-up without end, so a level-up never starts another.
bool g_level_up_running = false;

// The QQ number goes into the avatar URL as the player typed it. The HTTP client already
// percent-encodes what cannot stand in a request line (controls, space, DEL, the stored bytes of
// a non-ASCII character); here only what would change the URL's meaning is encoded: "#" would
// cut the rest of the query off as a fragment, and a "%" followed by two hex digits would reach
// the service as a different character than the one typed. "&" and "=" stay as typed.
std::string EncodeQqForAvatarUrl(std::string_view qq) {
  std::string out;
  out.reserve(qq.size());
  for (char ch : qq) {
    if (ch == '#') {
      out += "%23";
    } else if (ch == '%') {
      out += "%25";
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

}  // namespace

void RefreshRolePanel() {
  // 1-3. Name, class and level.
  kHall.SetCaption("昵称", ReadRole("个人信息", "角色名"));
  kHall.SetCaption("职业", ReadRole("个人信息", "职业"));
  kHall.SetCaption("等级", ReadRole("个人信息", "等级"));
  // 4. The QQ number, kept for the avatar.
  PlayerQqNumber = ReadRole("个人信息", "QQ");
  // 5. The avatar: asked for anew every time; a failed request clears the box.
  std::string url = "http://";
  url += kAvatarHost;
  url += "/headimg_dl?bs=qq&dst_uin=";
  url += EncodeQqForAvatarUrl(*PlayerQqNumber);
  url += "&src_uin=";
  url += kReferringHost;
  url += "&fid=blog&spec=100";
  kHall.SetPicture("头像", FetchUrlBytes(url));
  // 6. Rank title.
  kHall.SetCaption("军衔", ReadRole("军衔", "阶级"));
  // 7-12. Attributes, shown exactly as stored.
  kHall.SetCaption("攻击", ReadRole("属性", "攻击"));
  kHall.SetCaption("防御", ReadRole("属性", "防御"));
  kHall.SetCaption("总血量", ReadRole("属性", "总血量"));
  kHall.SetCaption("当前血量", ReadRole("属性", "当前血量"));
  kHall.SetCaption("总魔法", ReadRole("属性", "总魔法"));
  kHall.SetCaption("当前魔法", ReadRole("属性", "当前魔法"));
  // 13. The hit-point bar, from the labels just written.
  kHall.SetBar("血量", kHall.Number("总血量"), kHall.Number("当前血量"));
  // 14. The magic bar.
  kHall.SetBar("魔法", kHall.Number("总魔法"), kHall.Number("当前魔法"));
  // 15-16. Silver coins and gold diamonds.
  kHall.SetCaption("银币", ReadPurse("银币"));
  kHall.SetCaption("金钻", ReadPurse("金钻"));
  // 17. The experience panel, which may turn into a level-up.
  RefreshExperience();
}

void RefreshExperience() {
  // 1. The experience as stored.
  kHall.SetCaption("当前经验", ReadRole("属性", "当前经验"));
  // 2. What the shown level needs, looked up under the level's text.
  kHall.SetCaption("升级经验", ReadIniValue(LevelTable(), "升级所需经验", kHall.Caption("等级")));
  // A level without a usable entry (none in the table, or 0 or less) shows an empty bar and
  // never levels up by itself.
  const int needed = kHall.Number("升级经验");
  const bool has_entry = needed >= 1;
  // 3-4. The bar. Its minimum stays the template's 0.
  kHall.Set("经验", Property::Maximum, has_entry ? needed : 0);
  kHall.Set("经验", Property::Position, kHall.Number("当前经验"));
  // 5. Enough experience: up one level.
  if (has_entry && !g_level_up_running && kHall.Number("当前经验") >= kHall.Number("升级经验")) {
    LevelUp();
  }
}

void LevelUp() {
  g_level_up_running = true;
  // 1. The experience starts again from nothing; what went beyond the need is lost.
  StoreValue(RoleFile(), "属性", "当前经验", "0");
  // 2. Each attribute grows by 5 % of its whole-number part; the stored text keeps the fraction.
  for (std::string_view key : {"总血量", "总魔法", "攻击", "防御"}) {
    const double v = kHall.Number(key);
    StoreValue(RoleFile(), "属性", key, ToText(v + v * 0.05));
  }
  // 3. One level up.
  StoreValue(RoleFile(), "个人信息", "等级", ToText(kHall.Number("等级") + 1.0));
  // 4. The experience panel, still against the old level.
  RefreshExperience();
  // 5. The whole role panel with the new level.
  RefreshRolePanel();
  g_level_up_running = false;
  // 6. Congratulations.
  ShowMessage("恭喜你升至" + kHall.Caption("等级") + "级冒险之路永无止境，继续努力吧");
}

}  // namespace tw
