// Whole files as bytes: the map pictures, and the INI store's files.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "runtime/services.h"
#include "runtime/services_api.h"

namespace tw {
namespace {

// A file of more than limit bytes gives nothing (EFBIG).
template <typename Buffer>
int ReadInto(const std::string& path, Buffer& out, struct stat& info, std::size_t limit) {
  out.clear();
  // Non-blocking, so that a named pipe put where a file belongs cannot stall the game.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  int error = 0;
  if (fstat(fd, &info) != 0) {
    error = errno;
  } else if (!S_ISREG(info.st_mode)) {
    error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
  } else if (static_cast<std::uintmax_t>(info.st_size) > limit) {
    error = EFBIG;
  } else {
    // Room for the whole file at once: growing chunk by chunk copied a large file over and over.
    if (info.st_size > 0) out.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
      const ssize_t got = read(fd, buffer, sizeof buffer);
      if (got > 0) {
        out.insert(out.end(), buffer, buffer + got);
        if (out.size() > limit) {  // it grew while being read
          error = EFBIG;
          out.clear();
          break;
        }
      } else if (got == 0) {
        break;
      } else if (errno != EINTR) {
        error = errno;
        out.clear();  // an unreadable file gives nothing rather than a part
        break;
      }
    }
  }
  close(fd);
  return error;
}

}  // namespace

int ReadWholeFile(const std::string& path, std::string& out, struct stat& info, std::size_t limit) {
  return ReadInto(path, out, info, limit);
}

Bytes ReadFileBytes(std::string_view path) {
  Bytes bytes;
  struct stat info;
  if (!path.empty()) ReadInto(std::string(path), bytes, info, kMaxPictureFileBytes);
  return bytes;
}

}  // namespace tw
