// The block decoders' fast reader: a 64-bit bit buffer filled several bytes at a time and codes
// resolved through FrameFastTables. It decodes a whole block or gives up on it (a marker, the last
// bytes of the payload, a code it cannot resolve, a bad code or a run past the block), and the block
// is then decoded again by the byte-at-a-time reader (RefillBitBuffer, DecodeDC, DecodeAC), which
// stays the reference for every result. The byte-at-a-time reader fetches only the bytes its bits are
// asked for; ToExactReader works out from the fast state what it would hold at a block boundary, so
// both readers leave the same state behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/camera/frame/decoder_record.h"
#include "codec/camera/frame/qjpg_entropy.h"
#include "codec/core/jpeg_tables.h"

namespace norvex {

struct FastReader {
  uint64_t bits;      // unread bits, left-aligned (the next bit is bit 63), zero below count
  int32_t count;      // valid bits in `bits`
  int32_t lookCount;  // count when the last code was looked up (the plain reader then held 8 bits)
  size_t position;    // next payload byte to load
};

// Enough bits for one code and its magnitude bits (16 + 15) without a refill.
constexpr int32_t kFastSymbolBits = 32;

// The fast state of the plain reader at a block boundary (nothing loaded beyond what it holds).
inline FastReader FromExactReader(const QJPGDecoder* d) {
  FastReader f;
  f.count = d->bitCount;
  f.bits = f.count > 0 ? static_cast<uint64_t>(d->bitBuffer) << (64 - f.count) : 0;
  f.lookCount = 8;
  f.position = d->readPosition;
  return f;
}

// Writes the plain reader's state at this block boundary into the decoder. The plain reader fetches a
// byte only when a look-up finds fewer than 8 bits or magnitude bits are missing, so it holds the
// bytes up to the last look-up's 8 bits or up to what has been taken, whichever reaches further;
// the rest of the fast buffer is handed back, stepping back over FF 00 pairs.
inline void ToExactReader(const FastReader& f, QJPGDecoder* d) {
  const int32_t ahead = f.lookCount - 8 < f.count ? f.lookCount - 8 : f.count;
  const int32_t excess = ahead & ~7;
  const int32_t held = f.count - excess;
  d->bitCount = held;
  d->bitBuffer = held > 0 ? static_cast<uint32_t>(f.bits >> (64 - held)) : 0;
  size_t p = f.position;
  // Pairs the fast reader loaded start at byte 1 or later: byte 0 is primed as data whatever follows.
  for (int32_t n = excess / 8; n > 0; --n) p -= (p >= 3 && d->payload[p - 1] == 0 && d->payload[p - 2] == 0xFF) ? 2 : 1;
  d->readPosition = p;
}

// Byte by byte: FF 00 is a data FF; anything else after FF, or the end, stops the fast reader here.
// False when fewer than kFastSymbolBits bits are then held.
[[gnu::noinline]] inline bool FastRefillBytes(FastReader& f, const uint8_t* data, size_t end) {
  while (f.count <= 56) {
    if (f.position >= end) break;
    const uint32_t b = data[f.position];
    if (b == 0xFF) {
      if (end - f.position < 2 || data[f.position + 1] != 0) break;
      f.position += 2;
    } else {
      f.position += 1;
    }
    f.bits |= static_cast<uint64_t>(b) << (56 - f.count);
    f.count += 8;
  }
  return f.count >= kFastSymbolBits;
}

// Tops the buffer up to at least 56 bits, eight bytes at a time when no FF is among them and the end
// is not near.
[[gnu::always_inline]] inline bool FastRefill(FastReader& f, const uint8_t* data, size_t end) {
  const int32_t n = (63 - f.count) >> 3;  // whole bytes that fit
  if (end - f.position >= 8) {
    uint64_t x;
    std::memcpy(&x, data + f.position, 8);
    x = __builtin_bswap64(x);
    // Any FF among the n bytes taken: a zero byte of the complement (the bytes not taken made non-zero).
    const uint64_t t = ~x | (~uint64_t{0} >> (8 * n));
    if (((t - 0x0101010101010101ull) & ~t & 0x8080808080808080ull) == 0) {
      f.bits |= (x & (~uint64_t{0} << (64 - 8 * n))) >> f.count;
      f.count += 8 * n;
      f.position += static_cast<size_t>(n);
      return true;
    }
  }
  return FastRefillBytes(f, data, end);
}

inline uint32_t FastTake(FastReader& f, int32_t n) {
  const uint32_t v = static_cast<uint32_t>(f.bits >> (64 - n));
  f.bits <<= n;
  f.count -= n;
  return v;
}

inline int32_t FastExtend(uint32_t v, int32_t s) {
  return static_cast<int32_t>(v) <= ExtendMask[s - 1] ? static_cast<int32_t>(v) - ExtendMask[s]
                                                      : static_cast<int32_t>(v);
}

// One symbol with its magnitude. Returns false on a code it cannot take (longer codes are walked as
// DecodeSymbol walks them; a bad code is left to the plain reader). On true, *value is the extended
// magnitude (0 when the size is 0) and *symbol the symbol.
[[gnu::always_inline]] inline bool FastSymbol(FastReader& f, const uint8_t* data, size_t end,
                                              const FastHuffmanEntry* fast, const HuffmanDecodeTable& t,
                                              int32_t longest, bool ac, uint32_t* symbol, int32_t* value) {
  if (f.count < kFastSymbolBits && !FastRefill(f, data, end)) return false;
  f.lookCount = f.count;
  const FastHuffmanEntry e = fast[f.bits >> (64 - kFastLookBits)];
  *symbol = e.symbol;
  if (e.value != 0) {
    f.bits <<= e.length;
    f.count -= e.length;
    *value = e.value;
    return true;
  }
  if (e.length != 0) {
    f.bits <<= e.length;
    f.count -= e.length;
  } else {
    int32_t l = kFastLookBits + 1;
    for (; l <= longest; ++l) {
      const int32_t code = static_cast<int32_t>(f.bits >> (64 - l));
      if (code <= t.maxcode[l]) {
        *symbol = t.huffval[t.valoffset[l] + code];
        break;
      }
    }
    if (l > longest) return false;
    f.bits <<= l;
    f.count -= l;
  }
  const int32_t s = static_cast<int32_t>(ac ? *symbol & 15 : *symbol);
  *value = s > 0 ? FastExtend(FastTake(f, s), s) : 0;
  return true;
}

// One block's DC difference and AC coefficients, as DecodeDC and DecodeAC would decode them when they
// return 0 or 15: coefficient 0 gets predictor + difference (the predictor is updated), the AC
// coefficients go to their natural positions already dequantised (dequantise(value, zig-zag position)),
// lastZigzag is set. Returns 0 or 15, or -1 when the
// block is left to the plain reader: the reader is then as it was, and coefficients 1..63 may hold
// values that must be cleared.
template <typename Dequantise>
inline int FastDecodeBlock(FastReader& reader, QJPGDecoder* d, uint32_t tableId, uint32_t component,
                           Dequantise dequantise) {
  FastReader f = reader;  // kept in registers; written back when the block is decoded
  const uint8_t* data = d->payload;
  const size_t end = d->endPosition;
  uint32_t symbol;
  int32_t v;
  if (!FastSymbol(f, data, end, FrameFastTables[tableId], FrameDcTable(tableId), HuffmanMaxCodeLength[0][tableId],
                  false, &symbol, &v)) {
    return -1;
  }
  const int32_t dc = static_cast<int32_t>(static_cast<uint32_t>(d->predictor[component]) + static_cast<uint32_t>(v));
  const FastHuffmanEntry* fast = FrameFastTables[2 + tableId];
  const HuffmanDecodeTable& t = FrameAcTable(tableId);
  const int32_t longest = HuffmanMaxCodeLength[1][tableId];
  int32_t* coefficients = d->coefficients;
  int32_t last = 0;
  int k = 1;
  int result = kQJPGOk;
  while (k < 64) {
    if (f.count < kFastSymbolBits && !FastRefill(f, data, end)) return -1;
    f.lookCount = f.count;
    const FastHuffmanEntry e = fast[f.bits >> (64 - kFastLookBits)];
    if (e.value != 0) {  // code and magnitude in the look-ahead: the common case
      f.bits <<= e.length;
      f.count -= e.length;
      k += e.symbol >> 4;
      if (k > 63) return -1;
      coefficients[ZigzagOrder[k]] = dequantise(e.value, k);
      last = k++;
      continue;
    }
    if (!FastSymbol(f, data, end, fast, t, longest, true, &symbol, &v)) return -1;
    const int r = static_cast<int>(symbol >> 4);
    if ((symbol & 15) != 0) {
      k += r;
      if (k > 63) return -1;
      coefficients[ZigzagOrder[k]] = dequantise(v, k);
      last = k++;
    } else if (r == 0) {
      if (k == 1) result = kQJPGDcOnly;
      break;
    } else {
      k += 16;
    }
  }
  d->predictor[component] = dc;
  coefficients[0] = dc;
  d->lastZigzag = last;
  reader = f;
  return result;
}

}  // namespace norvex
