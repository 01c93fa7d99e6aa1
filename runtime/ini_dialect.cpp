// The INI dialect of the Windows profile functions: parsing a file's text into its sections and
// keys, and the text with one key set.
//
// The dialect as read here: a section starts at a line "[name]" (blanks inside the brackets do
// not count); a key line is "name=value" with blanks around either side ignored and one pair of
// enclosing quotes removed from the value; a line without "=" is a key without a value; lines
// starting with ";" are comments; lines before the first section belong to no section. Names
// match without regard to ASCII case, and the first of two equal sections or keys wins.
// Lines end in LF or CR LF; lines the store writes end in CR LF.
//
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/gbk.h"
#include "runtime/ini_internal.h"

namespace tw::ini {
namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Control characters and the space: what the profile functions skip around names and values.
// No such byte can be the second half of a GBK character, so trimming GBK text by bytes is safe.
bool IsBlank(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x01 && byte <= 0x20;
}

}  // namespace

std::string_view TrimLeft(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view Trim(std::string_view text) {
  text = TrimLeft(text);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

namespace {

char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Compares two GBK names without regard to ASCII case. The halves of a two-byte character are
// compared exactly, so a second byte that happens to be an ASCII letter is never folded.
bool NamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (IsGbkLeadByte(static_cast<unsigned char>(a[i])) && i + 1 < a.size()) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
    } else if (AsciiLower(a[i]) != AsciiLower(b[i])) {
      return false;
    }
  }
  return true;
}

// The first `c` in GBK text that is a character of its own, not the second byte of a pair.
std::size_t FindGbkChar(std::string_view text, char c) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == c) return i;
    if (IsGbkLeadByte(static_cast<unsigned char>(text[i]))) ++i;
  }
  return std::string_view::npos;
}

// Walks a file's bytes line by line.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : m_text(text) {
    if (m_text.substr(0, kUtf8Bom.size()) == kUtf8Bom) m_skip_bom = kUtf8Bom.size();
  }

  std::optional<Line> Next() {
    if (m_pos >= m_text.size()) return std::nullopt;
    const std::size_t begin = m_pos;
    const std::size_t newline = m_text.find('\n', m_pos);
    const std::size_t next = newline == std::string_view::npos ? m_text.size() : newline + 1;
    std::size_t end = newline == std::string_view::npos ? m_text.size() : newline;
    if (end > begin && m_text[end - 1] == '\r') --end;
    m_pos = next;

    Line line;
    line.begin = Offset(begin);
    line.end = Offset(end);
    line.next = Offset(next);
    std::string_view content = m_text.substr(begin, end - begin);
    if (begin == 0) content.remove_prefix(std::min(m_skip_bom, content.size()));
    Classify(TrimLeft(content), line);
    return line;
  }

 private:
  static std::uint32_t Offset(std::size_t at) { return static_cast<std::uint32_t>(at); }

  // Where a part of the text stands in it.
  Span SpanOf(std::string_view part) const {
    return {Offset(static_cast<std::size_t>(part.data() - m_text.data())), Offset(part.size())};
  }

  void Classify(std::string_view content, Line& line) const {
    if (content.empty()) {
      line.kind = LineKind::Blank;
    } else if (content.front() == ';') {
      line.kind = LineKind::Comment;
    } else if (content.front() == '[') {
      content.remove_prefix(1);
      line.kind = LineKind::Section;
      line.name = SpanOf(Trim(content.substr(0, FindGbkChar(content, ']'))));
    } else {
      line.kind = LineKind::Key;
      const std::size_t equals = content.find('=');
      line.name = SpanOf(Trim(content.substr(0, equals)));
      if (equals != std::string_view::npos) {
        line.value = SpanOf(Unquote(Trim(content.substr(equals + 1))));
      }
    }
  }

  static std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      return value.substr(1, value.size() - 2);
    }
    return value;
  }

  std::string_view m_text;
  std::size_t m_pos = 0;
  std::size_t m_skip_bom = 0;
};

}  // namespace

// The file's sections and keys. Blank lines and comments are never consulted again, so they are
// not kept.
std::vector<Line> ParseLines(std::string_view text) {
  std::vector<Line> lines;
  // Room for every line at once: a growing list would be copied over and over, and held twice
  // at its peak. What blank lines and comments leave unused is given back.
  lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  LineReader reader(text);
  while (auto line = reader.Next()) {
    if (line->kind == LineKind::Section || line->kind == LineKind::Key) lines.push_back(*line);
  }
  if (lines.size() < lines.capacity() / 2) lines.shrink_to_fit();
  return lines;
}

// Only the first section of a name counts: a later one of the same name is never consulted.
KeyPlace FindKey(std::string_view text, const std::vector<Line>& lines, std::string_view section,
                 std::string_view key) {
  KeyPlace place;
  for (const Line& line : lines) {
    if (line.kind == LineKind::Section) {
      if (place.section) break;
      if (NamesEqual(line.name.In(text), section)) place.section = &line;
    } else if (place.section && line.kind == LineKind::Key) {
      place.last_key = &line;
      if (!place.key && NamesEqual(line.name.In(text), key)) place.key = &line;
    }
  }
  return place;
}

// Why a section, key or value cannot be written, or empty. A line break would split its line;
// a key holding "=" or starting with "[" or ";" and a section name holding "]" would read back
// as another name (or none), so every write of it would add a line instead of replacing one.
std::string_view Refusal(std::string_view section, std::string_view key, std::string_view value) {
  constexpr std::string_view kBreaks("\r\n\0", 3);
  if (section.find_first_of(kBreaks) != std::string_view::npos ||
      key.find_first_of(kBreaks) != std::string_view::npos ||
      value.find_first_of(kBreaks) != std::string_view::npos) {
    return "a name or value holds a line break";
  }
  if (FindGbkChar(section, ']') != std::string_view::npos) return "a section name holds \"]\"";
  const std::string_view name = TrimLeft(key);
  if (FindGbkChar(name, '=') != std::string_view::npos) return "a key holds \"=\"";
  if (!name.empty() && (name.front() == '[' || name.front() == ';')) {
    return "a key starts with \"[\" or \";\"";
  }
  return {};
}

namespace {

// Gives the text's last line its line end, so that what is appended starts a line of its own.
void EndLastLine(std::string& text) {
  if (text.empty() || text.back() == '\n') return;
  if (text.back() == '\r') {
    text += '\n';
  } else {
    text.append(kCrLf);
  }
}

}  // namespace

// Builds the file's new bytes with one key set, every other byte kept as it was.
std::string WithKey(std::string_view old_text, const std::vector<Line>& lines,
                    std::string_view section, std::string_view key, std::string_view value) {
  std::string key_line(key);
  key_line += '=';
  key_line += value;

  const KeyPlace place = FindKey(old_text, lines, Trim(section), Trim(key));
  std::string text;
  text.reserve(old_text.size() + key_line.size() + section.size() + 8);
  if (place.key) {
    text.append(old_text.substr(0, place.key->begin));
    text.append(key_line);
    text.append(old_text.substr(place.key->end));
  } else if (place.section) {
    const Line& after = place.last_key ? *place.last_key : *place.section;
    text.append(old_text.substr(0, after.next));
    EndLastLine(text);  // the line may have been the file's last, without its line end
    text.append(key_line);
    text.append(kCrLf);
    text.append(old_text.substr(after.next));
  } else {
    text.append(old_text);
    EndLastLine(text);
    text += '[';
    text.append(section);
    text += ']';
    text.append(kCrLf);
    text.append(key_line);
    text.append(kCrLf);
  }
  return text;
}

}  // namespace tw::ini
