// Splits a fuzzer's input into small parameters taken from its front and the bytes that remain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace norvex::fuzz {

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : p_(data), n_(size) {}

  // A value in lo..hi from the next two bytes (zeros once the input is used up).
  int32_t Range(int32_t lo, int32_t hi) {
    const uint32_t v = Bytes(2);
    return lo + static_cast<int32_t>(v % (static_cast<uint32_t>(hi - lo) + 1));
  }
  // The next one to four bytes, most significant first.
  uint32_t Bytes(int count) {
    uint32_t v = 0;
    for (int i = 0; i < count; ++i) v = v << 8 | Byte();
    return v;
  }
  uint8_t Byte() {
    if (n_ == 0) return 0;
    --n_;
    return *p_++;
  }
  bool Flag() { return (Byte() & 1) != 0; }

  // The next `count` bytes (fewer when the input ends) as an owned block of exactly `count` bytes,
  // zero-filled past the end of the input.
  std::vector<uint8_t> Block(size_t count) {
    std::vector<uint8_t> out(count);
    const size_t take = count < n_ ? count : n_;
    if (take > 0) std::memcpy(out.data(), p_, take);
    p_ += take;
    n_ -= take;
    return out;
  }
  // Everything that is left, in a block of exactly its size.
  std::vector<uint8_t> Rest() { return Block(n_); }

  size_t Left() const { return n_; }
  const uint8_t* Data() const { return p_; }

 private:
  const uint8_t* p_;
  size_t n_;
};

}  // namespace norvex::fuzz

// A property every input must keep; a broken one stops the fuzzer with the condition and its line.
#define FUZZ_CHECK(cond)                                                            \
  do {                                                                              \
    if (!(cond)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                 \
    }                                                                               \
  } while (0)
