// The pictures the hall holds once it is open: its background, the four arrows of the direction
// pad, the map's picture and the avatar. The floors of hall creation and of the hall's memory
// decode exactly these.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "assets/embedded.h"

namespace tw::bench {

using PictureBytes = std::vector<std::uint8_t>;

inline PictureBytes ReadWholeFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return PictureBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// map_picture and avatar are files: the map's picture as the game ships it and the avatar the
// loopback server hands out.
inline std::vector<PictureBytes> HallPictures(const char* map_picture, const char* avatar) {
  std::vector<PictureBytes> pictures;
  for (std::span<const std::uint8_t> embedded :
       {assets::hall_background(), assets::arrow_up(), assets::arrow_left(), assets::arrow_right(),
        assets::arrow_down()}) {
    pictures.emplace_back(embedded.begin(), embedded.end());
  }
  pictures.push_back(ReadWholeFile(map_picture));
  pictures.push_back(ReadWholeFile(avatar));
  return pictures;
}

// The peak resident size of this process in kB, as /proc reports it.
inline long PeakResidentKb() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[256];
  long kb = -1;
  while (std::fgets(line, sizeof line, status)) {
    if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
  }
  std::fclose(status);
  return kb;
}

}  // namespace tw::bench
