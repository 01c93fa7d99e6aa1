// Writes keys to a few INI files in an endless loop, for the crash-safety test, which kills it
// at random moments. After each write it puts one byte on stdout, so the test can tell how far
// it got.
//
//   ini_writer FOLDER FILES KEYS
//
// Round r writes, for each key j and each file f, the value "<r>-值<j>" to key "键<j>" of
// section "段<j % 3>" of FOLDER/f<f>.tnw. Keys first appear in the order 0, 1, 2, ...
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/services_api.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: ini_writer FOLDER FILES KEYS\n");
    return 2;
  }
  const std::string folder = argv[1];
  const int files = std::atoi(argv[2]);
  const int keys = std::atoi(argv[3]);
  for (long round = 0;; ++round) {
    for (int key = 0; key < keys; ++key) {
      for (int file = 0; file < files; ++file) {
        const std::string path = folder + "/f" + std::to_string(file) + ".tnw";
        const std::string section = "段" + std::to_string(key % 3);
        const std::string name = "键" + std::to_string(key);
        const std::string value = std::to_string(round) + "-值" + std::to_string(key);
        if (!tw::WriteIniValue(path, section, name, value)) return 1;
        const char tick = '.';
        if (write(STDOUT_FILENO, &tick, 1) != 1) return 1;
      }
    }
  }
}
