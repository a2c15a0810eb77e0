// Bit writer of the JPEG encoder: marker segments verbatim, entropy-coded bits most significant first
// with a 00 stuffed behind every completed FF byte. It never writes at or past its capacity, and keeps
// the byte behind the last one written at 0, so a stream of n bytes needs a capacity of n + 1.
#pragma once

#include <cstddef>
#include <cstdint>

namespace norvex::jpegenc {

// Pending bits fill a 64-bit word from the top; a full word goes out as eight bytes at once when none
// of them is FF and there is room, byte by byte with stuffing otherwise.
struct BitWriter {
  uint8_t* out = nullptr;
  size_t capacity = 0;
  size_t pos = 0;     // bytes written
  uint64_t acc = 0;   // pending bits in the low 64 - `free` bits (above them: bits already sent)
  int32_t free = 64;  // 0..64 between calls
  bool full = false;  // a write met the capacity: nothing more is written
};

inline void ResetBitWriter(BitWriter& w, uint8_t* out, size_t capacity) {
  w.out = out;
  w.capacity = capacity;
  w.pos = 0;
  w.acc = 0;
  w.free = 64;
  w.full = capacity == 0;
  if (!w.full) out[0] = 0;
}

// One byte of coded data, then 00 when it is FF.
inline void PutCodedByte(BitWriter& w, uint8_t b) {
  if (w.full || w.pos + 1 >= w.capacity) {
    w.full = true;
    return;
  }
  w.out[w.pos++] = b;
  if (b == 0xFF) {
    if (w.pos + 1 >= w.capacity) {
      w.full = true;
      return;
    }
    w.out[w.pos++] = 0;
  }
  w.out[w.pos] = 0;
}

// A word byte by byte: out of line, it keeps the callers' registers for their loops.
__attribute__((noinline)) inline void EmitWordBytes(BitWriter& w, uint64_t word) {
  for (int s = 56; s >= 0; s -= 8) PutCodedByte(w, static_cast<uint8_t>(word >> s));
}

// Writes a full word of 64 bits.
inline void EmitWord(BitWriter& w, uint64_t word) {
  const bool hasFF = (((word & 0x7F7F7F7F7F7F7F7Full) + 0x0101010101010101ull) & word & 0x8080808080808080ull) != 0;
  if (!hasFF && !w.full && w.pos + 8 < w.capacity) {
    const uint64_t bigEndian = __builtin_bswap64(word);
    __builtin_memcpy(w.out + w.pos, &bigEndian, 8);
    w.pos += 8;
    w.out[w.pos] = 0;
    return;
  }
  EmitWordBytes(w, word);
}

// Appends `count` (1..32) bits, `code` < 2^count, to pending bits held apart from w (a loop keeps
// them in registers and w's fields in memory).
inline void PutBitsTo(BitWriter& w, uint64_t& acc, int32_t& free, uint64_t code, int32_t count) {
  const int32_t left = free - count;
  if (left >= 0) {
    acc = (acc << count) | code;
    free = left;
    return;
  }
  // The first `free` bits of code complete the word; the rest stay in the low bits.
  EmitWord(w, (acc << free) | (code >> -left));
  acc = code;
  free = left + 64;
}

inline void PutBitsExact(BitWriter& w, uint64_t code, int32_t count) { PutBitsTo(w, w.acc, w.free, code, count); }

// Appends the low `count` (0..31) bits of `code`.
inline void PutBits(BitWriter& w, uint32_t code, int32_t count) {
  if (count > 0) PutBitsExact(w, code & ((1u << count) - 1u), count);
}

// Completes a partial byte with 1-bits (00 stuffed behind it when that makes FF).
inline void FlushBits(BitWriter& w) {
  int32_t bits = 64 - w.free;
  while (bits >= 8) {
    bits -= 8;
    PutCodedByte(w, static_cast<uint8_t>(w.acc >> bits));
  }
  if (bits > 0) {
    const int32_t pad = 8 - bits;
    PutCodedByte(w, static_cast<uint8_t>((w.acc << pad) | ((1u << pad) - 1u)));
  }
  w.free = 64;
}

// Appends bytes verbatim (marker segments); only called with no bits pending.
inline void PutBytes(BitWriter& w, const uint8_t* bytes, size_t count) {
  if (w.full || count >= w.capacity - w.pos) {
    w.full = true;
    return;
  }
  for (size_t i = 0; i < count; ++i) w.out[w.pos + i] = bytes[i];
  w.pos += count;
  w.out[w.pos] = 0;
}

}  // namespace norvex::jpegenc
