// The runtime's services: run directory, INI profile store, file bytes, numbers as text, HTTP
// and random. They know no window and no control, so they build and test on their own; the
// window runtime (runtime.h) builds on them.
#pragma once

#include <string>
#include <string_view>

#include "base/bytes.h"

namespace tw {

// The executable's folder, without a trailing separator.
std::string GetRunDirectory();

// The value of a key in an INI file (Windows profile dialect, GBK on disk); default_value when
// the file, section or key is missing or the file is damaged (see FirstDamagedIniFile), and
// empty when the path, section or key is empty. Never creates a file.
std::string ReadIniValue(std::string_view path, std::string_view section, std::string_view key,
                         std::string_view default_value = {});
// What a write did: 0 when it succeeded, else its errno (EINVAL for a refused section, key or
// value, EFBIG for a damaged file or one the write would make damaged). True when it succeeded.
struct IniWriteResult {
  int error = 0;

  explicit operator bool() const { return error == 0; }
};
// Creates or replaces one key, rewriting the file atomically (through a symbolic link, to its
// target). Fails (and logs once to stderr) when the file could not be written; the file is then
// unchanged. A read-only file is not written, nor a damaged one, nor one the write would take
// past the size bound, nor a name that would read back as another: a key holding "=" or starting
// with "[" or ";", a section name holding "]", or a line break in a name or the value.
IniWriteResult WriteIniValue(std::string_view path, std::string_view section,
                             std::string_view key, std::string_view value);
// True for a section or key name of nothing but control characters and spaces, which the store
// skips around a name: such a name reads back as no name at all.
bool IsBlankIniName(std::string_view name);
// The first INI file of the run that a read or write found damaged: larger than any file the
// game makes (1 MiB). Such a file reads as if it held no keys, and a write into it fails
// without touching it, so nothing in it is lost. Empty while there is none.
std::string FirstDamagedIniFile();

// The whole file; empty when missing, unreadable or larger than any picture (it reads the map
// pictures, and a file of gigabytes must not be held in memory).
Bytes ReadFileBytes(std::string_view path);

// The leading integer of a text, after folding full-width characters; 0 when there is none.
int ToInt(std::string_view text);
std::string ToText(double value);  // "%.13g"
std::string ToText(int value);     // "%d"

// A blocking HTTP GET returning the body's bytes (empty on an empty URL or a failure before any
// byte). Dispatches no window messages while it runs.
Bytes FetchUrlBytes(std::string_view url);

// min + r mod (max - min + 1), r from the program's one linear congruential generator.
int RandomInRange(int least, int greatest);

}  // namespace tw
