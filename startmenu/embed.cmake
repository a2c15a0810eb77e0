# cmake -DOUTPUT=file.cpp -DINPUTS="a;b" -P embed.cmake: writes a C++ source that holds each input file
# as a byte array (ArtFile table of startmenu/artwork.h). Each array ends in zero padding, so a decoder
# that reads ahead in whole blocks stays inside it.
set(padding 4096)
set(arrays "")
set(table "")
set(index 0)
foreach(input IN LISTS INPUTS)
  get_filename_component(name ${input} NAME)
  file(SIZE ${input} size)
  file(READ ${input} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  math(EXPR total "${size} + ${padding}")
  string(APPEND arrays "alignas(16) const unsigned char kFile${index}[${total}] = {${bytes}};\n")
  string(APPEND table "    {\"${name}\", kFile${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT}.tmp "// Made at build time by startmenu/embed.cmake from startmenu/art/.\n"
  "#include \"startmenu/artwork.h\"\n\n#include <cstring>\n\nnamespace norvex::startmenu {\n\n"
  "namespace {\n${arrays}}  // namespace\n\n"
  "const ArtFile kArtwork[] = {\n${table}};\nconst int kArtworkCount = ${index};\n\n"
  "const ArtFile* FindArt(const char* name) {\n"
  "  for (int i = 0; i < kArtworkCount; ++i) {\n"
  "    if (std::strcmp(kArtwork[i].name, name) == 0) return &kArtwork[i];\n"
  "  }\n  return nullptr;\n}\n\n}  // namespace norvex::startmenu\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
