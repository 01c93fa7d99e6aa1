// The run directory: the executable's folder, where the save files and the content live.
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "runtime/services.h"
#include "runtime/services_api.h"

namespace tw {
namespace {

// Like every service, it runs on the game's one thread.
bool g_known = false;
bool g_pinned = false;  // set by tests: InitRunDirectory keeps it
std::string g_run_directory;
int g_lock = -1;  // the run directory, open for as long as this process holds it

// The executable's folder without a trailing separator. The root folder gives an empty text,
// so that the store's paths (the run directory followed by "/js.tnw") land in the root itself.
bool FindExecutableFolder(std::string& folder) {
  std::string path(PATH_MAX, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return false;
  path.resize(static_cast<std::size_t>(length));
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return false;
  folder = path.substr(0, slash);
  return true;
}

std::string CurrentFolder() {
  std::string path(PATH_MAX, '\0');
  if (getcwd(path.data(), path.size()) == nullptr) return ".";
  path.resize(path.find('\0'));
  return path == "/" ? std::string() : path;
}

}  // namespace

bool InitRunDirectory() {
  if (g_pinned) return chdir(g_run_directory.empty() ? "/" : g_run_directory.c_str()) == 0;
  std::string folder;
  bool ok = FindExecutableFolder(folder);
  if (ok && chdir(folder.empty() ? "/" : folder.c_str()) != 0) ok = false;
  if (!ok) {
    std::fprintf(stderr, "tarnwyld: cannot enter the executable's folder; using the current one\n");
    folder = CurrentFolder();
  }
  g_run_directory = folder;
  g_known = true;
  return ok;
}

void SetRunDirectoryForTesting(std::string dir) {
  g_run_directory = std::move(dir);
  g_known = true;
  g_pinned = true;
}

bool LockRunDirectory() {
  // A lock belongs to its open descriptor, not to the process: a second one of our own on the
  // same folder would be refused like another copy, so the old one goes first.
  UnlockRunDirectory();
  const std::string folder = GetRunDirectory();
  // Close-on-exec, so no program started from the game inherits the folder's lock.
  const int fd = open(folder.empty() ? "/" : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder we may not read cannot be locked this way; the game still plays from it.
  if (fd < 0) return true;
  int result;
  do {
    result = flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) {
    g_lock = fd;
    return true;
  }
  const int error = errno;
  close(fd);
  // Only a holder refuses the game. Some file systems (network ones) lock no folders
  // (EOPNOTSUPP, ENOLCK, EBADF): there the game runs unguarded rather than not at all.
  return error != EWOULDBLOCK;
}

void UnlockRunDirectory() {
  if (g_lock < 0) return;
  close(g_lock);
  g_lock = -1;
}

std::string GetRunDirectory() {
  if (!g_known) {
    // Asked before the runtime started (a tool or a test): the folder is still the
    // executable's, but the current directory is left alone.
    if (!FindExecutableFolder(g_run_directory)) g_run_directory = CurrentFolder();
    g_known = true;
  }
  return g_run_directory;
}

}  // namespace tw
