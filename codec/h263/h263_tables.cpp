/*
 * Holds the variable-length code tables of H.263 and derives from them, at compile time, the
 * lookups for both directions. The decode tables are indexed by the next peeked bits and return a
 * value with its code length. The TCOEF index maps an event (LAST, RUN, |LEVEL|) to its code for
 * the encoder. Every table is built from the bit strings written out below, so editing one string
 * changes encoder and decoder together.
 */
#include "codec/h263/h263_tables.h"

namespace norvex::h263 {

namespace {
// A code written as its bits ("0001 01"), spaces ignored.
constexpr VlcCode B(const char* bits) {
  // The value grows one bit per digit and the length counts the digits; "0001 01" gives code 5
  // with length 6.
  VlcCode c{0, 0};
  for (const char* p = bits; *p; ++p) {
    if (*p == ' ') continue;
    c.code = c.code * 2 + (*p - '0');
    ++c.length;
  }
  return c;
}
constexpr TcoefEntry T(int last, int run, int level, const char* bits) {
  const VlcCode c = B(bits);
  // Every field is narrowed to its stored width, so run and level must fit in 8 bits and the code
  // in 16.
  return {static_cast<uint8_t>(last), static_cast<uint8_t>(run), static_cast<uint8_t>(level),
          static_cast<uint8_t>(c.length), static_cast<uint16_t>(c.code)};
}
}  // namespace

// clang-format off
constexpr VlcCode kMcbpcIntraCodes[8] = {B("1"),       B("001"),     B("010"),     B("011"),
                                     B("0001"),    B("0000 01"), B("0000 10"), B("0000 11")};

// The position is packed into the decoded value as (i / 4) * 16 + i % 4: the row in the upper part
// and the column in the low two bits. For example, i = 13 gives 49.
constexpr VlcCode kMcbpcInterCodes[20] = {
    B("1"),           B("0011"),        B("0010"),        B("0001 01"),     // INTER
    B("011"),         B("0000 111"),    B("0000 110"),    B("0000 0010 1"),  // INTER+Q
    B("010"),         B("0000 101"),    B("0000 100"),    B("0000 0101"),    // INTER4V
    B("0001 1"),      B("0000 0100"),   B("0000 0011"),   B("0000 011"),     // INTRA
    B("0001 00"),     B("0000 0010 0"), B("0000 0001 1"), B("0000 0001 0"),  // INTRA+Q
};

// The index of each code is the value it decodes to.
constexpr VlcCode kCbpyCodes[16] = {B("0011"),   B("0010 1"), B("0010 0"), B("1001"),
                                B("0001 1"), B("0111"),   B("0000 10"), B("1011"),
                                B("0001 0"), B("0000 11"), B("0101"),  B("1010"),
                                B("0100"),   B("1000"),   B("0110"),   B("11")};

// Index i decodes to the vector difference i - 32.
constexpr VlcCode kMvdCodes[64] = {
    B("0000 0000 0010 1"), B("0000 0000 0011 1"), B("0000 0000 0101"), B("0000 0000 0111"),  // -32
    B("0000 0000 1001"),   B("0000 0000 1011"),   B("0000 0000 1101"), B("0000 0000 1111"),  // -28
    B("0000 0001 001"),    B("0000 0001 011"),    B("0000 0001 101"),  B("0000 0001 111"),   // -24
    B("0000 0010 001"),    B("0000 0010 011"),    B("0000 0010 101"),  B("0000 0010 111"),   // -20
    B("0000 0011 001"),    B("0000 0011 011"),    B("0000 0011 101"),  B("0000 0011 111"),   // -16
    B("0000 0100 001"),    B("0000 0100 011"),    B("0000 0100 11"),   B("0000 0101 01"),    // -12
    B("0000 0101 11"),     B("0000 0111"),        B("0000 1001"),      B("0000 1011"),       // -8
    B("0000 111"),         B("0001 1"),           B("0011"),           B("011"),             // -4
    B("1"),                B("010"),              B("0010"),           B("0001 0"),          // 0
    B("0000 110"),         B("0000 1010"),        B("0000 1000"),      B("0000 0110"),       // 4
    B("0000 0101 10"),     B("0000 0101 00"),     B("0000 0100 10"),   B("0000 0100 010"),   // 8
    B("0000 0100 000"),    B("0000 0011 110"),    B("0000 0011 100"),  B("0000 0011 010"),   // 12
    B("0000 0011 000"),    B("0000 0010 110"),    B("0000 0010 100"),  B("0000 0010 010"),   // 16
    B("0000 0010 000"),    B("0000 0001 110"),    B("0000 0001 100"),  B("0000 0001 010"),   // 20
    B("0000 0001 000"),    B("0000 0000 1110"),   B("0000 0000 1100"), B("0000 0000 1010"),  // 24
    B("0000 0000 1000"),   B("0000 0000 0110"),   B("0000 0000 0100"), B("0000 0000 0011 0"),  // 28
};

// A code's position in this list plus one is stored in kTcoefIndex, so reordering the list changes
// only those indices. A repeated event would resolve to its later entry.
constexpr TcoefEntry kTcoefList[kTcoefEntries] = {
    T(0, 0, 1, "10"),             T(0, 0, 2, "1111"),           T(0, 0, 3, "0101 01"),
    T(0, 0, 4, "0010 111"),       T(0, 0, 5, "0001 1111"),      T(0, 0, 6, "0001 0010 1"),
    T(0, 0, 7, "0001 0010 0"),    T(0, 0, 8, "0000 1000 01"),   T(0, 0, 9, "0000 1000 00"),
    T(0, 0, 10, "0000 0000 111"), T(0, 0, 11, "0000 0000 110"), T(0, 0, 12, "0000 0100 000"),
    T(0, 1, 1, "110"),            T(0, 1, 2, "0101 00"),        T(0, 1, 3, "0001 1110"),
    T(0, 1, 4, "0000 0011 11"),   T(0, 1, 5, "0000 0100 001"),  T(0, 1, 6, "0000 0101 0000"),
    T(0, 2, 1, "1110"),           T(0, 2, 2, "0001 1101"),      T(0, 2, 3, "0000 0011 10"),
    T(0, 2, 4, "0000 0101 0001"), T(0, 3, 1, "0110 1"),         T(0, 3, 2, "0001 0001 1"),
    T(0, 3, 3, "0000 0011 01"),   T(0, 4, 1, "0110 0"),         T(0, 4, 2, "0001 0001 0"),
    T(0, 4, 3, "0000 0101 0010"), T(0, 5, 1, "0101 1"),         T(0, 5, 2, "0000 0011 00"),
    T(0, 5, 3, "0000 0101 0011"), T(0, 6, 1, "0100 11"),        T(0, 6, 2, "0000 0010 11"),
    T(0, 6, 3, "0000 0101 0100"), T(0, 7, 1, "0100 10"),        T(0, 7, 2, "0000 0010 10"),
    T(0, 8, 1, "0100 01"),        T(0, 8, 2, "0000 0010 01"),   T(0, 9, 1, "0100 00"),
    T(0, 9, 2, "0000 0010 00"),   T(0, 10, 1, "0010 110"),      T(0, 10, 2, "0000 0101 0101"),
    T(0, 11, 1, "0010 101"),      T(0, 12, 1, "0010 100"),      T(0, 13, 1, "0001 1100"),
    T(0, 14, 1, "0001 1011"),     T(0, 15, 1, "0001 0000 1"),   T(0, 16, 1, "0001 0000 0"),
    T(0, 17, 1, "0000 1111 1"),   T(0, 18, 1, "0000 1111 0"),   T(0, 19, 1, "0000 1110 1"),
    T(0, 20, 1, "0000 1110 0"),   T(0, 21, 1, "0000 1101 1"),   T(0, 22, 1, "0000 1101 0"),
    T(0, 23, 1, "0000 0100 010"), T(0, 24, 1, "0000 0100 011"), T(0, 25, 1, "0000 0101 0110"),
    T(0, 26, 1, "0000 0101 0111"),
    T(1, 0, 1, "0111"),           T(1, 0, 2, "0000 1100 1"),    T(1, 0, 3, "0000 0000 101"),
    T(1, 1, 1, "0011 11"),        T(1, 1, 2, "0000 0000 100"),  T(1, 2, 1, "0011 10"),
    T(1, 3, 1, "0011 01"),        T(1, 4, 1, "0011 00"),        T(1, 5, 1, "0010 011"),
    T(1, 6, 1, "0010 010"),       T(1, 7, 1, "0010 001"),       T(1, 8, 1, "0010 000"),
    T(1, 9, 1, "0001 1010"),      T(1, 10, 1, "0001 1001"),     T(1, 11, 1, "0001 1000"),
    T(1, 12, 1, "0001 0111"),     T(1, 13, 1, "0001 0110"),     T(1, 14, 1, "0001 0101"),
    T(1, 15, 1, "0001 0100"),     T(1, 16, 1, "0001 0011"),     T(1, 17, 1, "0000 1100 0"),
    T(1, 18, 1, "0000 1011 1"),   T(1, 19, 1, "0000 1011 0"),   T(1, 20, 1, "0000 1010 1"),
    T(1, 21, 1, "0000 1010 0"),   T(1, 22, 1, "0000 1001 1"),   T(1, 23, 1, "0000 1001 0"),
    T(1, 24, 1, "0000 1000 1"),   T(1, 25, 1, "0000 0001 11"),  T(1, 26, 1, "0000 0001 10"),
    T(1, 27, 1, "0000 0001 01"),  T(1, 28, 1, "0000 0001 00"),  T(1, 29, 1, "0000 0100 100"),
    T(1, 30, 1, "0000 0100 101"), T(1, 31, 1, "0000 0100 110"), T(1, 32, 1, "0000 0100 111"),
    T(1, 33, 1, "0000 0101 1000"), T(1, 34, 1, "0000 0101 1001"), T(1, 35, 1, "0000 0101 1010"),
    T(1, 36, 1, "0000 0101 1011"), T(1, 37, 1, "0000 0101 1100"), T(1, 38, 1, "0000 0101 1101"),
    T(1, 39, 1, "0000 0101 1110"), T(1, 40, 1, "0000 0101 1111"),
};
// clang-format on

namespace {

// Fills every index whose top bits are the code.
template <int Bits>
constexpr void Place(DecodeTable<Bits>& t, VlcCode c, int value) {
  // The code must be no longer than Bits. A code of length L fills the 2^(Bits - L) entries that
  // start at code << (Bits - L); in a 4-bit table, code "10" fills indices 8 to 11.
  const int shift = Bits - c.length;
  for (int i = 0; i < (1 << shift); ++i) {
    VlcDecode& d = t.e[(c.code << shift) | i];
    d.value = static_cast<int16_t>(value);
    d.length = static_cast<uint8_t>(c.length);
  }
}

constexpr DecodeTable<kTcoefPeekBits> MakeTcoefDecode() {
  DecodeTable<kTcoefPeekBits> t{};
  // Each event is packed as last * 4096 + run * 16 + level; (1, 2, 1) gives 4129.
  for (const TcoefEntry& e : kTcoefList) Place(t, VlcCode{e.length, e.code}, e.last * 4096 + e.run * 16 + e.level);
  // The escape code is placed after the list, so it overwrites any list entry whose bits it
  // shares.
  Place(t, VlcCode{7, kEscapeCode}, kTcoefEscapeValue);
  return t;
}
constexpr DecodeTable<kMvdPeekBits> MakeMvdDecode() {
  DecodeTable<kMvdPeekBits> t{};
  for (int i = 0; i < 64; ++i) Place(t, kMvdCodes[i], i - 32);
  return t;
}
constexpr DecodeTable<kMcbpcPeekBits> MakeMcbpcIntraDecode() {
  DecodeTable<kMcbpcPeekBits> t{};
  // Intra codes decode into the same packed form with row 3 or 4. For example, i = 5 gives 4 * 16
  // + 1 = 65.
  for (int i = 0; i < 8; ++i) Place(t, kMcbpcIntraCodes[i], (3 + i / 4) * 16 + i % 4);
  Place(t, kMcbpcStuffing, kMcbpcStuffingValue);
  return t;
}
constexpr DecodeTable<kMcbpcPeekBits> MakeMcbpcInterDecode() {
  DecodeTable<kMcbpcPeekBits> t{};
  for (int i = 0; i < 20; ++i) Place(t, kMcbpcInterCodes[i], (i / 4) * 16 + i % 4);
  Place(t, kMcbpcStuffing, kMcbpcStuffingValue);
  return t;
}
constexpr DecodeTable<kCbpyPeekBits> MakeCbpyDecode() {
  DecodeTable<kCbpyPeekBits> t{};
  for (int i = 0; i < 16; ++i) Place(t, kCbpyCodes[i], i);
  return t;
}

// Index of each (LAST, RUN, LEVEL) in the code list plus one; 0 for events without a code.
struct TcoefIndex {
  // The sizes cover last 0 or 1, run up to 63 and level up to 12. Every entry of kTcoefList falls
  // inside these bounds.
  uint8_t at[2][64][13];
};
constexpr TcoefIndex MakeTcoefIndex() {
  TcoefIndex t{};
  for (int i = 0; i < kTcoefEntries; ++i) {
    const TcoefEntry& e = kTcoefList[i];
    t.at[e.last][e.run][e.level] = static_cast<uint8_t>(i + 1);
  }
  return t;
}
constexpr TcoefIndex kTcoefIndex = MakeTcoefIndex();

}  // namespace

VlcCode TcoefCode(int32_t last, int32_t run, int32_t absLevel) {
  // Events outside the index bounds, and events with no code, both return length 0.
  if (run < 0 || run > 63 || absLevel < 1 || absLevel > 12) return {0, 0};
  const int i = kTcoefIndex.at[last ? 1 : 0][run][absLevel];
  if (i == 0) return {0, 0};
  return {kTcoefList[i - 1].length, kTcoefList[i - 1].code};
}

constexpr DecodeTable<kTcoefPeekBits> kTcoefDecode = MakeTcoefDecode();
constexpr DecodeTable<kMvdPeekBits> kMvdDecode = MakeMvdDecode();
constexpr DecodeTable<kMcbpcPeekBits> kMcbpcIntraDecode = MakeMcbpcIntraDecode();
constexpr DecodeTable<kMcbpcPeekBits> kMcbpcInterDecode = MakeMcbpcInterDecode();
constexpr DecodeTable<kCbpyPeekBits> kCbpyDecode = MakeCbpyDecode();

}  // namespace norvex::h263
