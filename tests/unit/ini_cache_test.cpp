// The store answers reads of an unchanged file from its parsed copy, and sees every change of the
// file, whoever makes it and however quickly after a read it comes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "runtime/gbk.h"
#include "runtime/services_api.h"
#include "runtime/services.h"
#include "tests/common/temp_dir.h"

namespace tw {
namespace {

using test::TempDir;
using test::WriteFileText;

// Reads until a read is answered without touching the disk. The copy of a file changed within
// the last timestamp tick is not trusted, so this may take a tick or two; false after 5 s.
bool ReadsFromTheCopy(const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::size_t reads = IniFileReadsForTesting();
    ReadIniValue(path, "s", "k");
    if (IniFileReadsForTesting() == reads) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Overwrites the file's bytes in place, without truncating it, and puts its old modification
// time back, so that only the change time tells the new bytes from the old.
void EditInPlaceKeepingTheTime(const std::string& path, const std::string& bytes) {
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  const int fd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  const timespec times[2] = {info.st_atim, info.st_mtim};
  ASSERT_EQ(futimens(fd, times), 0);
  close(fd);
}

void WriteFromAnotherProcess(const std::string& path, const std::string& bytes) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
    const bool ok = fd >= 0 && write(fd, bytes.data(), bytes.size()) ==
                                   static_cast<ssize_t>(bytes.size());
    _exit(ok && close(fd) == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

void ReplaceByRename(const std::string& path, const std::string& bytes) {
  const std::string temp = path + ".new";
  WriteFileText(temp, bytes);
  ASSERT_EQ(rename(temp.c_str(), path.c_str()), 0);
}

TEST(IniCache, SeesEveryChangeOfAFileItRead) {
  const std::string old_bytes = "[s]\r\nk=old\r\n";
  const struct {
    const char* what;
    std::function<void(const std::string& path)> change;
    std::string value;
  } changes[] = {
      {"another process writes it",
       [](const std::string& path) { WriteFromAnotherProcess(path, "[s]\r\nk=another\r\n"); },
       "another"},
      {"a file of the same size is renamed over it",
       [](const std::string& path) { ReplaceByRename(path, "[s]\r\nk=new\r\n"); }, "new"},
      {"it is edited in place to the same size, its time put back",
       [](const std::string& path) { EditInPlaceKeepingTheTime(path, "[s]\r\nk=new\r\n"); },
       "new"},
      {"the store writes it",
       [](const std::string& path) { ASSERT_TRUE(WriteIniValue(path, "s", "k", "new")); }, "new"},
  };
  for (const bool settled : {true, false}) {
    for (const auto& c : changes) {
      SCOPED_TRACE(std::string(c.what) + (settled ? ", after the copy was trusted"
                                                  : ", right after it was written and read"));
      TempDir dir;
      const std::string path = dir.File("js.tnw");
      WriteFileText(path, old_bytes);
      if (settled) {
        ASSERT_TRUE(ReadsFromTheCopy(path)) << "an unchanged file is read again and again";
      }
      ASSERT_EQ(ReadIniValue(path, "s", "k"), "old");
      c.change(path);
      if (HasFatalFailure()) return;
      EXPECT_EQ(ReadIniValue(path, "s", "k"), c.value);
    }
  }
}

// The largest file the store reads is kept like a small one: a read of it costs a stat, not a
// parse of a megabyte of short lines.
TEST(IniCache, KeepsAFileAsLargeAsTheBound) {
  TempDir dir;
  const std::string path = dir.File("js.tnw");
  std::string text = "[s]\r\nk=v\r\n";
  while (text.size() + 5 <= kMaxIniFileBytes) text += "a=1\r\n";
  WriteFileText(path, text);
  EXPECT_TRUE(ReadsFromTheCopy(path));
}

TEST(IniCache, KeepsSeveralFilesAndForgetsOneThatWentAway) {
  TempDir dir;
  const std::string files[] = {dir.File("js.tnw"), dir.File("hb.tnw"), dir.File("cj.tnw")};
  for (const std::string& path : files) WriteFileText(path, "[s]\r\nk=" + path + "\r\n");
  for (const std::string& path : files) ASSERT_TRUE(ReadsFromTheCopy(path));
  // Every file is still kept after the others were read.
  for (const std::string& path : files) {
    const std::size_t reads = IniFileReadsForTesting();
    EXPECT_EQ(ReadIniValue(path, "s", "k"), path);
    EXPECT_EQ(IniFileReadsForTesting(), reads) << path;
  }
  ASSERT_EQ(unlink(files[0].c_str()), 0);
  EXPECT_EQ(ReadIniValue(files[0], "s", "k", "gone"), "gone");
}

}  // namespace
}  // namespace tw
