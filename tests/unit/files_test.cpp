// The run directory, its lock and whole-file reads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// Resolves the /proc/self/exe link to the test binary's own path and takes its parent folder,
// which is what the run directory must equal.
std::string ExecutableFolder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

TEST(RunDirectory, IsTheExecutablesFolderWithoutATrailingSeparator) {
  const std::string folder = GetRunDirectory();
  EXPECT_EQ(folder, ExecutableFolder());
  // ASSERT rather than EXPECT, so back() below is never called on an empty string.
  ASSERT_FALSE(folder.empty());
  EXPECT_NE(folder.back(), '/');
}

TEST(RunDirectory, InitMakesItTheCurrentFolder) {
  // InitRunDirectory changes the process-wide current folder. The old one is saved here and
  // restored at the end, and a failed EXPECT does not stop that restore.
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
  // The run directory is global state, so every test that moves it puts the previous one back
  // before it ends.
  SetRunDirectoryForTesting(dir.Path());
  EXPECT_EQ(GetRunDirectory(), dir.Path());
  // The store's paths are the run directory followed by "/" and the file's name.
  EXPECT_TRUE(WriteIniValue(GetRunDirectory() + "/csh.tnw", "初始化", "完成", "1"));
  EXPECT_EQ(ReadIniValue(dir.File("csh.tnw"), "初始化", "完成"), "1");
  SetRunDirectoryForTesting(before);
}

// True when another holder could take the folder's lock now.
bool FolderIsFree(const std::string& folder) {
  // A second open gives a separate open file description. flock then conflicts with the runtime's
  // lock even inside the same process. O_DIRECTORY makes the open fail on a non-folder, and a
  // failed open counts as not free.
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // LOCK_NB makes the probe fail at once instead of waiting; closing the descriptor releases any
  // lock the probe took.
  const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
  close(fd);
  return free;
}

// Folders on the disk ($TMPDIR) and in memory (tmpfs).
const char* const kLockBases[] = {"", "/dev/shm"};

TEST(RunDirectoryLock, HoldsTheFolderWithoutWritingAndMovesWithARestart) {
  const std::string before = GetRunDirectory();
  for (const char* base : kLockBases) {
    TempDir first(base);
    TempDir second(base);
    SCOPED_TRACE(first.Path());
    SetRunDirectoryForTesting(first.Path());
    ASSERT_TRUE(LockRunDirectory());
    EXPECT_FALSE(FolderIsFree(first.Path()));
    // The runtime started again in the same process does not meet its own lock.
    EXPECT_TRUE(LockRunDirectory());
    EXPECT_FALSE(FolderIsFree(first.Path()));
    // Pointing at the second folder and locking again must release the first folder's lock, as a
    // restart in a new folder would.
    SetRunDirectoryForTesting(second.Path());
    EXPECT_TRUE(LockRunDirectory());
    EXPECT_TRUE(FolderIsFree(first.Path()));
    EXPECT_FALSE(FolderIsFree(second.Path()));
    UnlockRunDirectory();
    EXPECT_TRUE(FolderIsFree(second.Path()));
    // Both folders stay empty, which shows the lock is held on the folder itself and not on a lock
    // file written into it.
    EXPECT_TRUE(std::filesystem::is_empty(first.Path()));
    EXPECT_TRUE(std::filesystem::is_empty(second.Path()));
  }
  SetRunDirectoryForTesting(before);
}

TEST(RunDirectoryLock, ACopyHoldingTheFolderRefusesOthersUntilItIsKilled) {
  const std::string before = GetRunDirectory();
  for (const char* base : kLockBases) {
    TempDir dir(base);
    SCOPED_TRACE(dir.Path());
    SetRunDirectoryForTesting(dir.Path());
    // The pipe makes the parent wait until the child reports whether it got the lock, so the
    // parent's attempt never runs ahead of the child's.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
      // The running copy: holds the folder until it is killed.
      const char held = LockRunDirectory() ? '1' : '0';
      if (write(ready[1], &held, 1) != 1) _exit(1);
      // The child never exits by itself. Only the SIGKILL below ends it, so its lock is released
      // with no cleanup code running.
      for (;;) pause();
    }
    close(ready[1]);
    char held = 0;
    EXPECT_EQ(read(ready[0], &held, 1), 1);
    close(ready[0]);
    EXPECT_EQ(held, '1');
    EXPECT_FALSE(LockRunDirectory());
    kill(other, SIGKILL);
    int status = 0;
    // Reaping the child makes sure its descriptors are closed, and its lock gone, before the
    // folder is locked again.
    EXPECT_EQ(waitpid(other, &status, 0), other);
    EXPECT_TRUE(LockRunDirectory());
    UnlockRunDirectory();
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
  }
  SetRunDirectoryForTesting(before);
}

TEST(RunDirectoryLock, AFolderThatCannotBeLockedStillPlays) {
  const std::string before = GetRunDirectory();
  TempDir dir;
  // Searchable but not readable: no descriptor of it can be opened to lock.
  ASSERT_EQ(chmod(dir.Path().c_str(), 0311), 0);
  {
    test::WithoutFileOverride as_a_player;
    SetRunDirectoryForTesting(dir.Path());
    // Locking still reports success when no descriptor can be opened, so play goes on without a
    // lock.
    EXPECT_TRUE(LockRunDirectory());
  }
  UnlockRunDirectory();
  SetRunDirectoryForTesting(before);
}

TEST(ReadFileBytes, GivesTheWholeFileOrNothing) {
  TempDir dir;
  std::string picture;
  // 200000 bytes of varied values, including zero bytes, check that the whole file comes back
  // unaltered and not just a first chunk.
  for (int i = 0; i < 200000; ++i) picture += static_cast<char>(i % 251);
  WriteFileText(dir.File("map.tnw"), picture);
  WriteFileText(dir.File("empty.tnw"), "");
  // A FIFO with no writer would make a plain blocking open hang, so an empty result here also
  // shows the read does not block.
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
    // truncate grows the empty file to the target size without writing data. The 2 GiB case (2 <<
    // 30 = 2147483648 bytes) therefore uses no disk space.
    ASSERT_EQ(truncate(dir.File(c.name).c_str(), c.size), 0);
    // A file of exactly kMaxPictureFileBytes is read in full. One byte more, or far more, gives an
    // empty result.
    EXPECT_EQ(ReadFileBytes(dir.File(c.name)).size(), c.read ? static_cast<std::size_t>(c.size) : 0u);
  }
}

TEST(ReadFileBytes, AnUnreadableFileGivesNothing) {
  TempDir dir;
  WriteFileText(dir.File("locked.tnw"), "secret");
  // Mode 0 clears every permission bit, so opening for reading fails for a process without
  // override rights.
  ASSERT_EQ(chmod(dir.File("locked.tnw").c_str(), 0), 0);
  const test::WithoutFileOverride as_a_player;
  EXPECT_TRUE(ReadFileBytes(dir.File("locked.tnw")).empty());
}

}  // namespace
}  // namespace tw
