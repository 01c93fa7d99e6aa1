// Whole files as bytes (the map pictures).
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "runtime/runtime.h"

namespace tw {

Bytes ReadFileBytes(std::string_view path) {
  Bytes bytes;
  if (path.empty()) return bytes;
  // Non-blocking, so that a named pipe put where a picture belongs cannot stall the game.
  const int fd = open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return bytes;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return bytes;
  }
  if (info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
  std::uint8_t buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      bytes.insert(bytes.end(), buffer, buffer + got);
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      bytes.clear();  // an unreadable file gives nothing rather than a part
      break;
    }
  }
  close(fd);
  return bytes;
}

}  // namespace tw
