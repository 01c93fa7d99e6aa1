// The INI store against its floors: reading one key of an unchanged 20-key save file (which the
// store answers from its parsed copy after one stat) against a bare open + read + close of it,
// and a WriteIniValue against a bare atomic rewrite (temporary file, write, fsync, rename) of
// the same bytes. Prints each ratio at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "runtime/services_api.h"

namespace {

class Folder {
 public:
  Folder() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/tw-bench-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) m_path = pattern;
  }
  ~Folder() {
    std::error_code error;
    std::filesystem::remove_all(m_path, error);
  }
  std::string File(const char* name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

Folder& BenchFolder() {
  static Folder folder;
  return folder;
}

// A role file of 20 keys, as the game leaves it.
std::string RoleFile() {
  static const std::string path = [] {
    const std::string file = BenchFolder().File("js.tnw");
    const char* sections[] = {"个人信息", "军衔", "地图", "属性", "进度"};
    for (int i = 0; i < 20; ++i) {
      tw::WriteIniValue(file, sections[i % 5], "键" + std::to_string(i), tw::ToText(126 + i * 6.3));
    }
    // A file changed within the last timestamp tick is read again at every read; the benchmark
    // is about a file the game wrote a while ago.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return file;
  }();
  return path;
}

std::string ReadBare(const std::string& path) {
  std::string bytes;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  char buffer[16384];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, got);
  close(fd);
  return bytes;
}

void BM_ReadIniValue(benchmark::State& state) {
  const std::string path = RoleFile();
  for (auto _ : state) benchmark::DoNotOptimize(tw::ReadIniValue(path, "进度", "键19"));
}
BENCHMARK(BM_ReadIniValue);

void BM_BareRead(benchmark::State& state) {
  const std::string path = RoleFile();
  for (auto _ : state) benchmark::DoNotOptimize(ReadBare(path));
}
BENCHMARK(BM_BareRead);

void BM_WriteIniValue(benchmark::State& state) {
  const std::string path = RoleFile();
  int i = 0;
  for (auto _ : state) tw::WriteIniValue(path, "属性", "键13", std::to_string(i++ % 10));
}
BENCHMARK(BM_WriteIniValue)->UseRealTime();

void BM_BareAtomicRewrite(benchmark::State& state) {
  const std::string path = RoleFile();
  const std::string bytes = ReadBare(path);
  const std::string temp = path + ".tmp";
  for (auto _ : state) {
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    benchmark::DoNotOptimize(write(fd, bytes.data(), bytes.size()));
    fsync(fd);
    close(fd);
    rename(temp.c_str(), path.c_str());
  }
}
BENCHMARK(BM_BareAtomicRewrite)->UseRealTime();

// Keeps each benchmark's time per iteration so the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatio(const char* what, const std::string& measured, const std::string& floor) {
    const auto a = m_times.find(measured);
    const auto b = m_times.find(floor);
    if (a == m_times.end() || b == m_times.end() || b->second <= 0) return;
    std::printf("%-40s %8.2fx  (%s / %s)\n", what, a->second / b->second, measured.c_str(),
                floor.c_str());
  }

 private:
  std::map<std::string, double> m_times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  reporter.PrintRatio("read one key / bare read", "BM_ReadIniValue", "BM_BareRead");
  reporter.PrintRatio("write one key / bare atomic rewrite", "BM_WriteIniValue/real_time",
                      "BM_BareAtomicRewrite/real_time");
  benchmark::Shutdown();
  return 0;
}
