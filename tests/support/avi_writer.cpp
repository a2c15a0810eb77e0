/*
 * Builds AVI files in memory for tests. RIFF and LIST containers are opened with a placeholder
 * size that is patched once their content is written, and plain chunks take a declared size that
 * may differ from their data. WriteAvi writes the header list with one stream list per stream,
 * then the movi list with samples interleaved round by round. As Options asks, it may split the
 * rest into an AVIX RIFF, group rounds in 'rec ' lists, add idx1, misstate sizes or cut the file
 * short. TempAviPath and WriteFileBytes put the result on disk in one temporary folder per
 * process.
 */
#include "tests/support/avi_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace avitest {

namespace {

// RIFF numbers are little-endian, lowest byte first.
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
// Copies exactly four characters and no terminator.
void PutFcc(std::vector<uint8_t>& b, const char* s) { b.insert(b.end(), s, s + 4); }
void Patch32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Opens a LIST or RIFF; returns where its size goes.
size_t OpenList(std::vector<uint8_t>& b, const char* id, const char* type) {
  PutFcc(b, id);
  const size_t at = b.size();
  Put32(b, 0);
  PutFcc(b, type);
  return at;
}
// The size counts everything after the size field, the list type included: a size field at offset
// 4 with 100 bytes written gives 92.
void CloseList(std::vector<uint8_t>& b, size_t at) { Patch32(b, at, static_cast<uint32_t>(b.size() - at - 4)); }

// declared goes into the header unchanged, so it may disagree with data; an odd-sized payload gets
// one pad byte that the size does not count.
void Chunk(std::vector<uint8_t>& b, const char* id, const std::vector<uint8_t>& data, uint32_t declared) {
  PutFcc(b, id);
  Put32(b, declared);
  b.insert(b.end(), data.begin(), data.end());
  if (data.size() & 1) b.push_back(0);
}

std::vector<uint8_t> StreamHeader(const Stream& s) {
  std::vector<uint8_t> h;
  // The FourCC is the four bytes of type in memory order.
  PutFcc(h, reinterpret_cast<const char*>(&s.type));
  Put32(h, s.handler);
  Put32(h, 0);               // flags
  Put16(h, 0), Put16(h, 0);  // priority, language
  Put32(h, 0);               // initial frames
  Put32(h, s.scale), Put32(h, s.rate);
  Put32(h, 0);  // start
  // dwLength: an explicit length wins, and -1 takes the sample count.
  Put32(h, static_cast<uint32_t>(s.length >= 0 ? s.length : static_cast<int64_t>(s.samples.size())));
  Put32(h, 0), Put32(h, 0xFFFFFFFF), Put32(h, 0);  // buffer size, quality, sample size
  // rcFrame as four zero 16-bit values, bringing the header to 56 bytes.
  for (int i = 0; i < 4; ++i) Put16(h, 0);
  return h;
}

}  // namespace

std::vector<uint8_t> FormatBytes(const BITMAPINFOHEADER& header) {
  std::vector<uint8_t> b(sizeof header);
  std::memcpy(b.data(), &header, sizeof header);
  return b;
}

std::vector<uint8_t> BitmapFormat(int32_t width, int32_t height, uint16_t bitCount, DWORD compression) {
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = bitCount;
  h.biCompression = compression;
  // Computed in 64 bits: 24 bits at 320 x 240 gives 230400.
  h.biSizeImage = static_cast<DWORD>(int64_t{bitCount} * width * height / 8);
  return FormatBytes(h);
}

Stream VideoStream(std::vector<uint8_t> format, std::vector<std::vector<uint8_t>> samples, uint32_t rate) {
  Stream s;
  s.format = std::move(format);
  s.samples = std::move(samples);
  s.rate = rate;
  return s;
}

std::vector<uint8_t> WriteAvi(const std::vector<Stream>& streams, const Options& options) {
  std::vector<uint8_t> b;
  const size_t riff = OpenList(b, "RIFF", "AVI ");
  const size_t hdrl = OpenList(b, "LIST", "hdrl");
  std::vector<uint8_t> avih(56, 0);
  // Only the low byte of the stream count is written; every other main header field stays zero.
  avih[24] = static_cast<uint8_t>(streams.size());  // dwStreams
  Chunk(b, "avih", avih, 56);
  for (const Stream& s : streams) {
    const size_t strl = OpenList(b, "LIST", "strl");
    Chunk(b, "strh", StreamHeader(s), 56);
    if (s.hasFormat) Chunk(b, "strf", s.format, static_cast<uint32_t>(s.format.size()));
    Chunk(b, "JUNK", std::vector<uint8_t>(6, 0), 6);  // skipped
    CloseList(b, strl);
  }
  CloseList(b, hdrl);

  size_t rounds = 0;
  // There are as many rounds as the longest stream has samples; shorter streams have no chunk in
  // later rounds.
  for (const Stream& s : streams) rounds = std::max(rounds, s.samples.size());
  struct IndexEntry {
    char id[4];
    uint32_t offset, size;
  };
  std::vector<IndexEntry> index;
  size_t list = OpenList(b, "LIST", "movi");
  // Index offsets are measured from the first byte after the 'movi' type, so the first sample
  // chunk sits at offset 0.
  size_t moviData = list + 8;
  size_t outer = riff;
  int sampleNumber = 0;
  for (size_t r = 0; r < rounds; ++r) {
    // At round avixAfter the movi list and the current RIFF are closed so their sizes are final,
    // and the remaining rounds go into a new 'AVIX' RIFF; avixAfter 0 leaves the first movi empty.
    if (options.avixAfter >= 0 && r == static_cast<size_t>(options.avixAfter)) {
      CloseList(b, list);
      CloseList(b, outer);
      outer = OpenList(b, "RIFF", "AVIX");
      list = OpenList(b, "LIST", "movi");
    }
    size_t rec = 0;
    // Only rounds whose number is a multiple of recGroup are wrapped: with recGroup 2, rounds 0, 2
    // and 4 sit in 'rec ' lists and rounds 1 and 3 do not.
    const bool grouped = options.recGroup > 0 && r % options.recGroup == 0;
    if (grouped) rec = OpenList(b, "LIST", "rec ");
    for (size_t n = 0; n < streams.size(); ++n) {
      const Stream& s = streams[n];
      if (r >= s.samples.size()) continue;
      char id[5];
      // Chunk ids are the stream number modulo 100 in two digits plus the suffix, such as "01dc"
      // for stream 1.
      std::snprintf(id, sizeof id, "%02d%c%c", static_cast<int>(n % 100), s.suffix[0], s.suffix[1]);
      const uint32_t size = static_cast<uint32_t>(s.samples[r].size());
      // sampleNumber counts chunks across all streams in write order. The chosen chunk declares 1
      // GiB while only its real bytes follow, and the index keeps the real size.
      const uint32_t declared = sampleNumber++ == options.oversizedSample ? (1u << 30) : size;
      index.push_back({{id[0], id[1], id[2], id[3]}, static_cast<uint32_t>(b.size() - moviData), size});
      Chunk(b, id, s.samples[r], declared);
    }
    if (grouped) CloseList(b, rec);
  }
  CloseList(b, list);
  // idx1 is written only when the file stayed a single RIFF.
  if (options.idx1 && outer == riff) {
    std::vector<uint8_t> idx;
    for (const IndexEntry& e : index) {
      PutFcc(idx, e.id);
      Put32(idx, 0x10), Put32(idx, e.offset), Put32(idx, e.size);
    }
    Chunk(b, "idx1", idx, static_cast<uint32_t>(idx.size()));
  }
  CloseList(b, outer);
  // Rewrites the first RIFF's size after all closing, as the bytes after its first eight plus the
  // extra: a 1000-byte file with 16 extra declares 1008.
  if (options.riffSizeExtra != 0) Patch32(b, riff, static_cast<uint32_t>(b.size() - 8 + options.riffSizeExtra));
  // Cutting comes last, so every size above still describes the whole file.
  if (options.truncateAt != 0 && options.truncateAt < b.size()) b.resize(options.truncateAt);
  return b;
}

std::string TempAviPath(const std::string& name) {
  // The folder is made once, on the first call, and removed by an atexit handler; made is static
  // so the handler, which captures nothing, can reach it.
  static const std::string dir = [] {
    char tmpl[] = "/tmp/norvex-avi-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) throw std::runtime_error("no temporary folder");
    static std::string made = tmpl;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(made, ignored);
    });
    return made;
  }();
  return dir + "/" + name;
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  // Binary and truncating, so the file holds exactly these bytes.
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace avitest
