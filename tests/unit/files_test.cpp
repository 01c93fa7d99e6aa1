// The run directory and whole-file reads.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "runtime/services_api.h"
#include "runtime/services.h"
#include "tests/common/temp_dir.h"
#include "tests/common/without_file_override.h"

namespace tw {
namespace {

using test::TempDir;
using test::WriteFileText;

std::string ExecutableFolder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

TEST(RunDirectory, IsTheExecutablesFolderWithoutATrailingSeparator) {
  const std::string folder = GetRunDirectory();
  EXPECT_EQ(folder, ExecutableFolder());
  ASSERT_FALSE(folder.empty());
  EXPECT_NE(folder.back(), '/');
}

TEST(RunDirectory, InitMakesItTheCurrentFolder) {
  const auto old = std::filesystem::current_path();
  TempDir elsewhere;
  std::filesystem::current_path(elsewhere.Path());
  EXPECT_TRUE(InitRunDirectory());
  EXPECT_EQ(std::filesystem::current_path().string(), ExecutableFolder());
  EXPECT_EQ(GetRunDirectory(), ExecutableFolder());
  std::filesystem::current_path(old);
}

TEST(RunDirectory, CanBeMovedForTests) {
  TempDir dir;
  const std::string before = GetRunDirectory();
  SetRunDirectoryForTesting(dir.Path());
  EXPECT_EQ(GetRunDirectory(), dir.Path());
  // The store's paths are the run directory followed by "/" and the file's name.
  EXPECT_TRUE(WriteIniValue(GetRunDirectory() + "/csh.tnw", "初始化", "完成", "1"));
  EXPECT_EQ(ReadIniValue(dir.File("csh.tnw"), "初始化", "完成"), "1");
  SetRunDirectoryForTesting(before);
}

TEST(ReadFileBytes, GivesTheWholeFileOrNothing) {
  TempDir dir;
  std::string picture;
  for (int i = 0; i < 200000; ++i) picture += static_cast<char>(i % 251);
  WriteFileText(dir.File("map.tnw"), picture);
  WriteFileText(dir.File("empty.tnw"), "");
  ASSERT_EQ(mkfifo(dir.File("pipe").c_str(), 0600), 0);

  const Bytes whole = ReadFileBytes(dir.File("map.tnw"));
  EXPECT_EQ(std::string(whole.begin(), whole.end()), picture);
  EXPECT_TRUE(ReadFileBytes(dir.File("empty.tnw")).empty());
  EXPECT_TRUE(ReadFileBytes(dir.File("missing.tnw")).empty());
  EXPECT_TRUE(ReadFileBytes(dir.Path()).empty());        // a folder
  EXPECT_TRUE(ReadFileBytes(dir.File("pipe")).empty());  // must not wait for a writer
  EXPECT_TRUE(ReadFileBytes("").empty());
}

// A file larger than any picture is not read at all; sparse files make the sizes free.
TEST(ReadFileBytes, AFileLargerThanAnyPictureGivesNothing) {
  TempDir dir;
  const struct {
    const char* name;
    off_t size;
    bool read;
  } cases[] = {
      {"cap.tnw", static_cast<off_t>(kMaxPictureFileBytes), true},
      {"over.tnw", static_cast<off_t>(kMaxPictureFileBytes) + 1, false},
      {"huge.tnw", off_t{2} << 30, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileText(dir.File(c.name), "");
    ASSERT_EQ(truncate(dir.File(c.name).c_str(), c.size), 0);
    EXPECT_EQ(ReadFileBytes(dir.File(c.name)).size(), c.read ? static_cast<std::size_t>(c.size) : 0u);
  }
}

TEST(ReadFileBytes, AnUnreadableFileGivesNothing) {
  TempDir dir;
  WriteFileText(dir.File("locked.tnw"), "secret");
  ASSERT_EQ(chmod(dir.File("locked.tnw").c_str(), 0), 0);
  const test::WithoutFileOverride as_a_player;
  EXPECT_TRUE(ReadFileBytes(dir.File("locked.tnw")).empty());
}

}  // namespace
}  // namespace tw
