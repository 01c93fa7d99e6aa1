#include "kit/font.h"

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <unordered_map>

#include "kit/skin.h"

namespace tw {
namespace {

// What "宋体" asks fontconfig for. Without the language it resolves to a Latin-only face.
constexpr const char* kSongPattern = "宋体:lang=zh-cn";
constexpr int kMinFontSize = 4;
constexpr int kMaxFontSize = 200;
// Rendered lines are kept so that redrawing a window does not rasterise every caption again;
// past this many the cache starts over.
constexpr size_t kMaskCacheLimit = 1024;

struct Mask {
  int w = 0, h = 0;
  std::vector<std::uint8_t> alpha;  // w * h coverage
  bool glow_ready = false;
  std::vector<std::uint8_t> glow;  // (w + 2r) * (h + 2r)
};

struct FontState {
  bool ready = false;
  bool ttf_started = false;
  bool fontconfig_started = false;
  bool lookup_failed = false;  // the last InitFonts found no usable face
  std::string file;
  int index = 0;
  std::map<int, TTF_Font*> fonts;  // by pixel size
  std::unordered_map<std::string, Mask> masks;
};

FontState& State() {
  static FontState state;
  return state;
}

// Drawing starts the fonts itself when nobody did; a missing font is looked for only once, as
// every caption would otherwise ask fontconfig again.
bool EnsureFonts() {
  FontState& state = State();
  if (state.ready) return true;
  if (state.lookup_failed) return false;
  std::string error;
  return InitFonts(error);
}

TTF_Font* FontAt(int size) {
  if (!EnsureFonts()) return nullptr;
  size = std::clamp(size, kMinFontSize, kMaxFontSize);
  FontState& state = State();
  auto found = state.fonts.find(size);
  if (found != state.fonts.end()) return found->second;
  TTF_Font* font = TTF_OpenFontIndex(state.file.c_str(), size, state.index);
  if (font) TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  state.fonts[size] = font;  // a failed size stays null and is not retried
  return font;
}

// Asks fontconfig for the Song face; fills file and index or says why not.
bool ResolveSongFace(std::string& file, int& index, std::string& error) {
  if (!FcInit()) {
    error = "cannot start fontconfig";
    return false;
  }
  State().fontconfig_started = true;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(kSongPattern));
  if (!pattern) {
    error = "fontconfig cannot parse the font pattern";
    return false;
  }
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) {
    error = "no font found for \"宋体\" (install a Song-style CJK font such as fonts-arphic-uming)";
    return false;
  }
  FcChar8* path = nullptr;
  int face_index = 0;
  FcCharSet* chars = nullptr;
  bool ok = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
  if (FcPatternGetInteger(match, FC_INDEX, 0, &face_index) != FcResultMatch) face_index = 0;
  // A face without Chinese characters would draw every caption as empty boxes.
  bool has_cjk = FcPatternGetCharSet(match, FC_CHARSET, 0, &chars) == FcResultMatch && chars &&
                 FcCharSetHasChar(chars, 0x5B8B) && FcCharSetHasChar(chars, 0x4F53);
  if (ok) file = reinterpret_cast<const char*>(path);
  FcPatternDestroy(match);
  if (!ok) {
    error =
        "no font file found for \"宋体\" (install a Song-style CJK font such as "
        "fonts-arphic-uming)";
    return false;
  }
  if (!has_cjk) {
    error = "the font found for \"宋体\" (" + file +
            ") has no Chinese characters; install a Song-style CJK font such as fonts-arphic-uming";
    return false;
  }
  index = face_index;
  return true;
}

// Decodes one UTF-8 character starting at text[pos]; malformed bytes count as one character
// each so that no input can stall the layout.
std::uint32_t NextCodePoint(std::string_view text, size_t& pos) {
  auto byte = [&](size_t i) { return static_cast<std::uint8_t>(text[i]); };
  std::uint8_t lead = byte(pos);
  int extra = lead < 0x80           ? 0
              : (lead >> 5) == 0x6  ? 1
              : (lead >> 4) == 0xE  ? 2
              : (lead >> 3) == 0x1E ? 3
                                    : -1;
  if (extra < 0 || pos + extra >= text.size()) {
    ++pos;
    return 0xFFFD;
  }
  std::uint32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    std::uint8_t b = byte(pos + i);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  pos += extra + 1;
  return cp;
}

bool IsCjk(std::uint32_t cp) {
  return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) ||
         (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) ||
         (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x2FFFF);
}

// Closing punctuation that should not start a line.
bool NoBreakBefore(std::uint32_t cp) {
  switch (cp) {
    case 0xFF0C:
    case 0x3002:
    case 0xFF01:
    case 0xFF1F:
    case 0x3001:
    case 0xFF1B:
    case 0xFF1A:
    case 0xFF09:
    case 0x300D:
    case 0x300F:
    case 0x300B:
    case 0x3011:
    case 0x201D:
    case 0x2019:
    case ',':
    case '.':
    case '!':
    case '?':
    case ';':
    case ':':
    case ')':
      return true;
    default:
      return false;
  }
}

int MeasureLine(TTF_Font* font, std::string_view text) {
  if (!font || text.empty()) return 0;
  std::string line(text);
  int w = 0, h = 0;
  if (TTF_SizeUTF8(font, line.c_str(), &w, &h) != 0) return 0;
  return w;
}

std::string_view TrimSpaces(std::string_view text, bool leading) {
  if (leading) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  } else {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  }
  return text;
}

void WrapParagraph(TTF_Font* font, std::string_view para, int width,
                   std::vector<std::string>& out) {
  struct Char {
    size_t begin, end;
    std::uint32_t cp;
  };
  std::vector<Char> chars;
  for (size_t pos = 0; pos < para.size();) {
    size_t begin = pos;
    std::uint32_t cp = NextCodePoint(para, pos);
    chars.push_back({begin, pos, cp});
  }
  // May the line end before chars[i]?
  auto can_break_before = [&](size_t i) {
    if (i == 0 || i >= chars.size()) return false;
    if (NoBreakBefore(chars[i].cp)) return false;
    return chars[i - 1].cp == ' ' || chars[i].cp == ' ' || IsCjk(chars[i - 1].cp) ||
           IsCjk(chars[i].cp);
  };
  size_t start = 0;
  while (start < chars.size()) {
    size_t last_break = 0;  // 0: none yet on this line
    size_t end = start;     // exclusive end of what fits
    while (end < chars.size()) {
      if (end > start && can_break_before(end)) last_break = end;
      std::string_view candidate =
          para.substr(chars[start].begin, chars[end].end - chars[start].begin);
      // Trailing spaces never push a line over.
      if (chars[end].cp != ' ' && MeasureLine(font, TrimSpaces(candidate, false)) > width &&
          end > start) {
        break;
      }
      ++end;
    }
    size_t cut = end;
    if (end < chars.size() && last_break > start) cut = last_break;
    std::string_view line =
        para.substr(chars[start].begin, chars[cut - 1].end - chars[start].begin);
    out.emplace_back(TrimSpaces(line, false));
    start = cut;
    while (start < chars.size() && chars[start].cp == ' ') ++start;
  }
}

// Large text is drawn a pixel heavier: the Song face's hairlines would otherwise read as thin
// grey strokes over a picture.
void Embolden(Mask& mask) {
  for (int y = 0; y < mask.h; ++y) {
    std::uint8_t* row = mask.alpha.data() + static_cast<size_t>(y) * mask.w;
    for (int x = mask.w - 1; x > 0; --x) row[x] = std::max(row[x], row[x - 1]);
  }
}

const Mask* LineMask(int size, std::string_view text, bool underline) {
  TTF_Font* font = FontAt(size);
  if (!font || text.empty()) return nullptr;
  FontState& state = State();
  std::string key = std::to_string(size) + (underline ? "u" : "n") + '\x1f';
  key.append(text);
  auto found = state.masks.find(key);
  if (found != state.masks.end()) return &found->second;
  if (state.masks.size() >= kMaskCacheLimit) state.masks.clear();

  std::string line(text);
  SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, line.c_str(), SDL_Color{255, 255, 255, 255});
  if (!rendered) return nullptr;
  SDL_Surface* surface = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(rendered);
  if (!surface) return nullptr;
  Mask mask;
  mask.w = surface->w;
  mask.h = surface->h;
  mask.alpha.resize(static_cast<size_t>(mask.w) * mask.h);
  SDL_LockSurface(surface);
  for (int y = 0; y < mask.h; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(surface->pixels) +
                                               static_cast<size_t>(y) * surface->pitch);
    for (int x = 0; x < mask.w; ++x) mask.alpha[static_cast<size_t>(y) * mask.w + x] = row[x] >> 24;
  }
  SDL_UnlockSurface(surface);
  SDL_FreeSurface(surface);
  if (underline && mask.h > 0) {
    int uy = std::min(mask.h - 1, TTF_FontAscent(font) + 1);
    std::fill_n(mask.alpha.begin() + static_cast<size_t>(uy) * mask.w, mask.w, 255);
  }
  if (size >= kSkin.large_text_size) Embolden(mask);
  return &state.masks.emplace(std::move(key), std::move(mask)).first->second;
}

// The glow: each glyph pixel's coverage spread over a small disc with a soft edge, so that the
// text stands out on any background. Large text's glow counts half-covered stroke pixels as
// whole ones, so that thin strokes get a halo as solid as thick ones.
const std::vector<std::uint8_t>& GlowOf(const Mask& const_mask, int r, bool large) {
  Mask& mask = const_cast<Mask&>(const_mask);
  if (mask.glow_ready) return mask.glow;
  const int gw = mask.w + 2 * r, gh = mask.h + 2 * r;
  struct Tap {
    int dx, dy;
    int weight;  // of 256
  };
  std::vector<Tap> taps;
  for (int dy = -r; dy <= r; ++dy) {
    for (int dx = -r; dx <= r; ++dx) {
      double d = std::sqrt(static_cast<double>(dx * dx + dy * dy));
      double w = std::clamp((r + 0.5 - d) / 1.5, 0.0, 1.0);
      if (w > 0) taps.push_back({dx, dy, static_cast<int>(w * 256)});
    }
  }
  mask.glow.assign(static_cast<size_t>(gw) * gh, 0);
  for (int y = 0; y < mask.h; ++y) {
    for (int x = 0; x < mask.w; ++x) {
      int a = mask.alpha[static_cast<size_t>(y) * mask.w + x];
      if (a == 0) continue;
      if (large) a = std::min(255, a * 2);
      for (const Tap& tap : taps) {
        std::uint8_t& g = mask.glow[static_cast<size_t>(y + r + tap.dy) * gw + (x + r + tap.dx)];
        int v = a * tap.weight >> 8;
        if (v > g) g = static_cast<std::uint8_t>(v);
      }
    }
  }
  mask.glow_ready = true;
  return mask.glow;
}

void BlendMask(Canvas& canvas, int x0, int y0, int w, int h, const std::uint8_t* alpha,
               std::uint32_t rgb, int strength) {
  Rect clip = canvas.clip;
  int x_begin = std::max({x0, clip.x, 0});
  int y_begin = std::max({y0, clip.y, 0});
  int x_end = std::min({x0 + w, clip.x + clip.w, canvas.width});
  int y_end = std::min({y0 + h, clip.y + clip.h, canvas.height});
  for (int y = y_begin; y < y_end; ++y) {
    for (int x = x_begin; x < x_end; ++x) {
      int a = alpha[static_cast<size_t>(y - y0) * w + (x - x0)] * strength / 255;
      if (a > 0) canvas.Blend(x, y, (static_cast<std::uint32_t>(a) << 24) | (rgb & 0xFFFFFF));
    }
  }
}

}  // namespace

bool InitFonts(std::string& error) {
  FontState& state = State();
  if (state.ready) return true;
  if (!state.ttf_started) {
    if (TTF_Init() != 0) {
      error = std::string("cannot start the font renderer: ") + TTF_GetError();
      return false;
    }
    state.ttf_started = true;
    // Opened faces live as long as the process; they are closed on the way out so that leak
    // checkers see a clean exit.
    static bool cleanup_registered = false;
    if (!cleanup_registered) {
      cleanup_registered = true;
      std::atexit(ShutdownFonts);
    }
  }
  std::string file;
  int index = 0;
  state.lookup_failed = true;
  if (!ResolveSongFace(file, index, error)) return false;
  TTF_Font* probe = TTF_OpenFontIndex(file.c_str(), kSkin.default_font_size, index);
  if (!probe) {
    error = "cannot open the font " + file + ": " + TTF_GetError();
    return false;
  }
  state.lookup_failed = false;
  state.file = file;
  state.index = index;
  state.fonts[kSkin.default_font_size] = probe;
  TTF_SetFontHinting(probe, TTF_HINTING_LIGHT);
  state.ready = true;
  return true;
}

void ShutdownFonts() {
  FontState& state = State();
  for (auto& [size, font] : state.fonts) {
    if (font) TTF_CloseFont(font);
  }
  state.fonts.clear();
  state.masks.clear();
  if (state.ttf_started) TTF_Quit();
  state.ttf_started = false;
  state.lookup_failed = false;
  if (state.fontconfig_started) FcFini();
  state.fontconfig_started = false;
  state.ready = false;
}

const std::string& FontFile() {
  return State().file;
}
int FontFaceIndex() {
  return State().index;
}

int FontPixelSize(const Looks& looks) {
  if (looks.default_font) return kSkin.default_font_size;
  return std::clamp(looks.font_size, kMinFontSize, kMaxFontSize);
}

int TextWidth(std::string_view utf8, int font_size) {
  return MeasureLine(FontAt(font_size), utf8);
}

int LineHeight(int font_size) {
  TTF_Font* font = FontAt(font_size);
  if (!font) return font_size;
  return std::max(TTF_FontLineSkip(font), TTF_FontHeight(font));
}

std::vector<std::string> LayoutLines(std::string_view utf8, int font_size, int width,
                                     bool word_wrap) {
  std::vector<std::string> lines;
  TTF_Font* font = FontAt(font_size);
  size_t pos = 0;
  while (pos <= utf8.size()) {
    size_t nl = utf8.find('\n', pos);
    std::string_view para =
        utf8.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
    if (!word_wrap || width <= 0 || para.empty() || !font) {
      lines.emplace_back(para);
    } else {
      WrapParagraph(font, para, width, lines);
    }
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  return lines;
}

void DrawTextLine(Canvas& canvas, int x, int y, std::string_view utf8, int font_size,
                  std::uint32_t colour, bool glow, bool underline, int opacity,
                  std::uint32_t halo) {
  opacity = std::clamp(opacity, 0, 255);
  if (opacity == 0) return;
  const Mask* mask = LineMask(font_size, utf8, underline);
  if (!mask || mask->w == 0 || mask->h == 0) return;
  if (glow) {
    const int r = GlowRadiusFor(font_size);
    const auto& spread = GlowOf(*mask, r, font_size >= kSkin.large_text_size);
    // Light text gets a dark halo: a white one would leave nothing to read.
    const int luminance =
        (299 * static_cast<int>((colour >> 16) & 0xFF) +
         587 * static_cast<int>((colour >> 8) & 0xFF) + 114 * static_cast<int>(colour & 0xFF)) /
        1000;
    const std::uint32_t halo_colour = halo != 0         ? halo
                                      : luminance > 190 ? kSkin.glow_colour_light_text
                                      : font_size >= kSkin.large_text_size ? kSkin.glow_colour_large
                                                                           : kSkin.glow_colour;
    int strength = static_cast<int>(halo_colour >> 24) * opacity / 255;
    BlendMask(canvas, x - r, y - r, mask->w + 2 * r, mask->h + 2 * r, spread.data(), halo_colour,
              strength);
  }
  BlendMask(canvas, x, y, mask->w, mask->h, mask->alpha.data(), colour, opacity);
}

void DrawText(Canvas& canvas, Rect box, std::string_view utf8, const Looks& looks, int opacity,
              std::uint32_t halo) {
  if (utf8.empty() || box.w <= 0 || box.h <= 0) return;
  const int size = FontPixelSize(looks);
  if (!FontAt(size)) return;
  const int code = static_cast<int>(looks.alignment);
  const int alignment = code >= 0 && code <= 8 ? code : 0;
  const int column = alignment / 3, row = alignment % 3;

  std::vector<std::string> lines = LayoutLines(utf8, size, box.w, looks.word_wrap);
  const int line_height = LineHeight(size);
  const int font_height = TTF_FontHeight(FontAt(size));
  const int total = static_cast<int>(lines.size() - 1) * line_height + font_height;
  int y = row == 0 ? box.y : row == 1 ? box.y + (box.h - total) / 2 : box.y + box.h - total;

  Rect saved = canvas.clip;
  canvas.clip = Intersect(saved, box);
  for (const std::string& line : lines) {
    if (!line.empty()) {
      int w = TextWidth(line, size);
      int x = column == 0 ? box.x : column == 1 ? box.x + (box.w - w) / 2 : box.x + box.w - w;
      DrawTextLine(canvas, x, y, line, size, looks.colour, looks.glow, looks.underline, opacity,
                   halo);
    }
    y += line_height;
  }
  canvas.clip = saved;
}

}  // namespace tw
