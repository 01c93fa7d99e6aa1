// Work that may run beside the caller: on a thread of its own where one can start, otherwise
// (a process limit) right here, before the call returns.
#pragma once

#include <system_error>
#include <thread>
#include <utility>

namespace tw {

// Starts `work` on a new thread and returns it, or runs it at once and returns an empty thread
// when no thread can start. Join the result when it is joinable.
template <typename Work>
std::thread StartOrRun(Work&& work) {
  try {
    return std::thread(std::forward<Work>(work));
  } catch (const std::system_error&) {
    work();
    return std::thread();
  }
}

}  // namespace tw
