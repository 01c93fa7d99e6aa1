// What a stretch of a test or benchmark costs the process: CPU time (user and system, every
// thread) and the growth of its resident peak. Header only: the benchmarks use it too.
#pragma once

#include <malloc.h>
#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace tw::test {

// CPU time this process has used so far, every thread, in seconds.
inline double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

class ProcessCost {
 public:
  // Starts measuring. Memory freed earlier stays resident with the allocator and would be
  // reused unseen: it goes back to the system first, then the resident peak is reset to what
  // is resident now, so that what the stretch allocates shows in the peak.
  ProcessCost() {
    malloc_trim(0);
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    if (clear) m_resident_start_kb = PeakResidentKb();
    m_cpu_start = ProcessCpuSeconds();
  }

  double CpuSeconds() const { return ProcessCpuSeconds() - m_cpu_start; }

  // How far the resident peak rose above what was resident at the start, in MiB; nothing where
  // the peak cannot be reset or read.
  std::optional<double> PeakGrowthMiB() const {
    const std::optional<long> peak = PeakResidentKb();
    if (!m_resident_start_kb || !peak) return std::nullopt;
    return static_cast<double>(*peak - *m_resident_start_kb) / 1024.0;
  }

 private:
  // The resident peak since the last reset, in KB.
  static std::optional<long> PeakResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return std::nullopt;
  }

  double m_cpu_start = 0;
  std::optional<long> m_resident_start_kb;
};

}  // namespace tw::test
