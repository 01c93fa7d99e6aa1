// A temporary folder for one test, removed with everything in it when the test ends, and small
// helpers to put and get a file's bytes exactly.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tw::test {

class TempDir {
 public:
  // Inside `base`, or inside $TMPDIR (or /tmp) when `base` is empty.
  explicit TempDir(const std::string& base = {});
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder's absolute path, without a trailing separator.
  const std::string& Path() const { return m_path; }
  // The path of an entry of the folder.
  std::string File(std::string_view name) const;

 private:
  std::string m_path;
};

// The file's bytes, or nothing when it cannot be read.
std::optional<std::string> ReadFileText(const std::string& path);
// Writes the bytes as they are, replacing the file. Fails the current test when it cannot.
void WriteFileText(const std::string& path, std::string_view bytes);
bool FileExists(const std::string& path);

}  // namespace tw::test
