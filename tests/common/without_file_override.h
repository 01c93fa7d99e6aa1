// Takes away this thread's power to read, write or search what permissions forbid, which a test
// running as root otherwise keeps: the game runs on this thread, so it meets files and folders
// the way a player's own account would. Given back on destruction.
#pragma once

#include <linux/capability.h>

namespace tw::test {

class WithoutFileOverride {
 public:
  WithoutFileOverride();
  ~WithoutFileOverride();
  WithoutFileOverride(const WithoutFileOverride&) = delete;
  WithoutFileOverride& operator=(const WithoutFileOverride&) = delete;

 private:
  __user_cap_header_struct m_header{};
  __user_cap_data_struct m_saved[2]{};
  bool m_dropped = false;
};

}  // namespace tw::test
