// What a stretch of a test costs the process: CPU time (user and system, every thread) and the
// growth of its resident peak. The peak is reset at the start where the kernel allows it.
#pragma once

#include <optional>

namespace tw::test {

class ProcessCost {
 public:
  // Starts measuring: hands memory the allocator keeps free back to the system, then resets the
  // resident peak to what is resident now.
  ProcessCost();

  double CpuSeconds() const;
  // How far the resident peak rose above what was resident at the start, in MiB; nothing where
  // the peak cannot be reset or read.
  std::optional<double> PeakGrowthMiB() const;

 private:
  double m_cpu_start = 0;
  std::optional<long> m_resident_start_kb;
};

// CPU time this process has used so far, every thread, in seconds.
double ProcessCpuSeconds();

}  // namespace tw::test
