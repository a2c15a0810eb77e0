// The window's picture and icon images, built into the program from startmenu/art/.
#pragma once

#include <cstddef>

namespace norvex::startmenu {

struct ArtFile {
  const char* name;  // file name under startmenu/art/
  const unsigned char* data;
  size_t size;  // bytes of the file; the array holds zero padding after them
};

extern const ArtFile kArtwork[];
extern const int kArtworkCount;

// The file of that name, or nullptr.
const ArtFile* FindArt(const char* name);

}  // namespace norvex::startmenu
