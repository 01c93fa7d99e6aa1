// The INI store. Most rules are covered by the cases in tests/fixtures/ini: each case is a
// starting file (NAME.ini, absent for "no file"), a list of steps (NAME.steps) and the exact
// bytes expected on disk afterwards (NAME.after; absent means the file is as it was, or still
// missing). A step line is "read<TAB>section<TAB>key<TAB>expected" or
// "write<TAB>section<TAB>key<TAB>value"; "\t", "\\" and "\xHH" are escapes; "#" starts a note.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/gbk.h"
#include "runtime/services.h"
#include "runtime/services_api.h"
#include "tests/common/temp_dir.h"
#include "tests/common/without_file_override.h"

namespace tw {
namespace {

using test::FileExists;
using test::ReadFileText;
using test::TempDir;
using test::WriteFileText;

const std::string kCaseFolder = std::string(TW_FIXTURES_DIR) + "/ini";

std::string Unescape(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\' || i + 1 >= field.size()) {
      out += field[i];
    } else if (field[i + 1] == 't') {
      out += '\t';
      ++i;
    } else if (field[i + 1] == 'x' && i + 3 < field.size()) {
      out += static_cast<char>(std::stoi(std::string(field.substr(i + 2, 2)), nullptr, 16));
      i += 3;
    } else {
      out += field[++i];
    }
  }
  return out;
}

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(Unescape(std::string_view(line).substr(start, tab - start)));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(kCaseFolder)) {
    if (entry.path().extension() == ".steps") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class IniCase : public testing::TestWithParam<std::string> {};

TEST_P(IniCase, StepsGiveTheExpectedValuesAndBytes) {
  const std::string base = kCaseFolder + "/" + GetParam();
  TempDir dir;
  const std::string path = dir.File("case.tnw");
  const auto before = ReadFileText(base + ".ini");
  if (before) WriteFileText(path, *before);

  const auto steps = ReadFileText(base + ".steps");
  ASSERT_TRUE(steps) << "cannot read " << base << ".steps";
  std::istringstream lines(*steps);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    SCOPED_TRACE(GetParam() + ".steps:" + std::to_string(number) + ": " + line);
    const std::vector<std::string> fields = SplitTabs(line);
    ASSERT_EQ(fields.size(), 4u) << "a step has four fields";
    if (fields[0] == "read") {
      EXPECT_EQ(ReadIniValue(path, fields[1], fields[2]), fields[3]);
    } else if (fields[0] == "write") {
      EXPECT_TRUE(WriteIniValue(path, fields[1], fields[2], fields[3]));
    } else {
      FAIL() << "unknown step";
    }
  }

  const auto after = ReadFileText(base + ".after");
  const auto now = ReadFileText(path);
  if (after) {
    ASSERT_TRUE(now) << "the file was not written";
    EXPECT_EQ(testing::PrintToString(*now), testing::PrintToString(*after));
  } else if (before) {
    EXPECT_EQ(now, before) << "reads changed the file";
  } else {
    EXPECT_FALSE(now) << "reads created the file";
  }
  // Nothing but the file itself is left behind (no temporary files).
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                          std::filesystem::directory_iterator()),
            now ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, IniCase, testing::ValuesIn(CaseNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

// ---- Reads -------------------------------------------------------------------------------------

TEST(ReadIniValue, CutsLongValuesAt10239Bytes) {
  TempDir dir;
  const std::string path = dir.File("long.tnw");
  const struct {
    std::string stored;     // UTF-8, as written
    std::size_t read_size;  // bytes of the UTF-8 text read back
  } cases[] = {
      {std::string(10239, 'a'), 10239},
      {std::string(10240, 'a'), 10239},
      {std::string(20000, 'a'), 10239},
      // 10,238 bytes and then a two-byte character: the half that fits is dropped.
      {std::string(10238, 'a') + "战", 10238},
      {std::string(10237, 'a') + "战士", 10237 + 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.size());
    ASSERT_TRUE(WriteIniValue(path, "s", "k", c.stored));
    const std::string value = ReadIniValue(path, "s", "k");
    EXPECT_EQ(value.size(), c.read_size);
    EXPECT_EQ(value, c.stored.substr(0, c.read_size));
  }
  // The cut counts the value without its quotes and blanks.
  WriteFileText(path, "[s]\r\nk=  \"" + std::string(10239, 'b') + "\"  \r\n");
  EXPECT_EQ(ReadIniValue(path, "s", "k"), std::string(10239, 'b'));
}

TEST(ReadIniValue, MissingPartsGiveTheDefault) {
  TempDir dir;
  const std::string path = dir.File("d.tnw");
  EXPECT_EQ(ReadIniValue(path, "s", "k", "fallback"), "fallback");
  ASSERT_TRUE(WriteIniValue(path, "s", "k", ""));
  EXPECT_EQ(ReadIniValue(path, "s", "k", "fallback"), "") << "an empty value is a value";
  EXPECT_EQ(ReadIniValue(path, "s", "other", "fallback"), "fallback");
  EXPECT_EQ(ReadIniValue(path, "t", "k", "默认"), "默认");
}

TEST(ReadIniValue, EmptyNamesTouchNoFile) {
  TempDir dir;
  const std::string path = dir.File("e.tnw");
  const struct {
    std::string_view path, section, key;
  } cases[] = {
      {"", "s", "k"},  {" \t\x01", "s", "k"},   {path, "", "k"},
      {path, "s", ""}, {path, "\x20\x1f", "k"}, {path, "s", "\n\r"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadIniValue(c.path, c.section, c.key, "unused"), "");
  }
  EXPECT_FALSE(FileExists(path));
}

// A name of only what the store skips around names reads back as none; anything else, a
// full-width space or a zero byte among them, is a name.
TEST(IsBlankIniName, OnlyControlCharactersAndSpacesAreBlank) {
  TempDir dir;
  const std::string path = dir.File("cj.tnw");
  ASSERT_TRUE(WriteIniValue(path, "s", "k", "v"));
  const struct {
    std::string name;
    bool blank;
  } cases[] = {
      {"", true},      {" ", true},       {"\t\r\n", true},    {"\x01 \x1f\x20", true},
      {"\x7f", false}, {"\u3000", false}, {" 史莱姆 ", false}, {std::string("\0", 1), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.name));
    EXPECT_EQ(IsBlankIniName(c.name), c.blank);
    if (!c.blank) continue;
    EXPECT_EQ(ReadIniValue(path, c.name, "k", "default"), "");
    EXPECT_EQ(ReadIniValue(path, "s", c.name, "default"), "");
  }
}

TEST(ReadIniValue, UnreadablePlacesReadAsMissing) {
  TempDir dir;
  EXPECT_EQ(ReadIniValue(dir.Path(), "s", "k"), "");  // a folder
  EXPECT_EQ(ReadIniValue(dir.File("no/such/folder.tnw"), "s", "k"), "");
  EXPECT_EQ(ReadIniValue("/dev/null", "s", "k"), "");
}

TEST(ReadIniValue, RelativePathsStartAtTheCurrentFolder) {
  TempDir dir;
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  EXPECT_TRUE(WriteIniValue("rel.tnw", "s", "k", "v"));
  EXPECT_EQ(ReadIniValue("  rel.tnw", "s", "k"), "v") << "leading blanks of the path skipped";
  std::filesystem::current_path(old);
  EXPECT_TRUE(FileExists(dir.File("rel.tnw")));
}

// ---- Files past the size bound -----------------------------------------------------------------

// The first bytes of a file: all that a write by the store could have changed.
std::string Head(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(kMaxIniFileBytes + 2, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// A file of the bound's size is the largest the store reads and writes, and no write takes a
// file past it. One byte more and it is damaged, whichever comes first, a read or a write: it
// reads as holding no keys, a write into it fails without touching it, and the store names it as
// the run's first damaged file. A file of gigabytes (sparse, so it takes no room) costs no more.
TEST(IniSizeBound, AFileOverTheBoundIsNeitherReadNorWritten) {
  const struct {
    std::uint64_t size;
    bool damaged;
    bool write_first;
  } cases[] = {
      {kMaxIniFileBytes, false, false},
      {kMaxIniFileBytes + 1, true, false},
      {kMaxIniFileBytes + 1, true, true},
      {5ull << 30, true, false},
  };
  const std::string head = "[s]\r\nk=v\r\n;";
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << (c.write_first ? " bytes, written first" : ""));
    ResetIniStoreForTesting();
    TempDir dir;
    const std::string path = dir.File("js.tnw");
    // A comment line fills the file up to its size, or up to one past the bound and then zeros.
    const std::uint64_t written_size = std::min<std::uint64_t>(c.size, kMaxIniFileBytes + 1);
    WriteFileText(path, head + std::string(written_size - head.size() - 2, 'x') + "\r\n");
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(c.size)), 0);
    struct stat info_before;
    ASSERT_EQ(stat(path.c_str(), &info_before), 0);
    const std::string head_before = Head(path);

    testing::internal::CaptureStderr();
    std::string read;
    if (!c.write_first) read = ReadIniValue(path, "s", "k", "missing");
    const IniWriteResult written = WriteIniValue(path, "s", "k", "w");
    if (c.write_first) read = ReadIniValue(path, "s", "k", "missing");
    ReadIniValue(path, "s", "k");
    WriteIniValue(path, "s", "k", "w");
    const std::string log = testing::internal::GetCapturedStderr();

    if (!c.damaged) {
      EXPECT_EQ(read, "v");
      EXPECT_EQ(written.error, 0);
      EXPECT_EQ(log, "");
      // A write that would take it past the bound is refused: the file stays readable.
      testing::internal::CaptureStderr();
      EXPECT_EQ(WriteIniValue(path, "s", "k", "longer").error, EFBIG);
      testing::internal::GetCapturedStderr();
      EXPECT_EQ(ReadIniValue(path, "s", "k"), "w");
      EXPECT_EQ(FirstDamagedIniFile(), "");
      continue;
    }
    EXPECT_EQ(read, "missing");
    EXPECT_EQ(written.error, EFBIG);
    EXPECT_EQ(FirstDamagedIniFile(), path);
    // The very file, never replaced nor touched.
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_ino, info_before.st_ino);
    EXPECT_EQ(static_cast<std::uint64_t>(info.st_size), c.size);
    EXPECT_EQ(info.st_mtim.tv_sec, info_before.st_mtim.tv_sec);
    EXPECT_EQ(info.st_mtim.tv_nsec, info_before.st_mtim.tv_nsec);
    EXPECT_TRUE(Head(path) == head_before);
    // Each failing operation is logged once for the path, however often it fails.
    for (const char* what : {"cannot read the profile file", "cannot write the profile file"}) {
      EXPECT_NE(log.find(what), std::string::npos) << log;
      EXPECT_EQ(log.find(what), log.rfind(what)) << log;
    }
  }
  ResetIniStoreForTesting();
}

// ---- Writes ------------------------------------------------------------------------------------

TEST(WriteIniValue, StoresGbkWithCrLf) {
  TempDir dir;
  const std::string path = dir.File("js.tnw");
  ASSERT_TRUE(WriteIniValue(path, "个人信息", "角色名", "雷霆"));
  ASSERT_TRUE(WriteIniValue(path, "属性", "总血量", ToText(126 + 126 * 0.05)));
  EXPECT_EQ(ReadFileText(path),
            Utf8ToGbk("[个人信息]\r\n角色名=雷霆\r\n[属性]\r\n总血量=132.3\r\n"));
  EXPECT_EQ(ToInt(ReadIniValue(path, "属性", "总血量")), 132);
}

// Fills the disk for the current process: writes past `bytes` fail with EFBIG (the signal
// that would kill the process is ignored while this lives). Works for root as well.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &m_old);
    m_old_handler = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = m_old;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_old);
    signal(SIGXFSZ, m_old_handler);
  }

 private:
  rlimit m_old{};
  sighandler_t m_old_handler;
};

TEST(WriteIniValue, AFailedWriteChangesNothing) {
  TempDir dir;
  const std::string path = dir.File("hb.tnw");
  ASSERT_TRUE(WriteIniValue(path, "货币", "金钻", "5"));
  ASSERT_TRUE(WriteIniValue(path, "备注", "长", std::string(400, 'x')));
  const auto before = ReadFileText(path);

  testing::internal::CaptureStderr();
  {
    // Room for the old file's size (and for the short log line), not for anything longer.
    FileSizeLimit full_disk(before->size());
    EXPECT_EQ(WriteIniValue(path, "货币", "金钻", "100").error, EFBIG);
    EXPECT_FALSE(WriteIniValue(path, "货币", "银币", "1"));
  }
  const std::string log = testing::internal::GetCapturedStderr();

  EXPECT_EQ(ReadFileText(path), before);
  EXPECT_EQ(ReadIniValue(path, "货币", "金钻"), "5");
  // Logged once for the path, however often it fails.
  EXPECT_NE(log.find(path), std::string::npos) << log;
  EXPECT_EQ(log.find(path), log.rfind(path)) << log;
  // The temporary file went away with the failure.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(WriteIniValue, AReadOnlyFolderFailsWithoutHarm) {
  TempDir dir;
  const std::string path = dir.File("hb.tnw");
  ASSERT_TRUE(WriteIniValue(path, "货币", "金钻", "5"));
  const auto before = ReadFileText(path);
  ASSERT_EQ(chmod(dir.Path().c_str(), 0555), 0);
  testing::internal::CaptureStderr();
  {
    const test::WithoutFileOverride as_a_player;
    EXPECT_EQ(WriteIniValue(path, "货币", "金钻", "0").error, EACCES);
  }
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
  EXPECT_EQ(ReadFileText(path), before);
}

// Runs `check` in a child process with a mount namespace of its own (inside a user namespace of
// its own when not root), so that it may mount file systems that go away with it. Gives what the
// check reports (empty for success), or nothing when the system allows no such namespace.
std::optional<std::string> InOwnMountNamespace(const std::function<std::string()>& check) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe: " + std::string(std::strerror(errno));
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);  // the store's log of the failures the check provokes
    const auto write_file = [](const char* path, const std::string& text) {
      const int fd = open(path, O_WRONLY);
      const bool ok = fd >= 0 && write(fd, text.data(), text.size()) ==
                                     static_cast<ssize_t>(text.size());
      if (fd >= 0) close(fd);
      return ok;
    };
    if (uid != 0 && (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
                     !write_file("/proc/self/setgroups", "deny") ||
                     !write_file("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
                     !write_file("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))) {
      _exit(77);
    }
    if ((uid == 0 && unshare(CLONE_NEWNS) != 0) ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      _exit(77);
    }
    const std::string report = check();
    const bool ok = write(fds[1], report.data(), report.size()) ==
                    static_cast<ssize_t>(report.size());
    _exit(ok ? 0 : 1);
  }
  close(fds[1]);
  std::string report;
  char buffer[256];
  ssize_t got;
  while ((got = read(fds[0], buffer, sizeof buffer)) > 0) report.append(buffer, got);
  close(fds[0]);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return "fork failed";
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return std::nullopt;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the check did not finish";
  return report;
}

// The failed write reports `error`, leaves the file as it was and nothing beside it but `others`.
std::string ExpectFailedWrite(const TempDir& dir, const std::string& path, int error,
                              std::size_t others) {
  const auto before = ReadFileText(path);
  const IniWriteResult written = WriteIniValue(path, "备注", "长", std::string(32u << 10, 'x'));
  if (written) return "the write succeeded";
  if (written.error != error) {
    return "error " + std::to_string(written.error) + ", expected " + std::to_string(error);
  }
  if (ReadFileText(path) != before) return "the file changed";
  const auto entries = std::distance(std::filesystem::directory_iterator(dir.Path()),
                                     std::filesystem::directory_iterator());
  if (entries != static_cast<long>(1 + others)) return "a temporary file was left behind";
  return {};
}

TEST(WriteIniValue, AFullOrReadOnlyFileSystemFailsWithoutHarm) {
  TempDir full;
  TempDir read_only;
  const auto report = InOwnMountNamespace([&]() -> std::string {
    for (const TempDir* dir : {&full, &read_only}) {
      if (mount("tw-test", dir->Path().c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0) {
        return "mount: " + std::string(std::strerror(errno));
      }
      if (!WriteIniValue(dir->File("hb.tnw"), "货币", "金钻", "5")) return "the first write failed";
    }
    // Fill the disk up to its last byte.
    const int fd = open(full.File("filler").c_str(), O_WRONLY | O_CREAT, 0644);
    const std::string block(4096, 'f');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    close(fd);
    if (mount(nullptr, read_only.Path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      return "remount: " + std::string(std::strerror(errno));
    }
    std::string report = ExpectFailedWrite(full, full.File("hb.tnw"), ENOSPC, 1);
    if (!report.empty()) return "full: " + report;
    report = ExpectFailedWrite(read_only, read_only.File("hb.tnw"), EROFS, 0);
    return report.empty() ? "" : "read-only: " + report;
  });
  if (!report) GTEST_SKIP() << "this system allows no mount namespace to mount a file system in";
  EXPECT_EQ(*report, "");
}

TEST(WriteIniValue, RefusesWhatWouldDamageTheFile) {
  TempDir dir;
  const std::string path = dir.File("s.tnw");
  ASSERT_TRUE(WriteIniValue(path, "s", "k", "v"));
  const auto before = ReadFileText(path);
  const std::string missing_folder = dir.File("missing/folder.tnw");
  const struct {
    std::string_view path, section, key, value;
    int error;
  } cases[] = {
      {"", "s", "k", "v", EINVAL},
      {path, "s", "k", "two\r\nlines", EINVAL},
      {path, "s\n[t]", "k", "v", EINVAL},
      {path, "s", "k\n", "v", EINVAL},
      {path, "s", "k", std::string_view("zero\0byte", 9), EINVAL},
      {dir.Path(), "s", "k", "v", EISDIR},  // a folder
      {missing_folder, "s", "k", "v", ENOENT},
  };
  testing::internal::CaptureStderr();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.section)) + " " +
                 testing::PrintToString(std::string(c.key)) + " in " + std::string(c.path));
    ASSERT_EQ(WriteIniValue(path, "s", "k", "v").error, 0);
    EXPECT_EQ(WriteIniValue(c.path, c.section, c.key, c.value).error, c.error);
  }
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(ReadFileText(path), before);
}

// A monster's name becomes a key of cj.tnw at every kill: a name that would read back as another
// name (or a section) must fail rather than add a line at every kill.
TEST(WriteIniValue, NamesThatWouldReadBackAsOthersAreRefused) {
  TempDir dir;
  const std::string path = dir.File("cj.tnw");
  ASSERT_TRUE(WriteIniValue(path, "击杀成就", "史莱姆", "1"));
  const auto before = ReadFileText(path);
  const struct {
    std::string section, key;
  } refused[] = {
      {"击杀成就", "史莱姆=王"}, {"击杀成就", "="},     {"击杀成就", "[史莱姆]"},
      {"击杀成就", " [史莱姆"},  {"击杀成就", ";史莱姆"}, {"击杀]成就", "史莱姆"},
      {"]", "史莱姆"},
  };
  testing::internal::CaptureStderr();
  for (const auto& c : refused) {
    SCOPED_TRACE(c.section + " / " + c.key);
    for (int kill = 0; kill < 3; ++kill) {
      EXPECT_EQ(WriteIniValue(path, c.section, c.key, "1").error, EINVAL);
    }
  }
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(ReadFileText(path), before);
  EXPECT_EQ(log.find(path), log.rfind(path)) << "logged once: " << log;

  // Characters whose second byte is "[", "]", "=" or ";" are names like any other, and so are
  // those signs anywhere else in a name.
  const struct {
    std::string section, key;
  } accepted[] = {
      {GbkToUtf8("\xB1\x5D"), GbkToUtf8("\xB1\x5B")}, {"击杀[成就", "史莱姆[王]"},
      {"击杀成就", "史;莱姆"}, {"击杀=成就", "史]莱姆"},
  };
  for (const auto& c : accepted) {
    SCOPED_TRACE(c.section + " / " + c.key);
    ASSERT_TRUE(WriteIniValue(path, c.section, c.key, "1"));
    const auto once = ReadFileText(path);
    ASSERT_TRUE(WriteIniValue(path, c.section, c.key, "2"));
    EXPECT_EQ(ReadIniValue(path, c.section, c.key), "2");
    EXPECT_EQ(ReadFileText(path)->size(), once->size());
  }
}

// What the player set on a save file stays: a read-only file is not written, even by root, and a
// symbolic link is written through to its target and stays a link.
TEST(WriteIniValue, AReadOnlyFileStaysAsItIs) {
  TempDir dir;
  const std::string path = dir.File("js.tnw");
  ASSERT_TRUE(WriteIniValue(path, "属性", "当前经验", "10"));
  const auto before = ReadFileText(path);
  for (const mode_t mode : {0444, 0440, 0400}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(WriteIniValue(path, "属性", "当前经验", "35").error, EACCES);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadFileText(path), before);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, mode);
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(WriteIniValue, ASymbolicLinkIsWrittenThroughToItsTarget) {
  const struct {
    const char* what;
    std::string link;  // to "saves/js.tnw", or through "chain" to it
    bool target_exists;
  } cases[] = {
      {"relative", "saves/js.tnw", true},
      {"absolute", "", true},
      {"a link to a link", "chain", true},
      {"to a missing file", "saves/js.tnw", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::filesystem::create_directory(dir.File("saves"));
    const std::string target = dir.File("saves/js.tnw");
    if (c.target_exists) WriteFileText(target, Utf8ToGbk("[属性]\r\n当前经验=10\r\n"));
    ASSERT_EQ(chmod(dir.File("saves").c_str(), 0755), 0);
    const std::string link = dir.File("js.tnw");
    const std::string points_to = c.link.empty() ? target : c.link;
    if (c.link == "chain") {
      ASSERT_EQ(symlink("saves/js.tnw", dir.File("chain").c_str()), 0);
    }
    ASSERT_EQ(symlink(points_to.c_str(), link.c_str()), 0);

    ASSERT_TRUE(WriteIniValue(link, "属性", "当前经验", "35"));
    EXPECT_EQ(ReadIniValue(link, "属性", "当前经验"), "35");
    EXPECT_EQ(ReadFileText(target), Utf8ToGbk("[属性]\r\n当前经验=35\r\n"));
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), points_to);
    // The temporary file went beside the target and away with the rename.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("saves")),
                            std::filesystem::directory_iterator()),
              1);
  }
}

TEST(WriteIniValue, KeepsTheFilesPermissions) {
  TempDir dir;
  const std::string path = dir.File("p.tnw");
  ASSERT_TRUE(WriteIniValue(path, "s", "k", "1"));
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(WriteIniValue(path, "s", "k", "2"));
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(WriteIniValue, ASecondRoleCreationKeepsOtherKeys) {
  TempDir dir;
  const std::string role = dir.File("js.tnw");
  ASSERT_TRUE(WriteIniValue(role, "个人信息", "角色名", "甲"));
  ASSERT_TRUE(WriteIniValue(role, "形象", "当前形象", "银河奥特曼"));
  ASSERT_TRUE(WriteIniValue(role, "个人信息", "角色名", "乙"));
  EXPECT_EQ(ReadIniValue(role, "个人信息", "角色名"), "乙");
  EXPECT_EQ(ReadIniValue(role, "形象", "当前形象"), "银河奥特曼");
  EXPECT_EQ(ReadFileText(role),
            Utf8ToGbk("[个人信息]\r\n角色名=乙\r\n[形象]\r\n当前形象=银河奥特曼\r\n"));
}

}  // namespace
}  // namespace tw
