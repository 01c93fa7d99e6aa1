/*
 * Reads this thread's capability sets, clears the two file-permission override bits from the first
 * effective word, and restores the saved sets on destruction only when the drop succeeded.
 */
#include "tests/common/without_file_override.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

namespace tw::test {

WithoutFileOverride::WithoutFileOverride() {
  m_header.version = _LINUX_CAPABILITY_VERSION_3;
  m_header.pid = 0;
  if (syscall(SYS_capget, &m_header, m_saved) != 0) return;
  __user_cap_data_struct reduced[2];
  std::memcpy(reduced, m_saved, sizeof reduced);
  reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
  m_dropped = syscall(SYS_capset, &m_header, reduced) == 0;
}

WithoutFileOverride::~WithoutFileOverride() {
  if (m_dropped) syscall(SYS_capset, &m_header, m_saved);
}

}  // namespace tw::test
