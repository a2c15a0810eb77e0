// Bit writer of the JPEG encoder: marker segments verbatim, entropy-coded bits most significant first
// with a 00 stuffed behind every completed FF byte. It never writes at or past its capacity, and keeps
// the byte behind the last one written at 0, so a stream of n bytes needs a capacity of n + 1.
#pragma once

#include <cstddef>
#include <cstdint>

namespace norvex::jpegenc {

struct BitWriter {
  uint8_t* out = nullptr;
  size_t capacity = 0;
  size_t pos = 0;     // bytes written
  uint64_t acc = 0;   // pending bits in the low `bits` bits
  int32_t bits = 0;   // 0..31 between calls
  bool full = false;  // a write met the capacity: nothing more is written
};

inline void ResetBitWriter(BitWriter& w, uint8_t* out, size_t capacity) {
  w.out = out;
  w.capacity = capacity;
  w.pos = 0;
  w.acc = 0;
  w.bits = 0;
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

// Writes the 32 oldest pending bits.
inline void EmitWord(BitWriter& w) {
  w.bits -= 32;
  const uint32_t word = static_cast<uint32_t>(w.acc >> w.bits);
  const bool hasFF = (((word & 0x7F7F7F7Fu) + 0x01010101u) & word & 0x80808080u) != 0;
  if (!hasFF && !w.full && w.pos + 4 < w.capacity) {
    uint8_t* p = w.out + w.pos;
    p[0] = static_cast<uint8_t>(word >> 24);
    p[1] = static_cast<uint8_t>(word >> 16);
    p[2] = static_cast<uint8_t>(word >> 8);
    p[3] = static_cast<uint8_t>(word);
    p[4] = 0;
    w.pos += 4;
    return;
  }
  for (int s = 24; s >= 0; s -= 8) PutCodedByte(w, static_cast<uint8_t>(word >> s));
}

// Appends the low `count` (0..31) bits of `code`.
inline void PutBits(BitWriter& w, uint32_t code, int32_t count) {
  w.acc = (w.acc << count) | (code & ((1u << count) - 1u));
  w.bits += count;
  if (w.bits >= 32) EmitWord(w);
}

// Completes a partial byte with 1-bits (00 stuffed behind it when that makes FF).
inline void FlushBits(BitWriter& w) {
  while (w.bits >= 8) {
    w.bits -= 8;
    PutCodedByte(w, static_cast<uint8_t>(w.acc >> w.bits));
  }
  if (w.bits > 0) {
    const int32_t pad = 8 - w.bits;
    PutCodedByte(w, static_cast<uint8_t>((w.acc << pad) | ((1u << pad) - 1u)));
    w.bits = 0;
  }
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
