// DriverProc through the manager layer: scripts of driver messages with fuzzed headers, state records and
// frames. Every frame and record lies in a block of exactly its size, and every decompression writes into
// an output block of exactly the size of the output format that was begun.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/support/driver_script.h"
#include "fuzz/support/fuzz_input.h"
#include "platform/vfw/host/driver_manager.h"

namespace norvex::fuzz::driver {
namespace {

constexpr DWORD kVidc = MakeFourCC('v', 'i', 'd', 'c');
constexpr DWORD kQjpg = MakeFourCC('Q', 'J', 'P', 'G');

HIC Open() { return ICOpenDriver(NORVEX_LIBRARY_PATH, kVidc, kQjpg, ICMODE_DECOMPRESS); }

// Bytes the host gives a decompression: the begun output's 24-bit picture.
size_t PictureBytes(const BITMAPINFOHEADER& out) {
  if (out.biWidth <= 0 || out.biHeight <= 0) return 0;
  return size_t(out.biWidth) * size_t(out.biHeight) * 3;
}

struct Session {
  HIC hic = nullptr;
  bool begun = false;
  BITMAPINFOHEADER begunOutput{};

  // Begin as the driver does: the query's rule, then the output's picture size.
  void NoteBegin(LRESULT result, const BITMAPINFOHEADER& out) {
    if (result == ICERR_OK) {
      begun = true;
      begunOutput = out;
    } else if (result == ICERR_UNSUPPORTED) {
      begun = false;
    }
  }

  void Step(FuzzInput& in) {
    const uint8_t op = in.Byte() % norvex::fuzz::kOpCount;
    switch (op) {
      case norvex::fuzz::kOpQuery:
      case norvex::fuzz::kOpGetFormat:
      case norvex::fuzz::kOpBegin: {
        const StreamHeaders s = StreamHeaders::Read(in);
        BITMAPINFOHEADER input = s.Input(), output = s.Output();
        BITMAPINFOHEADER* out = (s.variant & 1) ? nullptr : &output;
        if (op == norvex::fuzz::kOpQuery) {
          ICDecompressQuery(hic, &input, out);
        } else if (op == norvex::fuzz::kOpGetFormat) {
          const LRESULT r = ICDecompressGetFormat(hic, &input, out);
          FUZZ_CHECK(out != nullptr ? (r == ICERR_OK || r == ICERR_BADFORMAT) : r == 40);
        } else {
          const LRESULT r = ICDecompressBegin(hic, &input, out);
          if (out == nullptr && r == ICERR_OK) {
            // Begun with no output header: the picture is the input's size.
            output = input;
          }
          NoteBegin(r, output);
        }
        break;
      }
      case norvex::fuzz::kOpDecompress: {
        const StreamHeaders s = StreamHeaders::Read(in);
        BITMAPINFOHEADER input = s.Input(), output = s.Output();
        const std::vector<uint8_t> frame = in.Block(in.Bytes(3) % (1u << 20));
        input.biSizeImage = static_cast<DWORD>(frame.size());  // the host tells the frame's size
        if (!begun) {
          // The decompression begins by itself; only a format the query takes gets that far.
          if (ICDecompressQuery(hic, &input, &output) != ICERR_OK) {
            FUZZ_CHECK(ICDecompress(hic, 0, &input, nullptr, &output, nullptr) == ICERR_BADFORMAT);
            break;
          }
          begunOutput = output;
        }
        const size_t bytes = PictureBytes(begunOutput);
        std::unique_ptr<uint8_t[]> picture(new uint8_t[bytes]);
        std::unique_ptr<uint8_t[]> data(new uint8_t[frame.size()]);
        if (!frame.empty()) std::memcpy(data.get(), frame.data(), frame.size());
        // An empty frame (a dropped one) is passed as no data.
        const LRESULT r = ICDecompress(hic, 0, &input, frame.empty() ? nullptr : data.get(), &output, picture.get());
        if (!begun) NoteBegin(r, output);
        break;
      }
      case norvex::fuzz::kOpEnd: {
        const LRESULT r = ICDecompressEnd(hic);
        FUZZ_CHECK(r == (begun ? ICERR_OK : ICERR_UNSUPPORTED));
        begun = false;
        break;
      }
      case norvex::fuzz::kOpGetState: {
        const size_t n = in.Byte() % 16;
        std::unique_ptr<uint8_t[]> record(new uint8_t[n]);
        const LRESULT r = ICGetState(hic, n == 0 ? nullptr : record.get(), DWORD(n));
        FUZZ_CHECK(r == (n == 0 || n >= 12 ? 12 : 0));
        break;
      }
      case norvex::fuzz::kOpSetState: {
        const size_t n = in.Byte() % 16;
        const std::vector<uint8_t> bytes = in.Block(n);
        std::unique_ptr<uint8_t[]> record(new uint8_t[n]);
        if (n > 0) std::memcpy(record.get(), bytes.data(), n);
        ICSetState(hic, n == 0 ? nullptr : record.get(), DWORD(n));
        if (n == 0) begun = false;
        break;
      }
      case norvex::fuzz::kOpGetInfo: {
        const size_t n = in.Bytes(2) % 1024;
        std::unique_ptr<uint8_t[]> record(new uint8_t[n]);
        const LRESULT r = ICGetInfo(hic, n == 0 ? nullptr : reinterpret_cast<ICINFO*>(record.get()), DWORD(n));
        FUZZ_CHECK(r == (n == 0 || n >= 568 ? 568 : 0));
        break;
      }
      case norvex::fuzz::kOpOther: {
        // Messages that take no record: configuration and About queries, the unsupported rest.
        const UINT msg = in.Bytes(2);
        const bool query = msg == ICM_ABOUT || msg == ICM_CONFIGURE;
        if (msg < DRV_USER && msg != DRV_QUERYCONFIGURE) break;  // driver messages belong to the manager
        if (msg >= ICM_DECOMPRESS_GET_FORMAT && msg <= ICM_DECOMPRESS_END) break;
        if (msg >= ICM_GETSTATE && msg <= ICM_GETINFO) break;
        ICSendMessage(hic, msg, query ? static_cast<DWORD_PTR>(-1) : 0, query ? ICMF_ABOUT_QUERY : 0);
        break;
      }
      default:
        ICClose(hic);
        hic = Open();
        begun = false;
        break;
    }
  }
};

}  // namespace

// One fuzz input, as the driver_fuzz target runs it (also replayed by the regression tests).
inline void Run(const uint8_t* data, size_t size) {
  // One open held for the whole run keeps the library loaded between inputs.
  static const HIC keeper = Open();
  FUZZ_CHECK(keeper != nullptr);
  FuzzInput in(data, size);
  Session session;
  session.hic = Open();
  FUZZ_CHECK(session.hic != nullptr);
  for (int steps = 0; in.Left() > 0 && steps < 64 && session.hic != nullptr; ++steps) session.Step(in);
  if (session.hic != nullptr) ICClose(session.hic);
}

}  // namespace norvex::fuzz::driver
