#include "kit/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <unordered_map>

#include "base/utf8.h"
#include "kit/skin.h"

namespace tw {
namespace {

// What "宋体" asks fontconfig for. Without the language it resolves to a Latin-only face.
constexpr const char* kSongPattern = "宋体:lang=zh-cn";
constexpr int kMinFontSize = 4;
constexpr int kMaxFontSize = 200;
// Rendered lines are kept so that redrawing a window does not rasterise every caption again;
// past this many, or this many bytes of coverage and glow, the cache starts over. A line is as
// wide as its text, and an edit box's text is a new one at every key.
constexpr size_t kMaskCacheLimit = 1024;
constexpr size_t kMaskCacheBytes = 16u << 20;

struct Mask {
  int w = 0, h = 0;
  std::vector<std::uint8_t> alpha;  // w * h coverage
  bool glow_ready = false;
  std::vector<std::uint8_t> glow;  // (w + 2r) * (h + 2r)
};

// One glyph as FreeType rendered it: 8-bit coverage, placed relative to the pen on the baseline.
struct Glyph {
  int left = 0, top = 0;  // bitmap offset: right of the pen, up from the baseline
  int width = 0, rows = 0;
  FT_Pos advance = 0;  // 26.6 pixels
  std::vector<std::uint8_t> coverage;
};

// One face at one pixel size with the line metrics every layout uses: whole pixels, rounded up
// from the scaled font units the way text has always been placed here.
struct SizedFace {
  FT_Face face = nullptr;
  int ascent = 0;     // baseline below the line's top
  int height = 0;     // ascender to descender
  int line_skip = 0;  // the font's own line spacing
  std::unordered_map<FT_UInt, Glyph> glyphs;
};

// Where DrawText puts each line of a text in its box, relative to the box's corner. Breaking a
// caption into lines measures it again and again, so the result is kept per text, size, box
// size, alignment and wrapping until the fonts are shut down.
struct PlacedLine {
  std::string text;
  int x = 0, y = 0;
};
struct TextLayout {
  std::vector<PlacedLine> lines;
};
// Past this many layouts, or this many bytes of their texts, the kept layouts start over: a
// window's captions fit many times over, and no text however long can grow the cache far.
constexpr size_t kLayoutCacheLimit = 1024;
constexpr size_t kLayoutCacheBytes = 1 << 20;

struct FontState {
  bool ready = false;
  bool fontconfig_started = false;
  bool lookup_failed = false;  // the last InitFonts found no usable face
  FT_Library library = nullptr;
  std::string file;
  int index = 0;
  std::map<int, SizedFace> faces;  // by pixel size; a size that failed to open has no face
  std::unordered_map<std::string, Mask> masks;
  size_t mask_bytes = 0;  // of the masks' coverage and glows
  std::unordered_map<std::string, TextLayout> layouts;
  size_t layout_bytes = 0;  // of the keys, which hold each text once more than its lines
};

// The font is found on one start-up thread while another builds the first window, and any
// thread may draw text: the state belongs to whoever holds its lock, and Fonts() is the only way
// to it. Every public function below holds it for its whole call, so none calls another.
struct HeldFonts {
  std::unique_lock<std::mutex> hold;
  FontState& state;
};

HeldFonts Fonts() {
  static std::mutex mutex;
  static FontState state;
  return {std::unique_lock(mutex), state};
}

bool StartFonts(FontState& state, std::string& error);

// Drawing starts the fonts itself when nobody did; a missing font is looked for only once, as
// every caption would otherwise ask fontconfig again.
bool EnsureFonts(FontState& state) {
  if (state.ready) return true;
  if (state.lookup_failed) return false;
  std::string error;
  return StartFonts(state, error);
}

int CeilPixels(FT_Pos value) {
  return static_cast<int>((value + 63) & -64) / 64;
}
int FloorPixels(FT_Pos value) {
  return static_cast<int>(value & -64) / 64;
}

// The font file is read a piece at a time rather than mapped. FreeType jumps about a CJK font's
// glyph table, and through a mapping every page it touches, with the kernel's fault-around
// 64 KiB at a time, would count as the program's own memory: megabytes for one window's text.
unsigned long ReadFontFile(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                           unsigned long count) {
  // A count of 0 only asks whether the offset can be reached.
  if (count == 0) return offset > stream->size ? 1 : 0;
  const int fd = static_cast<int>(stream->descriptor.value);
  unsigned long done = 0;
  while (done < count) {
    const ssize_t got = pread(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<unsigned long>(got);
  }
  return done;
}

// FreeType closes a stream it was handed, but leaves its memory to whoever made it.
void CloseFontFile(FT_Stream stream) {
  close(static_cast<int>(stream->descriptor.value));
  delete stream;
}

FT_Error OpenFace(FT_Library library, const std::string& file, int index, FT_Face* face) {
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FT_Err_Cannot_Open_Resource;
  struct stat info {};
  if (fstat(fd, &info) != 0 || info.st_size <= 0) {
    close(fd);
    return FT_Err_Cannot_Open_Resource;
  }
  auto* stream = new FT_StreamRec{};
  stream->size = static_cast<unsigned long>(info.st_size);
  stream->descriptor.value = fd;
  stream->read = ReadFontFile;
  stream->close = CloseFontFile;
  FT_Open_Args args{};
  args.flags = FT_OPEN_STREAM;
  args.stream = stream;
  // From here FreeType owns the stream, and closes it even when the face does not open.
  return FT_Open_Face(library, &args, index, face);
}

// Opens the face at a pixel size; false (and nothing kept) when FreeType cannot.
bool OpenSized(FT_Library library, const std::string& file, int index, int size, SizedFace& sized) {
  FT_Face face = nullptr;
  if (OpenFace(library, file, index, &face) != 0) return false;
  // Points at 72 dpi: the size in pixels.
  if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size) * 64, 0, 0) != 0) {
    FT_Done_Face(face);
    return false;
  }
  sized.face = face;
  if (FT_IS_SCALABLE(face)) {
    const FT_Fixed scale = face->size->metrics.y_scale;
    sized.ascent = CeilPixels(FT_MulFix(face->ascender, scale));
    sized.height = CeilPixels(FT_MulFix(face->ascender - face->descender, scale));
    sized.line_skip = CeilPixels(FT_MulFix(face->height, scale));
  } else {
    sized.ascent = CeilPixels(face->size->metrics.ascender);
    sized.height = CeilPixels(face->size->metrics.height);
    sized.line_skip = sized.height;
  }
  return true;
}

SizedFace* FaceAt(FontState& state, int size) {
  if (!EnsureFonts(state)) return nullptr;
  size = std::clamp(size, kMinFontSize, kMaxFontSize);
  auto found = state.faces.find(size);
  if (found != state.faces.end()) return found->second.face ? &found->second : nullptr;
  SizedFace& sized = state.faces[size];  // a failed size stays empty and is not retried
  return OpenSized(state.library, state.file, state.index, size, sized) ? &sized : nullptr;
}

// The glyph for a character, rendered once per size: light hinting (vertical only), 8-bit
// anti-aliased coverage; a face's own bitmap strike counts as full coverage where it is set.
const Glyph& GlyphOf(SizedFace& sized, std::uint32_t code_point) {
  const FT_UInt index = FT_Get_Char_Index(sized.face, code_point);
  auto found = sized.glyphs.find(index);
  if (found != sized.glyphs.end()) return found->second;
  Glyph& glyph = sized.glyphs[index];
  constexpr FT_Int32 kLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT;
  // The pen moves by the unhinted advance (16.16, rounded to 26.6): light hinting leaves the
  // horizontal alone, so Latin text keeps its fractional spacing.
  FT_Fixed advance = 0;
  if (FT_Get_Advance(sized.face, index, kLoadFlags, &advance) == 0) {
    glyph.advance = (advance + 512) >> 10;
  }
  FT_GlyphSlot slot = sized.face->glyph;
  if (FT_Load_Glyph(sized.face, index, kLoadFlags) != 0) return glyph;
  if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT) != 0) {
    return glyph;
  }
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
    return glyph;
  }
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  glyph.width = static_cast<int>(bitmap.width);
  glyph.rows = static_cast<int>(bitmap.rows);
  glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.rows);
  for (int y = 0; y < glyph.rows; ++y) {
    const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
    for (int x = 0; x < glyph.width; ++x) {
      std::uint8_t value = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY
                               ? row[x]
                               : ((row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0);
      glyph.coverage[static_cast<size_t>(y) * glyph.width + x] = value;
    }
  }
  return glyph;
}

// Asks fontconfig for the Song face; fills file and index or says why not.
bool ResolveSongFace(FontState& state, std::string& file, int& index, std::string& error) {
  if (!FcInit()) {
    error = "cannot start fontconfig";
    return false;
  }
  state.fontconfig_started = true;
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

// Where the glyphs of one line go: each pen position on a whole pixel, the box grown to hold
// every bitmap and at least the font's height, glyph places relative to the box's top left.
struct PlacedGlyph {
  const Glyph* glyph;
  int x, y;
};
struct LineLayout {
  int width = 0, height = 0;
  std::vector<PlacedGlyph> glyphs;
};

LineLayout LayOutLine(SizedFace& sized, std::string_view text) {
  LineLayout layout;
  FT_Pos pen = 0;
  int min_x = 0, max_x = 0, min_y = 0, max_y = sized.height;
  for (size_t pos = 0; pos < text.size();) {
    const Glyph& glyph = GlyphOf(sized, DecodeUtf8(text, pos));
    const int x = FloorPixels(pen) + glyph.left;
    const int y = sized.ascent - glyph.top;
    layout.glyphs.push_back({&glyph, x, y});
    min_x = std::min(min_x, x);
    max_x = std::max(max_x, x + glyph.width);
    min_y = std::min(min_y, y);
    max_y = std::max(max_y, y + glyph.rows);
    pen += glyph.advance;
  }
  // A line that ends in spaces is as wide as its pen went.
  max_x = std::max(max_x, FloorPixels(pen));
  for (PlacedGlyph& placed : layout.glyphs) {
    placed.x -= min_x;
    placed.y -= min_y;
  }
  layout.width = max_x - min_x;
  layout.height = max_y - min_y;
  return layout;
}

int MeasureLine(SizedFace* sized, std::string_view text) {
  if (!sized || text.empty()) return 0;
  return LayOutLine(*sized, text).width;
}

std::string_view TrimSpaces(std::string_view text, bool leading) {
  if (leading) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  } else {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  }
  return text;
}

void WrapParagraph(SizedFace* font, std::string_view para, int width,
                   std::vector<std::string>& out) {
  struct Char {
    size_t begin, end;
    std::uint32_t cp;
  };
  std::vector<Char> chars;
  for (size_t pos = 0; pos < para.size();) {
    size_t begin = pos;
    std::uint32_t cp = DecodeUtf8(para, pos);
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

const Mask* LineMask(FontState& state, int size, std::string_view text, bool underline) {
  SizedFace* sized = FaceAt(state, size);
  if (!sized || text.empty()) return nullptr;
  std::string key = std::to_string(size) + (underline ? "u" : "n") + '\x1f';
  key.append(text);
  auto found = state.masks.find(key);
  if (found != state.masks.end()) return &found->second;
  if (state.masks.size() >= kMaskCacheLimit || state.mask_bytes >= kMaskCacheBytes) {
    state.masks.clear();
    state.mask_bytes = 0;
  }

  const LineLayout layout = LayOutLine(*sized, text);
  if (layout.width <= 0 || layout.height <= 0) return nullptr;
  Mask mask;
  mask.w = layout.width;
  mask.h = layout.height;
  mask.alpha.assign(static_cast<size_t>(mask.w) * mask.h, 0);
  for (const PlacedGlyph& placed : layout.glyphs) {
    const Glyph& glyph = *placed.glyph;
    for (int y = 0; y < glyph.rows; ++y) {
      std::uint8_t* row = mask.alpha.data() + static_cast<size_t>(placed.y + y) * mask.w + placed.x;
      const std::uint8_t* source = glyph.coverage.data() + static_cast<size_t>(y) * glyph.width;
      // Where two glyphs touch the same pixel their coverages are or-ed, as text always was here.
      for (int x = 0; x < glyph.width; ++x) row[x] |= source[x];
    }
  }
  if (underline) {
    int uy = std::min(mask.h - 1, sized->ascent + 1);
    std::fill_n(mask.alpha.begin() + static_cast<size_t>(uy) * mask.w, mask.w, 255);
  }
  if (size >= kSkin.large_text_size) Embolden(mask);
  state.mask_bytes += mask.alpha.size();
  return &state.masks.emplace(std::move(key), std::move(mask)).first->second;
}

// The glow: each glyph pixel's coverage spread over a small disc with a soft edge, so that the
// text stands out on any background. Large text's glow counts half-covered stroke pixels as
// whole ones, so that thin strokes get a halo as solid as thick ones.
const std::vector<std::uint8_t>& GlowOf(FontState& state, const Mask& const_mask, int r,
                                        bool large) {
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
  state.mask_bytes += mask.glow.size();
  return mask.glow;
}

void BlendMask(Canvas& canvas, int x0, int y0, int w, int h, const std::uint8_t* alpha,
               std::uint32_t rgb, int strength) {
  const Rect area = canvas.VisiblePart({x0, y0, w, h});
  for (int y = area.y; y < area.y + area.h; ++y) {
    for (int x = area.x; x < area.x + area.w; ++x) {
      int a = alpha[static_cast<size_t>(y - y0) * w + (x - x0)] * strength / 255;
      if (a > 0) canvas.Blend(x, y, (static_cast<std::uint32_t>(a) << 24) | (rgb & 0xFFFFFF));
    }
  }
}

bool StartFonts(FontState& state, std::string& error) {
  if (state.ready) return true;
  if (!state.library) {
    if (FT_Init_FreeType(&state.library) != 0) {
      state.library = nullptr;
      error = "cannot start the font renderer (FreeType)";
      return false;
    }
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
  if (!ResolveSongFace(state, file, index, error)) return false;
  SizedFace probe;
  if (!OpenSized(state.library, file, index, kSkin.default_font_size, probe)) {
    error = "cannot open the font " + file;
    return false;
  }
  state.lookup_failed = false;
  state.file = file;
  state.index = index;
  state.faces[kSkin.default_font_size] = std::move(probe);
  state.ready = true;
  return true;
}

int LineHeightOf(const SizedFace* sized, int font_size) {
  if (!sized) return font_size;
  return std::max(sized->line_skip, sized->height);
}

std::vector<std::string> BreakLines(SizedFace* font, std::string_view utf8, int width,
                                    bool word_wrap) {
  std::vector<std::string> lines;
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

void DrawLine(FontState& state, Canvas& canvas, int x, int y, std::string_view utf8, int font_size,
              std::uint32_t colour, bool glow, bool underline, int opacity, std::uint32_t halo) {
  opacity = std::clamp(opacity, 0, 255);
  if (opacity == 0) return;
  const Mask* mask = LineMask(state, font_size, utf8, underline);
  if (!mask || mask->w == 0 || mask->h == 0) return;
  if (glow) {
    const int r = GlowRadiusFor(font_size);
    const auto& spread = GlowOf(state, *mask, r, font_size >= kSkin.large_text_size);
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

const TextLayout& LayoutIn(FontState& state, SizedFace& sized, int size, int box_w, int box_h,
                           int alignment, bool word_wrap, std::string_view utf8) {
  std::string key = std::to_string(size) + ',' + std::to_string(box_w) + ',' +
                    std::to_string(box_h) + ',' + std::to_string(alignment) +
                    (word_wrap ? "w" : "n") + '\x1f';
  key.append(utf8);
  auto found = state.layouts.find(key);
  if (found != state.layouts.end()) return found->second;
  if (state.layouts.size() >= kLayoutCacheLimit || state.layout_bytes >= kLayoutCacheBytes) {
    state.layouts.clear();
    state.layout_bytes = 0;
  }
  state.layout_bytes += 2 * key.size();

  const int column = alignment / 3, row = alignment % 3;
  std::vector<std::string> lines = BreakLines(&sized, utf8, box_w, word_wrap);
  const int line_height = LineHeightOf(&sized, size);
  const int total = static_cast<int>(lines.size() - 1) * line_height + sized.height;
  int y = row == 0 ? 0 : row == 1 ? (box_h - total) / 2 : box_h - total;
  TextLayout layout;
  for (std::string& line : lines) {
    if (!line.empty()) {
      const int w = MeasureLine(&sized, line);
      const int x = column == 0 ? 0 : column == 1 ? (box_w - w) / 2 : box_w - w;
      layout.lines.push_back({std::move(line), x, y});
    }
    y += line_height;
  }
  return state.layouts.emplace(std::move(key), std::move(layout)).first->second;
}

}  // namespace

bool InitFonts(std::string& error) {
  HeldFonts fonts = Fonts();
  return StartFonts(fonts.state, error);
}

void ShutdownFonts() {
  HeldFonts fonts = Fonts();
  FontState& state = fonts.state;
  for (auto& [size, sized] : state.faces) {
    if (sized.face) FT_Done_Face(sized.face);
  }
  state.faces.clear();
  state.masks.clear();
  state.mask_bytes = 0;
  state.layouts.clear();
  state.layout_bytes = 0;
  if (state.library) FT_Done_FreeType(state.library);
  state.library = nullptr;
  state.lookup_failed = false;
  if (state.fontconfig_started) FcFini();
  state.fontconfig_started = false;
  state.ready = false;
}

int FontPixelSize(const Looks& looks) {
  if (looks.default_font) return kSkin.default_font_size;
  return std::clamp(looks.font_size, kMinFontSize, kMaxFontSize);
}

int TextWidth(std::string_view utf8, int font_size) {
  HeldFonts fonts = Fonts();
  return MeasureLine(FaceAt(fonts.state, font_size), utf8);
}

int LineHeight(int font_size) {
  HeldFonts fonts = Fonts();
  return LineHeightOf(FaceAt(fonts.state, font_size), font_size);
}

std::vector<std::string> LayoutLines(std::string_view utf8, int font_size, int width,
                                     bool word_wrap) {
  HeldFonts fonts = Fonts();
  return BreakLines(FaceAt(fonts.state, font_size), utf8, width, word_wrap);
}

void DrawTextLine(Canvas& canvas, int x, int y, std::string_view utf8, int font_size,
                  std::uint32_t colour, bool glow, bool underline, int opacity,
                  std::uint32_t halo) {
  HeldFonts fonts = Fonts();
  DrawLine(fonts.state, canvas, x, y, utf8, font_size, colour, glow, underline, opacity, halo);
}

void DrawText(Canvas& canvas, Rect box, std::string_view utf8, const Looks& looks, int opacity,
              std::uint32_t halo) {
  if (utf8.empty() || box.w <= 0 || box.h <= 0) return;
  HeldFonts fonts = Fonts();
  const int size = FontPixelSize(looks);
  SizedFace* sized = FaceAt(fonts.state, size);
  if (!sized) return;
  const int code = static_cast<int>(looks.alignment);
  const int alignment = code >= 0 && code <= 8 ? code : 0;
  const TextLayout& layout =
      LayoutIn(fonts.state, *sized, size, box.w, box.h, alignment, looks.word_wrap, utf8);

  Rect saved = canvas.clip;
  canvas.clip = Intersect(saved, box);
  for (const PlacedLine& line : layout.lines) {
    DrawLine(fonts.state, canvas, box.x + line.x, box.y + line.y, line.text, size, looks.colour,
             looks.glow, looks.underline, opacity, halo);
  }
  canvas.clip = saved;
}

}  // namespace tw
