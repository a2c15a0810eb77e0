// The AVI file functions the library reads AVI files through: a read-only reader of RIFF 'AVI ' files
// (with 'AVIX' extensions) under the platform's names. Each stream's samples are the movi chunks of
// its number (NNdc, NNdb, NNwb, also inside 'rec ' lists), found by scanning; no index is needed.
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <vfw.h>
#else

#include "platform/win32.h"

extern "C" {

// Brackets every use of the functions below; calls nest, and a file opens only inside them.
void WINAPI AVIFileInit(void);
void WINAPI AVIFileExit(void);

// Opens a file for reading (OF_READ, optionally with share flags): 0, AVIERR_FILEOPEN, AVIERR_FILEREAD,
// AVIERR_BADFORMAT (not a RIFF 'AVI ' file), AVIERR_READONLY (a write mode), AVIERR_ERROR (not
// initialised), AVIERR_MEMORY. lpHandler must be null.
HRESULT WINAPI AVIFileOpenA(PAVIFILE* ppfile, LPCSTR szFile, UINT uMode, CLSID* lpHandler);
ULONG WINAPI AVIFileAddRef(PAVIFILE pfile);
ULONG WINAPI AVIFileRelease(PAVIFILE pfile);

// The lParam-th stream of type fccType (0: of any type); AVIERR_NODATA when there is none. Each stream
// holds a reference to its file.
HRESULT WINAPI AVIFileGetStream(PAVIFILE pfile, PAVISTREAM* ppavi, DWORD fccType, LONG lParam);
ULONG WINAPI AVIStreamAddRef(PAVISTREAM pavi);
ULONG WINAPI AVIStreamRelease(PAVISTREAM pavi);

// The stream format ('strf' whole). lpFormat null: *lpcbFormat = its size. Otherwise copies up to
// *lpcbFormat bytes and stores how many it copied. AVIERR_NODATA when the stream has no format.
HRESULT WINAPI AVIStreamReadFormat(PAVISTREAM pavi, LONG lPos, LPVOID lpFormat, LONG* lpcbFormat);

// Number of samples: the stream header's length, or the samples found when that is 0.
LONG WINAPI AVIStreamLength(PAVISTREAM pavi);

// Time of a sample in milliseconds, sample x scale x 1000 / rate in 64 bits, truncated; -1 when the
// rate is 0 or the sample is negative.
LONG WINAPI AVIStreamSampleToTime(PAVISTREAM pavi, LONG lSample);

// Reads lSamples whole samples from lStart (a negative count reads one). lpBuffer null: *plBytes gets
// their total size. Otherwise copies as many whole samples as fit in cbBuffer bytes;
// AVIERR_BUFFERTOOSMALL when not even the first fits, AVIERR_BADPARAM for a sample that does not exist.
HRESULT WINAPI AVIStreamRead(PAVISTREAM pavi, LONG lStart, LONG lSamples, LPVOID lpBuffer, LONG cbBuffer, LONG* plBytes,
                             LONG* plSamples);

constexpr LONG AVISTREAMREAD_CONVENIENT = -1;
}

namespace avifile {
// Open files and streams (objects not yet released to zero), and the AVIFileInit depth: for tests.
int32_t LiveFiles();
int32_t LiveStreams();
int32_t InitDepth();
}  // namespace avifile

#endif
