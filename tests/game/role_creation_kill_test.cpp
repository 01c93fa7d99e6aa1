// Role creation killed at random moments: a child process plays a new player up to "进入游戏"
// and is killed with SIGKILL before, inside or after the creation's writes. Whatever the moment,
// the save files either hold no role (the next start creates one again) or the whole role.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <utility>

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

bool Marked(const std::string& run_dir) {
  return ToInt(ReadIniValue(run_dir + "/csh.tnw", "初始化", "完成")) != 0;
}

bool AnySaveFile(const std::string& run_dir) {
  if (std::filesystem::exists(run_dir + "/csh.tnw")) return true;
  for (const char* file : kSaveFiles) {
    if (std::filesystem::exists(run_dir + file)) return true;
  }
  return false;
}

// The moments of a creation a kill is aimed from: the press, the first save file's appearance,
// the mark's appearance (the mark is the last write).
enum Moment { kPress, kFirstWrite, kMark, kMoments };

bool Reached(Moment moment, const std::string& run_dir) {
  switch (moment) {
    case kPress:
      return true;
    case kFirstWrite:
      return AnySaveFile(run_dir);
    default:
      return std::filesystem::exists(run_dir + "/csh.tnw");
  }
}

struct Outcome {
  std::string run_dir;
  // When each moment up to the one watched for was seen after the press, by watching the
  // folder; the last entry is the child's end.
  Clock::duration seen[kMoments + 1]{};
  Moment watched = kPress;
};

// One creation, killed `delay` after `aim` was seen, or left to end while its folder is watched
// when `delay` is negative.
Outcome RunCreation(Moment aim, Clock::duration delay) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  const pid_t pid = StartCreation(fds[1]);
  close(fds[1]);
  Outcome out;
  out.run_dir = ReadLine(fds[0]);
  close(fds[0]);
  const Clock::time_point pressed = Clock::now();
  int status = 0;
  bool ended = false;
  out.watched = delay < Clock::duration::zero() ? kMark : aim;
  for (int m = kPress; m <= out.watched; ++m) {
    while (!ended && !Reached(static_cast<Moment>(m), out.run_dir)) {
      ended = waitpid(pid, &status, WNOHANG) != 0;
      if (!ended) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    out.seen[m] = Clock::now() - pressed;
  }
  if (delay >= Clock::duration::zero()) {
    std::this_thread::sleep_for(delay);
    kill(pid, SIGKILL);
  }
  if (!ended) waitpid(pid, &status, 0);
  out.seen[kMoments] = Clock::now() - pressed;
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

// TW_KILL_SEED replays a run whose seed a failure printed.
std::uint32_t Seed() {
  const char* text = std::getenv("TW_KILL_SEED");
  return text ? static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10))
              : std::random_device{}();
}

// Where a kill landed, told by what it left: no save file at all, save files without the mark,
// or the mark, which is the creation's last write.
enum Landing { kBeforeWrites, kInsideWrites, kAfterWrites, kLandings };
constexpr const char* kLandingNames[] = {"before the writes", "inside the writes",
                                         "after the writes"};

Landing LandingOf(const std::string& run_dir) {
  if (Marked(run_dir)) return kAfterWrites;
  return AnySaveFile(run_dir) ? kInsideWrites : kBeforeWrites;
}

TEST(RoleCreationKillTest, AMarkedRoleIsAlwaysWhole) {
  // A creation that runs to its end gives the whole role and the spans between its moments.
  const Outcome whole = RunCreation(kPress, Clock::duration(-1));
  ASSERT_FALSE(whole.run_dir.empty());
  ASSERT_TRUE(Marked(whole.run_dir));
  std::map<std::string, std::string> complete;
  for (const char* file : kSaveFiles) complete[file] = FileBytes(whole.run_dir + file);
  std::filesystem::remove_all(whole.run_dir);

  const std::uint32_t seed = Seed();
  SCOPED_TRACE("TW_KILL_SEED=" + std::to_string(seed));
  std::cout << "kill schedule seed " << seed << " (TW_KILL_SEED replays it)\n";
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> within(0.0, 1.0);

  // The trials take turns aiming before the first write, inside the writes and after the mark,
  // each at a random point of the span that follows its moment, so that a short run reaches
  // every kind of landing. The disk's speed varies from one creation to the next, so each span
  // is the shortest seen so far, and only its first quarter before the first write is aimed at:
  // that write is over only when its file appears, and a kill that wakes late must still come
  // before it.
  using Micros = std::chrono::duration<double, std::micro>;
  Micros shortest[kMoments];
  for (int m = kPress; m < kMoments; ++m) shortest[m] = whole.seen[m + 1] - whole.seen[m];

  int landed[kLandings] = {};
  int partial = 0;
  const int trials = TrialCount();
  for (int i = 0; i < trials; ++i) {
    const auto aim = static_cast<Moment>(i % kMoments);
    const double part = (aim == kPress ? 0.25 : 1.0) * within(random);
    const Micros delay = shortest[aim] * part;
    const Outcome o = RunCreation(aim, std::chrono::duration_cast<Clock::duration>(delay));
    for (int m = kPress; m < o.watched; ++m) {
      shortest[m] = std::min(shortest[m], Micros(o.seen[m + 1] - o.seen[m]));
    }
    ASSERT_FALSE(o.run_dir.empty());
    const Landing landing = LandingOf(o.run_dir);
    ++landed[landing];
    if (landing == kAfterWrites) {
      bool whole_role = true;
      for (const char* file : kSaveFiles) {
        if (FileBytes(o.run_dir + file) != complete[file]) whole_role = false;
      }
      if (!whole_role) ++partial;
    }
    std::filesystem::remove_all(o.run_dir);
  }
  std::cout << trials << " kills; first write " << Micros(whole.seen[kFirstWrite]).count()
            << " us, mark " << Micros(whole.seen[kMark]).count() << " us, end "
            << Micros(whole.seen[kMoments]).count() << " us after the press; landed "
            << landed[kBeforeWrites] << " before, " << landed[kInsideWrites] << " inside, "
            << landed[kAfterWrites] << " after the writes; " << partial
            << " marked but not whole\n";
  EXPECT_EQ(partial, 0);
  // Kills that all fell on one side of the writes would prove nothing about them.
  if (trials >= kLandings) {
    for (int l = 0; l < kLandings; ++l) {
      EXPECT_GT(landed[l], 0) << "no kill landed " << kLandingNames[l];
    }
  }
}

}  // namespace
}  // namespace tw
