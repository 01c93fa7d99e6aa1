// A kill at any moment leaves every save file whole: the old file or the new one, never a mix,
// and the temporary files of killed writers do not pile up. A helper program writes keys in a
// loop; the test kills it at random moments and checks the files it leaves behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "runtime/gbk.h"
#include "runtime/services_api.h"
#include "tests/common/temp_dir.h"

extern char** environ;

namespace tw {
namespace {

constexpr int kFiles = 3;
constexpr int kKeys = 12;

// True when the whole line is `format` with one number in place of "%d".
bool ParseLine(const std::string& line, const char* format, int& number) {
  int used = -1;
  const std::string full = std::string(format) + "%n";
  return std::sscanf(line.c_str(), full.c_str(), &number, &used) == 1 &&
         used == static_cast<int>(line.size());
}

// "键<j>=<r>-值<j>": gives both numbers j.
bool ParseKeyLine(const std::string& line, int& key, int& value_key) {
  int round = 0;
  int used = -1;
  return std::sscanf(line.c_str(), "键%d=%d-值%d%n", &key, &round, &value_key, &used) == 3 &&
         used == static_cast<int>(line.size()) && round >= 0;
}

// Checks that a file is exactly what the writer produces at some point: sections "段0".."段2",
// each at most once, holding keys "键j" (j % 3 naming the section) with values "<r>-值<j>",
// every line ended by CR LF, and the keys present being 0..m-1 for some m, each once.
void ExpectWholeFile(const std::string& path) {
  SCOPED_TRACE(path);
  const auto bytes = test::ReadFileText(path);
  ASSERT_TRUE(bytes);
  ASSERT_FALSE(bytes->empty()) << "a file exists only with its first key";
  const std::string text = GbkToUtf8(*bytes);
  ASSERT_EQ(text.substr(text.size() - 2), "\r\n") << "the last line is cut off";

  std::set<int> sections;
  std::set<int> keys;
  int current = -1;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    const std::string line = text.substr(start, end - start);
    start = end + 2;
    int section = 0;
    int key = 0;
    int value_key = 0;
    if (ParseLine(line, "[段%d]", section)) {
      EXPECT_TRUE(section >= 0 && section <= 2) << line;
      EXPECT_TRUE(sections.insert(section).second) << "section twice: " << line;
      current = section;
    } else if (ParseKeyLine(line, key, value_key)) {
      EXPECT_EQ(key, value_key) << line;
      EXPECT_EQ(key % 3, current) << "key in the wrong section: " << line;
      EXPECT_TRUE(keys.insert(key).second) << "key twice: " << line;
    } else {
      ADD_FAILURE() << "malformed line: " << testing::PrintToString(line);
    }
  }
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(*keys.rbegin(), static_cast<int>(keys.size()) - 1) << "a key is missing";
  // The store reads it back the same way.
  const int last = *keys.rbegin();
  EXPECT_NE(ReadIniValue(path, "段" + std::to_string(last % 3), "键" + std::to_string(last))
                .find("-值" + std::to_string(last)),
            std::string::npos);
}

// What a kill can break does not depend on the disk, so the files live in memory where there is
// such a folder: syncing to a real disk would allow only a few trials in the time.
std::string MemoryFolder() {
  std::error_code error;
  return std::filesystem::is_directory("/dev/shm", error) && access("/dev/shm", W_OK) == 0
             ? "/dev/shm"
             : "";
}

// The hidden temporary files of the store's writes in the folder.
std::vector<std::string> TempFilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".tw-ini-")) names.push_back(name);
  }
  return names;
}

class Writer {
 public:
  Writer(const std::string& program, const std::string& folder) {
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    const std::string files = std::to_string(kFiles);
    const std::string keys = std::to_string(kKeys);
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(folder.c_str()),
                    const_cast<char*>(files.c_str()), const_cast<char*>(keys.c_str()), nullptr};
    if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    m_progress = pipe_fds[0];
  }
  ~Writer() {
    Kill();
    if (m_progress >= 0) close(m_progress);
  }

  bool Started() const { return m_pid > 0; }
  pid_t Pid() const { return m_pid; }

  // Waits until the writer has finished `count` more writes; false when it stopped instead.
  bool WaitForWrites(int count) {
    char buffer[64];
    while (count > 0) {
      const ssize_t got = read(m_progress, buffer, std::min<std::size_t>(sizeof buffer, count));
      if (got <= 0) return false;
      count -= static_cast<int>(got);
    }
    return true;
  }

  // Kills the writer with SIGKILL and reaps it; returns true when it was still running.
  bool Kill() {
    if (m_pid <= 0) return false;
    kill(m_pid, SIGKILL);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }

 private:
  pid_t m_pid = -1;
  int m_progress = -1;
};

TEST(IniCrashSafety, AKillAtAnyMomentLeavesEveryFileWhole) {
  const std::string program = GetRunDirectory() + "/ini_writer";
  ASSERT_TRUE(std::filesystem::exists(program)) << "build the ini_writer helper: " << program;

  std::mt19937 random(20240601);
  std::unique_ptr<test::TempDir> dir;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(12);
  int trials = 0;
  int left_by_kills = 0;
  for (; trials < 300 && std::chrono::steady_clock::now() < deadline; ++trials) {
    // Every few trials start from an empty folder, so that creating files is hit as well.
    if (trials % 5 == 0) dir = std::make_unique<test::TempDir>(MemoryFolder());
    SCOPED_TRACE("trial " + std::to_string(trials));
    {
      Writer writer(program, dir->Path());
      ASSERT_TRUE(writer.Started());
      const pid_t pid = writer.Pid();
      ASSERT_TRUE(writer.WaitForWrites(std::uniform_int_distribution<int>(1, 40)(random)));
      // The kill lands somewhere inside the writes that follow.
      std::this_thread::sleep_for(
          std::chrono::microseconds(std::uniform_int_distribution<int>(0, 400)(random)));
      ASSERT_TRUE(writer.Kill()) << "the writer stopped on its own";
      // Its first write removed what the writers killed before it left; only its own may stay.
      const auto temp_files = TempFilesIn(dir->Path());
      left_by_kills += static_cast<int>(temp_files.size());
      for (const std::string& name : temp_files) {
        EXPECT_TRUE(name.starts_with(".tw-ini-" + std::to_string(pid) + "-")) << name;
      }
    }
    for (int file = 0; file < kFiles; ++file) {
      const std::string path = dir->File("f" + std::to_string(file) + ".tnw");
      if (test::FileExists(path)) ExpectWholeFile(path);
      if (HasFailure()) return;
    }
  }
  // The next write into the folder leaves nothing of the killed writers.
  ASSERT_TRUE(WriteIniValue(dir->File("f0.tnw"), "段0", "键0", "0-值0"));
  EXPECT_TRUE(TempFilesIn(dir->Path()).empty());
  RecordProperty("kills", trials);
  RecordProperty("temp_files_left_by_the_kills", left_by_kills);
  std::printf("%d kills left %d temporary files behind, each gone at the next write\n", trials,
              left_by_kills);
}

}  // namespace
}  // namespace tw
