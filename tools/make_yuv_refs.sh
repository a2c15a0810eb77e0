#!/usr/bin/env bash
# Regenerates the YUV-to-BGR24 references under data/yuv/: a 64x32 synthetic pattern in six layouts
# (python3), converted by ffmpeg's swscale with nearest-neighbour chroma and exact rounding, full range.
# The results are committed: the tests do not run this script.
set -euo pipefail
out="$(cd "$(dirname "$0")/../data" && pwd)/yuv"
mkdir -p "$out"
cd "$out"
python3 - <<'PY'
W, H = 64, 32
def val(x, y, p):  # every plane different, values spread over 0..255
    return (x * 37 + y * 101 + p * 53 + ((x * y) % 17) * 13 + ((x ^ y) * 7)) & 255
def plane(w, h, p):
    return bytes(val(x, y, p) for y in range(h) for x in range(w))
layouts = {
    'yuvj420p': plane(W, H, 0) + plane(W // 2, H // 2, 1) + plane(W // 2, H // 2, 2),
    'yuvj422p': plane(W, H, 0) + plane(W // 2, H, 1) + plane(W // 2, H, 2),
    'yuvj444p': plane(W, H, 0) + plane(W, H, 1) + plane(W, H, 2),
    'gray': plane(W, H, 0),
}
y, u, v = plane(W, H, 0), plane(W // 2, H, 1), plane(W // 2, H, 2)
yuyv, uyvy = bytearray(), bytearray()
for r in range(H):
    for k in range(W // 2):
        y0, y1, cb, cr = y[r * W + 2 * k], y[r * W + 2 * k + 1], u[r * (W // 2) + k], v[r * (W // 2) + k]
        yuyv += bytes([y0, cb, y1, cr])
        uyvy += bytes([cb, y0, cr, y1])
layouts['yuyv422'], layouts['uyvy422'] = bytes(yuyv), bytes(uyvy)
for name, data in layouts.items():
    open(f'pattern-64x32.{name}', 'wb').write(data)
PY
# yuyv422 and uyvy422 count as limited range unless in_range says otherwise.
for f in yuvj420p yuvj422p yuvj444p gray yuyv422 uyvy422; do
  ffmpeg -loglevel error -y -f rawvideo -pix_fmt $f -s 64x32 -i pattern-64x32.$f \
    -vf scale=in_range=full:out_range=full:flags=neighbor+full_chroma_inp+full_chroma_int+accurate_rnd+bitexact \
    -f rawvideo -pix_fmt bgr24 pattern-64x32.$f.bgr24
done
