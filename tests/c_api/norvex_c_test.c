/* A C99 caller of the library: the public header compiles as C, and a few exports answer with the
   published values. Built in the tree against libNorvex.so, and against an installed tree through
   pkg-config. */
#include <norvex.h>
#include <stdio.h>
#include <string.h>

static int failures = 0;

static void Check(int ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "FAILED: %s\n", what);
    ++failures;
  }
}

int main(void) {
  /* FourCC values are the four characters, first one lowest. */
  Check(kFourCCQJPG == mmioFOURCC('Q', 'J', 'P', 'G'), "QJPG FourCC");
  Check(kFourCCI420 == mmioFOURCC('I', '4', '2', '0'), "I420 FourCC");
  Check(kFourCCYUY2 == mmioFOURCC('Y', 'U', 'Y', '2'), "YUY2 FourCC");

  /* A 2x2 I420 picture copied to YUY2: Y0 U Y1 V on each row. */
  {
    const uint8_t i420[6] = {10, 20, 30, 40, 100, 200};
    const uint8_t want[8] = {10, 100, 20, 200, 30, 100, 40, 200};
    uint8_t yuy2[8];
    memset(yuy2, 0, sizeof yuy2);
    DDCopy_I420toYUY2(yuy2, i420, 2, 2);
    Check(memcmp(yuy2, want, sizeof want) == 0, "DDCopy_I420toYUY2");
  }

  /* Bytes that are no JPEG picture: the decoder's published result, nothing claimed decoded. */
  {
    const uint8_t junk[4] = {0x12, 0x34, 0x56, 0x78};
    uint8_t out[64];
    Check(MJpgDecode_Internal(out, junk, (int32_t)sizeof junk, 0) == kJpgInputEnded, "MJpgDecode_Internal on junk");
  }

  /* A camera stream opens, refuses a frame with a header and no payload, and closes. */
  {
    static uint8_t output[320 * 240 * 3];
    BITMAPINFOHEADER format;
    uint8_t frame[14];
    QJPGDecoder* decoder;
    QJPGDecodeParams params;
    memset(&format, 0, sizeof format);
    memset(frame, 0, sizeof frame);
    memset(&params, 0, sizeof params);
    format.biSize = sizeof format;
    format.biWidth = 320;
    format.biHeight = 240;
    format.biPlanes = 1;
    format.biBitCount = 24;
    format.biCompression = kFourCCQJPG;
    decoder = QJPGOpen(&format);
    Check(decoder != NULL, "QJPGOpen");
    if (decoder != NULL) {
      Check(QJPGDecode(decoder, frame, output, &params) == FALSE, "QJPGDecode of a frame without payload");
      QJPGClose(decoder);
    }
  }

  /* The driver entry: loads, and refuses decompression messages without an open instance. */
  Check(DriverProc(0, NULL, DRV_LOAD, 0, 0) == 1, "DriverProc DRV_LOAD");
  Check(DriverProc(0, NULL, ICM_DECOMPRESS_END, 0, 0) == ICERR_UNSUPPORTED, "DriverProc end without instance");

  if (failures == 0) printf("norvex C caller: ok\n");
  return failures == 0 ? 0 : 1;
}
