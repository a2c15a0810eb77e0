// Enhanced metafiles: SetEnhMetaFileBits checks the records; playing records where it was drawn.
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "platform/ui/dialog_state.h"
#include "platform/ui/ui.h"

// Owns a copy of the header's nBytes, which may be fewer than the caller passed; bounds is the
// header's rclBounds, and every play hands it to RecordPlay.
struct HENHMETAFILE__ {
  std::vector<BYTE> bits;
  RECTL bounds;
};

namespace {

// Handles made minus handles deleted; atomic because creating and deleting a metafile takes no
// lock.
std::atomic<int> liveMetafiles{0};

DWORD ReadDword(const BYTE* p) {
  DWORD v;
  std::memcpy(&v, p, 4);
  return v;
}

// A well-formed metafile: a header record first, records of at least 8 bytes on 4-byte boundaries
// that tile nBytes exactly, as many as the header counts, the last one EMR_EOF.
bool IsWellFormed(const BYTE* pb, UINT nSize, ENHMETAHEADER* header) {
  if (pb == nullptr || nSize < kEnhMetaHeaderMinSize) return false;
  ENHMETAHEADER h{};
  // Copies at most the size of the struct; if the buffer is shorter, the remaining fields stay
  // zero.
  std::memcpy(&h, pb, nSize < sizeof h ? nSize : sizeof h);
  if (h.iType != EMR_HEADER || h.dSignature != ENHMETA_SIGNATURE) return false;
  // The header's own size must reach the minimum, be a multiple of 4 and fit inside nBytes.
  if (h.nSize < kEnhMetaHeaderMinSize || h.nSize % 4 != 0 || h.nSize > h.nBytes) return false;
  if (h.nBytes > nSize || h.nBytes % 4 != 0 || h.nRecords < 2) return false;
  // For a header shorter than the struct, such as nSize 88, every field from offset 88 on is
  // zeroed, so the bytes of the next record are not read as header fields.
  if (h.nSize < sizeof h) std::memset(reinterpret_cast<BYTE*>(&h) + h.nSize, 0, sizeof h - h.nSize);
  DWORD offset = 0, records = 0, lastType = 0;
  while (offset < h.nBytes) {
    // Fewer than 8 bytes left cannot hold a record's type and size.
    if (h.nBytes - offset < 8) return false;
    const DWORD type = ReadDword(pb + offset);
    const DWORD size = ReadDword(pb + offset + 4);
    if (size < 8 || size % 4 != 0 || size > h.nBytes - offset) return false;
    // Only the first record may be a header.
    if (records > 0 && type == EMR_HEADER) return false;
    offset += size;
    records++;
    lastType = type;
  }
  // For example, a 108-byte header followed by a 20-byte EMR_EOF passes only with nBytes 128 and
  // nRecords 2.
  if (records != h.nRecords || lastType != EMR_EOF) return false;
  *header = h;
  return true;
}

}  // namespace

extern "C" HENHMETAFILE WINAPI SetEnhMetaFileBits(UINT nSize, const BYTE* pb) {
  ENHMETAHEADER header;
  if (!IsWellFormed(pb, nSize, &header)) return nullptr;
  auto* mf = new (std::nothrow) HENHMETAFILE__;
  if (mf == nullptr) return nullptr;
  // Any bytes past nBytes in the caller's buffer are not kept.
  mf->bits.assign(pb, pb + header.nBytes);
  mf->bounds = header.rclBounds;
  liveMetafiles++;
  return mf;
}

extern "C" BOOL WINAPI PlayEnhMetaFile(HDC hdc, HENHMETAFILE hmf, const RECT* lprect) {
  if (hdc == nullptr || hmf == nullptr || lprect == nullptr) return FALSE;
  // Playing draws nothing; the call succeeds only when hdc is the paint context of a running
  // dialog.
  return norvex::ui::RecordPlay(hdc, *lprect, hmf->bounds) ? TRUE : FALSE;
}

extern "C" BOOL WINAPI DeleteEnhMetaFile(HENHMETAFILE hmf) {
  if (hmf == nullptr) return FALSE;
  delete hmf;
  liveMetafiles--;
  return TRUE;
}

namespace norvex::ui {
int LiveEnhMetaFiles() { return liveMetafiles.load(); }
}  // namespace norvex::ui
