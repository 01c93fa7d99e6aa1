/*
 * Creates a uniquely named folder for one test with mkdtemp and deletes it with everything inside
 * on destruction, while File joins entry names onto its path. The free helpers read and write a
 * file's bytes in binary mode, and creation or write failures are reported through ADD_FAILURE
 * instead of exceptions.
 */
#include "tests/common/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace tw::test {

TempDir::TempDir(const std::string& base) {
  const char* tmpdir = std::getenv("TMPDIR");
  // An explicit base wins, then a non-empty TMPDIR, then /tmp; mkdtemp replaces the six X's in
  // place.
  std::string pattern = (!base.empty()                          ? base
                         : tmpdir != nullptr && *tmpdir != '\0' ? tmpdir
                                                                : "/tmp") +
                        std::string("/tw-test-XXXXXX");
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot create a temporary folder from " << pattern;
  }
  // Stripping trailing separators keeps File from producing a doubled slash.
  m_path = std::filesystem::absolute(pattern).lexically_normal().string();
  while (m_path.size() > 1 && m_path.back() == '/') m_path.pop_back();
}

TempDir::~TempDir() {
  // The error_code overloads keep the destructor from throwing; failures are ignored.
  std::error_code error;
  // A test may have taken away the write permission; give it back so everything can go.
  std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, error);
  std::filesystem::remove_all(m_path, error);
}

std::string TempDir::File(std::string_view name) const {
  return m_path + "/" + std::string(name);
}

std::optional<std::string> ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFileText(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing before the check makes a failed final flush count as a write failure.
  out.close();
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

bool FileExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

}  // namespace tw::test
