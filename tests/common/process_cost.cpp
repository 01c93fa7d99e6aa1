#include "tests/common/process_cost.h"

#include <malloc.h>
#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace tw::test {
namespace {

// The resident peak since the last reset, in KB.
std::optional<long> PeakResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return std::nullopt;
}

bool ResetPeakResident() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

}  // namespace

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

ProcessCost::ProcessCost() {
  // Memory freed earlier stays resident with the allocator and would be reused unseen: it goes
  // back to the system first, so that what the span allocates shows in the peak.
  malloc_trim(0);
  if (ResetPeakResident()) m_resident_start_kb = PeakResidentKb();
  m_cpu_start = ProcessCpuSeconds();
}

double ProcessCost::CpuSeconds() const {
  return ProcessCpuSeconds() - m_cpu_start;
}

std::optional<double> ProcessCost::PeakGrowthMiB() const {
  const std::optional<long> peak = PeakResidentKb();
  if (!m_resident_start_kb || !peak) return std::nullopt;
  return static_cast<double>(*peak - *m_resident_start_kb) / 1024.0;
}

}  // namespace tw::test
