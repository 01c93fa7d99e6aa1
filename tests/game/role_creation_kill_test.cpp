// Role creation killed at random moments: a child process plays a new player up to "进入游戏"
// and is killed with SIGKILL somewhere inside the creation's writes. Whatever the moment, the
// save files either hold no role (the next start creates one again) or the whole role.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "game/globals.h"
#include "game/program.h"
#include "game/windows/windows.h"
#include "runtime/runtime.h"
#include "tests/support/harness.h"

namespace tw {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kSaveFiles[] = {"/js.tnw", "/hb.tnw", "/jn.tnw", "/dj.tnw"};

// Plays a new player in a child process. The child writes its run directory and a line end to
// `signal_fd` just before it presses "进入游戏"; the press is the next thing it does.
pid_t StartCreation(int signal_fd) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  ResetGlobalsForTesting();
  testing::Harness h;
  h.Then([&] { h.Press(StartWindow, "按钮EX1"); });
  h.Then([&] {
    h.Type(CreateRoleWindow, "编辑框EX1", "10001");
    h.Type(CreateRoleWindow, "编辑框EX2", "小明");
  });
  h.Then([&] {
    const std::string line = h.RunDir() + "\n";
    if (write(signal_fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      _exit(2);
    }
    h.Press(CreateRoleWindow, "按钮EX1");
  });
  h.Run(ProgramMain);
  _exit(0);  // the run directory stays for the parent to look at
}

std::string ReadLine(int fd) {
  std::string line;
  char c;
  while (read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

struct Outcome {
  std::string run_dir;
  Clock::duration span{};  // from the press to the child's end
};

// One creation, killed `kill_after` after the press (never killed when negative).
Outcome RunCreation(Clock::duration kill_after) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  const pid_t pid = StartCreation(fds[1]);
  close(fds[1]);
  Outcome out;
  out.run_dir = ReadLine(fds[0]);
  close(fds[0]);
  const Clock::time_point pressed = Clock::now();
  if (kill_after >= Clock::duration::zero()) {
    std::this_thread::sleep_for(kill_after);
    kill(pid, SIGKILL);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  out.span = Clock::now() - pressed;
  return out;
}

std::string FileBytes(const std::string& path) {
  const Bytes bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

int TrialCount() {
  const char* text = std::getenv("TW_KILL_TRIALS");
  return text ? std::max(1, std::atoi(text)) : 40;
}

TEST(RoleCreationKillTest, AMarkedRoleIsAlwaysWhole) {
  // A creation that runs to its end gives the whole role and the time it takes.
  const Outcome whole = RunCreation(Clock::duration(-1));
  ASSERT_FALSE(whole.run_dir.empty());
  ASSERT_NE(ToInt(ReadIniValue(whole.run_dir + "/csh.tnw", "初始化", "完成")), 0);
  std::map<std::string, std::string> complete;
  for (const char* file : kSaveFiles) complete[file] = FileBytes(whole.run_dir + file);
  std::filesystem::remove_all(whole.run_dir);

  std::mt19937 random(std::random_device{}());
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(whole.span);
  std::uniform_int_distribution<long long> moment(0, span.count());
  int marked = 0, unmarked = 0, partial = 0;
  const int trials = TrialCount();
  for (int i = 0; i < trials; ++i) {
    const Outcome o = RunCreation(std::chrono::microseconds(moment(random)));
    ASSERT_FALSE(o.run_dir.empty());
    if (ToInt(ReadIniValue(o.run_dir + "/csh.tnw", "初始化", "完成")) == 0) {
      ++unmarked;
    } else {
      ++marked;
      bool whole_role = true;
      for (const char* file : kSaveFiles) {
        if (FileBytes(o.run_dir + file) != complete[file]) whole_role = false;
      }
      if (!whole_role) ++partial;
    }
    std::filesystem::remove_all(o.run_dir);
  }
  std::cout << trials << " kills within " << span.count() << " us of the press: " << marked
            << " marked, " << unmarked << " unmarked, " << partial << " marked but not whole\n";
  EXPECT_EQ(partial, 0);
}

}  // namespace
}  // namespace tw
