// Replacing a file atomically, and sweeping up the temporary files of writers killed half-way.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <charconv>
#include <set>
#include <string>
#include <string_view>

#include "runtime/ini_internal.h"

namespace tw::ini {
namespace {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

}  // namespace

// The file a write replaces: a symbolic link is followed to its target, so that the link stays
// and the file it names gets the new bytes.
bool ResolveLinks(std::string& path, Failure& error) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
    char target[PATH_MAX];
    const ssize_t size = readlink(path.c_str(), target, sizeof target);
    if (size < 0 || static_cast<std::size_t>(size) >= sizeof target) {
      error = FromErrno("readlink", size < 0 ? errno : ENAMETOOLONG);
      return false;
    }
    const std::string_view link(target, static_cast<std::size_t>(size));
    path = link.front() == '/' ? std::string(link) : FolderOf(path) + std::string(link);
  }
  error = FromErrno("", ELOOP);
  return false;
}

// A file the player made read-only stays as it is, even for root, whom the permissions alone
// would not stop from replacing it.
bool MayReplace(const std::string& path, Failure& error) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return true;  // a new file, or a failure the read reports
  if ((info.st_mode & 0222) == 0) {
    error = FromErrno("the file is read-only", EACCES);
    return false;
  }
  if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    error = FromErrno("");
    return false;
  }
  return true;
}

namespace {

constexpr std::string_view kTempPrefix = ".tw-ini-";
constexpr std::string_view kTempSuffix = ".tmp";

// The writer's pid in a temporary file's name ".tw-ini-<pid>-<n>.tmp", or 0.
pid_t TempFileOwner(std::string_view name) {
  if (!name.starts_with(kTempPrefix) || !name.ends_with(kTempSuffix)) return 0;
  name.remove_prefix(kTempPrefix.size());
  name.remove_suffix(kTempSuffix.size());
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
  if (error != std::errc() || pid <= 0 || end == name.data() + name.size() || *end != '-') {
    return 0;
  }
  return pid;
}

std::set<std::string> g_swept_folders;

// A writer killed half-way leaves its temporary file behind. The first write of a run into a
// folder removes those of writers that no longer run, so they cannot pile up.
void RemoveStaleTempFiles(const std::string& folder) {
  if (!g_swept_folders.insert(folder).second) return;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  const pid_t self = getpid();
  while (const dirent* entry = readdir(dir)) {
    const pid_t owner = TempFileOwner(entry->d_name);
    if (owner > 0 && owner != self && kill(owner, 0) != 0 && errno == ESRCH) {
      unlinkat(dirfd(dir), entry->d_name, 0);
    }
  }
  closedir(dir);
}

}  // namespace

// Replaces the file with `bytes` so that at every moment the path holds either the old or the
// new file whole: the bytes go to a temporary file in the same folder, reach the disk, and the
// temporary file is renamed over the old one.
bool ReplaceFileAtomically(const std::string& path, std::string_view bytes, Failure& error) {
  const std::string folder = FolderOf(path);
  RemoveStaleTempFiles(folder);
  static unsigned counter = 0;

  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = folder + std::string(kTempPrefix) + std::to_string(getpid()) + "-" +
           std::to_string(counter++) + std::string(kTempSuffix);
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = FromErrno("cannot create a temporary file");
    return false;
  }

  // Keep the permissions of the file being replaced.
  struct stat old_info;
  if (stat(path.c_str(), &old_info) == 0) fchmod(fd, old_info.st_mode & 07777);

  bool ok = WriteAll(fd, bytes);
  if (!ok) error = FromErrno("write");
  if (ok && fsync(fd) != 0) {
    error = FromErrno("fsync");
    ok = false;
  }
  if (close(fd) != 0 && ok) {
    error = FromErrno("close");
    ok = false;
  }
  if (ok && rename(temp.c_str(), path.c_str()) != 0) {
    error = FromErrno("rename");
    ok = false;
  }
  if (!ok) unlink(temp.c_str());
  // The folder is not synced: that would only make the rename itself durable against a power
  // cut, at the price of doubling every write's time, and without it a power cut still leaves
  // the old file or the new one whole.
  return ok;
}

}  // namespace tw::ini
