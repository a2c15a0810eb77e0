/*
 * Reads RIFF 'AVI ' files without ever writing them. AVIFileOpenA opens the file, measures it and
 * runs a Parser that walks the RIFF tree once. The walk stores each stream's 'strh' header and
 * 'strf' format, and the offset and size of every movi sample chunk. The file object keeps its
 * FILE open so that AVIStreamRead can fetch sample bytes later. A stream from AVIFileGetStream
 * points into its file's stream list and holds a reference to the file, so the file is destroyed
 * only after its last stream and its own reference are released. Atomic counters track live files,
 * live streams and the init depth for tests.
 */
#include "platform/avifile/avifile.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Files and streams are counted up on creation and down in Destroy or AVIStreamRelease;
// g_initDepth counts the AVIFileInit calls not yet matched by AVIFileExit.
std::atomic<int32_t> g_liveFiles{0}, g_liveStreams{0}, g_initDepth{0};

// These are compared with Le32 of the id bytes as stored, which puts the id's first character in
// the low byte.
constexpr DWORD kRiff = MakeFourCC('R', 'I', 'F', 'F');
constexpr DWORD kList = MakeFourCC('L', 'I', 'S', 'T');
constexpr DWORD kAvi = MakeFourCC('A', 'V', 'I', ' ');
constexpr DWORD kAvix = MakeFourCC('A', 'V', 'I', 'X');
constexpr DWORD kHdrl = MakeFourCC('h', 'd', 'r', 'l');
constexpr DWORD kStrl = MakeFourCC('s', 't', 'r', 'l');
constexpr DWORD kStrh = MakeFourCC('s', 't', 'r', 'h');
constexpr DWORD kStrf = MakeFourCC('s', 't', 'r', 'f');
constexpr DWORD kMovi = MakeFourCC('m', 'o', 'v', 'i');
constexpr DWORD kRec = MakeFourCC('r', 'e', 'c', ' ');

constexpr int kMaxStreams = 100;  // chunk ids carry the stream number in two decimal digits
constexpr int kMaxRecDepth = 4;   // 'rec ' lists inside 'rec ' lists

constexpr UINT kWriteModes = 0x0001 | 0x0002 | 0x1000;  // OF_WRITE, OF_READWRITE, OF_CREATE

// One movi sample chunk: the offset of its data (past the 8-byte chunk header) and its declared
// size, without any pad byte.
struct Sample {
  uint64_t offset;
  uint32_t size;
};

// What one 'strl' list gave. Only its first 'strh' and first 'strf' are kept, and the flags tell
// whether each was seen. The samples are filled only after the whole file has been walked.
struct StreamData {
  AVISTREAMHEADER header{};
  bool hasHeader = false;
  bool hasFormat = false;
  std::vector<uint8_t> format;
  std::vector<Sample> samples;
};

// Little-endian 32 bits, the same on any host byte order.
uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

}  // namespace

// Holds the FILE that sample reads go to, the file size that bounds the walk, and the streams in
// 'strl' order; refs starts at 1 for the opener.
struct IAVIFile {
  ULONG refs = 1;
  FILE* file = nullptr;
  uint64_t size = 0;
  std::vector<StreamData> streams;
};

// data points into owner->streams, which does not change after the open, and the reference held on
// owner keeps that list alive.
struct IAVIStream {
  ULONG refs = 1;
  IAVIFile* owner = nullptr;
  const StreamData* data = nullptr;
};

namespace {

// A short read counts as failure, and a zero-byte read does not touch the file at all.
bool ReadAt(FILE* f, uint64_t offset, void* buffer, size_t n) {
  if (n == 0) return true;
  if (fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
  return std::fread(buffer, 1, n, f) == n;
}

// Walks the RIFF structure of one file. Every list is bounded by its parent; a chunk whose data runs
// past its parent ends that parent's walk (a truncated file keeps the chunks it holds whole).
struct Parser {
  IAVIFile* avi;
  // Samples are sorted by the two-digit number in their chunk id, one vector for each of 00 to 99,
  // before it is known how many streams exist; Run hands vector i to stream i.
  std::vector<std::vector<Sample>> byNumber = std::vector<std::vector<Sample>>(kMaxStreams);
  bool failed = false;  // a read error or no memory

  // Calls leaf(id, offset, size) and list(type, begin, end) for each child of [begin, end).
  template <typename Leaf, typename List>
  void Children(uint64_t begin, uint64_t end, Leaf leaf, List list) {
    uint64_t pos = begin;
    // The end >= 8 test keeps end - 8 from wrapping, and a child is read only when its 8-byte
    // header lies inside the range.
    while (!failed && end >= 8 && pos <= end - 8) {
      // Room for the 8-byte chunk header plus a LIST's 4-byte type.
      uint8_t head[12];
      if (!ReadAt(avi->file, pos, head, 8)) {
        failed = true;
        return;
      }
      const DWORD id = Le32(head);
      const uint32_t size = Le32(head + 4);
      const uint64_t dataEnd = pos + 8 + size;
      // A LIST with room for its type is handed on with its range cut to the parent's end, so it
      // cannot claim bytes beyond its parent; a LIST smaller than 4 bytes is treated as a plain
      // chunk.
      if (id == kList && size >= 4) {
        if (!ReadAt(avi->file, pos + 8, head + 8, 4)) {
          failed = true;
          return;
        }
        list(Le32(head + 8), pos + 12, std::min(dataEnd, end));
      } else {
        // A chunk cut off by its parent's end stops that parent's walk, and the chunks before it
        // are kept.
        if (dataEnd > end) return;
        leaf(id, pos + 8, size);
      }
      // Chunk data is padded to an even length: a 5-byte chunk at 100 puts the next header at 114,
      // that is 100 + 8 + 5 + 1.
      pos = dataEnd + (size & 1);
    }
  }

  static void Skip(DWORD, uint64_t, uint32_t) {}
  static void SkipList(DWORD, uint64_t, uint64_t) {}

  void StreamList(uint64_t begin, uint64_t end) {
    // Beyond 100 streams, further 'strl' lists are ignored, so every stream index has its own
    // byNumber slot.
    if (avi->streams.size() >= kMaxStreams) return;
    StreamData s;
    Children(
        begin, end,
        [&](DWORD id, uint64_t offset, uint32_t size) {
          if (id == kStrh && !s.hasHeader) {
            // fcc and cb, the first 8 bytes of AVISTREAMHEADER, are the chunk's own id and size
            // and are set below, so the data fills the header from fccType on. A short 'strh'
            // leaves the rest zero and a long one is cut off.
            const size_t n = std::min<size_t>(size, sizeof(AVISTREAMHEADER) - 8);
            if (!ReadAt(avi->file, offset, &s.header.fccType, n)) failed = true;
            s.header.fcc = kStrh;
            s.header.cb = size;
            s.hasHeader = true;
          } else if (id == kStrf && !s.hasFormat) {
            try {
              // A huge declared size can fail the allocation; that is recorded as failure rather
              // than thrown.
              s.format.resize(size);
            } catch (const std::bad_alloc&) {
              failed = true;
              return;
            }
            if (!ReadAt(avi->file, offset, s.format.data(), size)) failed = true;
            s.hasFormat = true;
          }
        },
        SkipList);
    // The stream is kept even without 'strh' or 'strf', so stream numbers follow the order of the
    // 'strl' lists.
    avi->streams.push_back(std::move(s));
  }

  void HeaderList(uint64_t begin, uint64_t end) {
    Children(begin, end, Skip, [&](DWORD type, uint64_t b, uint64_t e) {
      if (type == kStrl) StreamList(b, e);
    });
  }

  void MovieList(uint64_t begin, uint64_t end, int depth) {
    Children(
        begin, end,
        [&](DWORD id, uint64_t offset, uint32_t size) {
          // c(0) is the first character of the id as it appears in the file.
          const auto c = [id](int i) { return static_cast<char>((id >> (8 * i)) & 0xFF); };
          if (c(0) < '0' || c(0) > '9' || c(1) < '0' || c(1) > '9') return;
          // Only NNdc, NNdb and NNwb chunks are samples; chunks with any other id are passed over.
          const bool sample = (c(2) == 'd' && (c(3) == 'c' || c(3) == 'b')) || (c(2) == 'w' && c(3) == 'b');
          if (!sample) return;
          // For example, '03wb' gives sample number 3 for stream 3.
          const int number = (c(0) - '0') * 10 + (c(1) - '0');
          try {
            byNumber[number].push_back({offset, size});
          } catch (const std::bad_alloc&) {
            failed = true;
          }
        },
        [&](DWORD type, uint64_t b, uint64_t e) {
          // Nested 'rec ' lists are followed up to kMaxRecDepth levels; deeper ones are skipped
          // whole.
          if (type == kRec && depth < kMaxRecDepth) MovieList(b, e, depth + 1);
        });
  }

  // The top level: RIFF 'AVI ' first, then any RIFF 'AVIX' extensions.
  HRESULT Run() {
    uint64_t pos = 0;
    bool first = true;
    // The same wrap guard as in Children, here for the 12-byte RIFF header with its form type.
    while (!failed && avi->size >= 12 && pos <= avi->size - 12) {
      uint8_t head[12];
      if (!ReadAt(avi->file, pos, head, 12)) return AVIERR_FILEREAD;
      const uint32_t size = Le32(head + 4);
      // Anything but a RIFF header with room for its form type ends the walk, and trailing bytes
      // are ignored.
      if (Le32(head) != kRiff || size < 4) break;
      const DWORD form = Le32(head + 8);
      // A RIFF that claims more than the file holds is walked only up to the file's end.
      const uint64_t end = std::min<uint64_t>(pos + 8 + size, avi->size);
      if (first && form != kAvi) return AVIERR_BADFORMAT;
      // Later RIFFs count only when their form is 'AVIX', and their hdrl is never read because
      // first is false by then.
      if (first || form == kAvix) {
        Children(pos + 12, end, Skip, [&](DWORD type, uint64_t b, uint64_t e) {
          if (type == kHdrl && first) HeaderList(b, e);
          if (type == kMovi) MovieList(b, e, 0);
        });
      }
      first = false;
      // The next RIFF starts after the padded end of this one, even when that end lies past the
      // file.
      pos = pos + 8 + size + (size & 1);
    }
    if (failed) return AVIERR_FILEREAD;
    // first is still true when not even one RIFF header was read, for example in a file under 12
    // bytes.
    if (first) return AVIERR_BADFORMAT;
    // Chunks whose number has no stream stay behind in byNumber and are dropped with the parser.
    for (size_t i = 0; i < avi->streams.size(); ++i) avi->streams[i].samples = std::move(byNumber[i]);
    return AVIERR_OK;
  }
};

// Used both for failed opens and for the last release; it decrements the counter that AVIFileOpenA
// incremented.
void Destroy(IAVIFile* f) {
  if (f->file != nullptr) std::fclose(f->file);
  delete f;
  --g_liveFiles;
}

}  // namespace

extern "C" {

void WINAPI AVIFileInit(void) { ++g_initDepth; }

// Decrements only above zero, retrying when another thread changed the depth (the failed exchange
// reloads depth); an unmatched AVIFileExit leaves the depth at 0.
void WINAPI AVIFileExit(void) {
  int32_t depth = g_initDepth.load();
  while (depth > 0 && !g_initDepth.compare_exchange_weak(depth, depth - 1)) {}
}

HRESULT WINAPI AVIFileOpenA(PAVIFILE* ppfile, LPCSTR szFile, UINT uMode, CLSID* lpHandler) {
  if (ppfile == nullptr) return AVIERR_BADPARAM;
  *ppfile = nullptr;
  if (g_initDepth.load() <= 0) return AVIERR_ERROR;
  if (szFile == nullptr || lpHandler != nullptr) return AVIERR_BADPARAM;
  // Any write or create bit refuses the open, because the file is only ever read.
  if (uMode & kWriteModes) return AVIERR_READONLY;
  IAVIFile* f = new (std::nothrow) IAVIFile;
  if (f == nullptr) return AVIERR_MEMORY;
  // Counted before fopen so that Destroy on the failure paths below balances it.
  ++g_liveFiles;
  f->file = std::fopen(szFile, "rb");
  if (f->file == nullptr) {
    Destroy(f);
    return AVIERR_FILEOPEN;
  }
  if (fseeko(f->file, 0, SEEK_END) != 0) {
    Destroy(f);
    return AVIERR_FILEREAD;
  }
  const off_t size = ftello(f->file);
  // If ftello fails (-1), the size becomes 0, the walk finds no RIFF, and the open ends in
  // AVIERR_BADFORMAT.
  f->size = size < 0 ? 0 : static_cast<uint64_t>(size);
  HRESULT r;
  // Building the parser allocates 100 vectors; a bad_alloc from that or from a stream push_back
  // becomes AVIERR_MEMORY.
  try {
    Parser parser{f};
    r = parser.Run();
  } catch (const std::bad_alloc&) {
    r = AVIERR_MEMORY;
  }
  if (r != AVIERR_OK) {
    Destroy(f);
    return r;
  }
  *ppfile = f;
  return AVIERR_OK;
}

ULONG WINAPI AVIFileAddRef(PAVIFILE pfile) { return pfile == nullptr ? 0 : ++pfile->refs; }

ULONG WINAPI AVIFileRelease(PAVIFILE pfile) {
  if (pfile == nullptr) return 0;
  const ULONG left = --pfile->refs;
  if (left == 0) Destroy(pfile);
  return left;
}

HRESULT WINAPI AVIFileGetStream(PAVIFILE pfile, PAVISTREAM* ppavi, DWORD fccType, LONG lParam) {
  if (ppavi == nullptr) return AVIERR_BADPARAM;
  *ppavi = nullptr;
  if (pfile == nullptr) return AVIERR_BADHANDLE;
  if (lParam < 0) return AVIERR_NODATA;
  LONG seen = 0;
  for (const StreamData& s : pfile->streams) {
    if (fccType != 0 && s.header.fccType != fccType) continue;
    // lParam counts only the matching streams: with streams vids, auds, vids and fccType 'vids',
    // lParam 1 gives the third stream.
    if (seen++ != lParam) continue;
    IAVIStream* stream = new (std::nothrow) IAVIStream;
    if (stream == nullptr) return AVIERR_MEMORY;
    ++g_liveStreams;
    stream->owner = pfile;
    stream->data = &s;
    // The reference on the file is released again when this stream's count reaches zero.
    AVIFileAddRef(pfile);
    *ppavi = stream;
    return AVIERR_OK;
  }
  return AVIERR_NODATA;
}

ULONG WINAPI AVIStreamAddRef(PAVISTREAM pavi) { return pavi == nullptr ? 0 : ++pavi->refs; }

ULONG WINAPI AVIStreamRelease(PAVISTREAM pavi) {
  if (pavi == nullptr) return 0;
  const ULONG left = --pavi->refs;
  if (left == 0) {
    // Releasing the owner may destroy the file, which is why the stream's data pointer is not used
    // after this.
    AVIFileRelease(pavi->owner);
    delete pavi;
    --g_liveStreams;
  }
  return left;
}

// lPos is ignored, since a stream has only one format.
HRESULT WINAPI AVIStreamReadFormat(PAVISTREAM pavi, LONG /*lPos*/, LPVOID lpFormat, LONG* lpcbFormat) {
  if (pavi == nullptr) return AVIERR_BADHANDLE;
  if (lpcbFormat == nullptr) return AVIERR_BADPARAM;
  const StreamData& s = *pavi->data;
  if (!s.hasFormat) return AVIERR_NODATA;
  // Checked so the size fits in a LONG.
  if (s.format.size() > static_cast<size_t>(INT32_MAX)) return AVIERR_BADSIZE;
  const LONG size = static_cast<LONG>(s.format.size());
  if (lpFormat == nullptr) {
    *lpcbFormat = size;
    return AVIERR_OK;
  }
  if (*lpcbFormat < 0) return AVIERR_BADPARAM;
  // A smaller buffer gets the first bytes of the format, and *lpcbFormat is lowered to that count.
  const LONG n = std::min(*lpcbFormat, size);
  if (n > 0) std::memcpy(lpFormat, s.format.data(), static_cast<size_t>(n));
  *lpcbFormat = n;
  return AVIERR_OK;
}

LONG WINAPI AVIStreamLength(PAVISTREAM pavi) {
  if (pavi == nullptr) return -1;
  const StreamData& s = *pavi->data;
  // A dwLength of 0 falls back to the samples counted during the walk.
  const uint64_t length = s.header.dwLength != 0 ? s.header.dwLength : s.samples.size();
  return static_cast<LONG>(std::min<uint64_t>(length, INT32_MAX));
}

LONG WINAPI AVIStreamSampleToTime(PAVISTREAM pavi, LONG lSample) {
  if (pavi == nullptr || lSample < 0) return -1;
  const AVISTREAMHEADER& h = pavi->data->header;
  if (h.dwRate == 0) return -1;
  // samples x scale x 1000 / rate, truncated: the units (below 2^63) divided first, so that no header
  // can overflow the product.
  const uint64_t units = static_cast<uint64_t>(lSample) * h.dwScale;
  // For example, sample 1 at scale 1001 and rate 30000 gives units 1001, whole 0, part 1001, and
  // ms = 1001000 / 30000 = 33. part is below the rate, so part * 1000 stays far inside 64 bits.
  const uint64_t whole = units / h.dwRate, part = units % h.dwRate;
  // A whole above 2147483 would pass INT32_MAX once multiplied, so it saturates at once; below
  // that the sum can still reach 2147483999, hence the final clamp.
  if (whole > INT32_MAX / 1000) return INT32_MAX;
  const uint64_t ms = whole * 1000 + part * 1000 / h.dwRate;
  return static_cast<LONG>(std::min<uint64_t>(ms, INT32_MAX));
}

HRESULT WINAPI AVIStreamRead(PAVISTREAM pavi, LONG lStart, LONG lSamples, LPVOID lpBuffer, LONG cbBuffer, LONG* plBytes,
                             LONG* plSamples) {
  // The outputs are zeroed before any check, so every error leaves them at 0.
  if (plBytes != nullptr) *plBytes = 0;
  if (plSamples != nullptr) *plSamples = 0;
  if (pavi == nullptr) return AVIERR_BADHANDLE;
  const std::vector<Sample>& samples = pavi->data->samples;
  // lStart must name an existing sample, so every read of an empty stream fails.
  if (lStart < 0 || static_cast<size_t>(lStart) >= samples.size()) return AVIERR_BADPARAM;
  if (lpBuffer != nullptr && cbBuffer < 0) return AVIERR_BADPARAM;
  const size_t first = static_cast<size_t>(lStart);
  // For example, with 10 samples, lStart 8 and lSamples 5, count is 2.
  const size_t count = std::min<size_t>(lSamples < 0 ? 1 : static_cast<size_t>(lSamples), samples.size() - first);
  uint64_t total = 0;
  size_t taken = 0;
  for (; taken < count; ++taken) {
    const uint64_t next = total + samples[first + taken].size;
    // Reading stops at the first sample that does not fit: sizes 100, 200 and 300 with cbBuffer
    // 350 take two samples, 300 bytes.
    if (lpBuffer != nullptr && next > static_cast<uint64_t>(cbBuffer)) break;
    // A total beyond INT32_MAX fails even a size query, because plBytes could not hold it.
    if (next > INT32_MAX) return AVIERR_BADSIZE;
    total = next;
  }
  if (lpBuffer != nullptr) {
    // An lSamples of 0 gives count 0 and succeeds with nothing copied.
    if (taken == 0 && count > 0) return AVIERR_BUFFERTOOSMALL;
    uint8_t* out = static_cast<uint8_t*>(lpBuffer);
    for (size_t i = 0; i < taken; ++i) {
      const Sample& s = samples[first + i];
      // Samples are copied back to back, in order, straight from the file.
      if (!ReadAt(pavi->owner->file, s.offset, out, s.size)) return AVIERR_FILEREAD;
      out += s.size;
    }
  }
  if (plBytes != nullptr) *plBytes = static_cast<LONG>(total);
  if (plSamples != nullptr) *plSamples = static_cast<LONG>(taken);
  return AVIERR_OK;
}

}  // extern "C"

namespace avifile {
int32_t LiveFiles() { return g_liveFiles.load(); }
int32_t LiveStreams() { return g_liveStreams.load(); }
int32_t InitDepth() { return g_initDepth.load(); }
}  // namespace avifile
