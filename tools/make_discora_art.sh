#!/usr/bin/env bash
# Makes the start window's artwork under startmenu/art/ from the bundled coffee-cup photograph
# (data/jpeg/photo-640x480.jpg, CC0; see data/README.md). Needs ImageMagick and cjpeg
# (libjpeg-turbo-progs). The results are committed: the build does not run this script.
#   background.jpg          600 x 450 baseline JPEG, three components at full resolution
#   icon-SIZE-BITSbit.png   the icon's images: 32 and 16 at 4 and 8 bits a pixel (palette),
#                           48, 32 and 16 at 32 bits a pixel (RGBA)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
photo="$root/data/jpeg/photo-640x480.jpg"
out="$root/startmenu/art"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"

convert "$photo" -resize '600x450!' -depth 8 "$tmp/background.ppm"
cjpeg -baseline -sample 1x1 -quality 95 -outfile "$out/background.jpg" "$tmp/background.ppm"

# The icon: the cup, a square from the middle of the photograph, on a round mask (transparent outside).
convert "$photo" -gravity center -crop 400x400+0+0 +repage -resize 48x48 -depth 8 "$tmp/square.png"
for size in 48 32 16; do
  convert "$tmp/square.png" -resize ${size}x${size} "$tmp/$size.ppm"
  convert -size ${size}x${size} xc:black -fill white \
    -draw "circle $(((size - 1) / 2)).5,$(((size - 1) / 2)).5 $(((size - 1) / 2)).5,0" -depth 8 "$tmp/$size-mask.pgm"
  convert "$tmp/$size.ppm" "$tmp/$size-mask.pgm" -alpha off -compose CopyOpacity -composite \
    -define png:exclude-chunks=date,time,tIME "PNG32:$out/icon-$size-32bit.png"
done
for size in 32 16; do
  # One palette entry is kept for the transparent pixels: 15 and 255 colours.
  convert "$tmp/$size.ppm" +dither -colors 15 "$tmp/$size-4.ppm"
  convert "$tmp/$size.ppm" +dither -colors 255 "$tmp/$size-8.ppm"
  for depth in 4 8; do python3 - "$tmp/$size-$depth.ppm" "$tmp/$size-mask.pgm" $depth "$out/icon-$size-${depth}bit.png" <<'PY'
import struct, sys, zlib
def netpbm(path):
    data = open(path, 'rb').read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace(): pos += 1
        end = pos
        while not data[end:end + 1].isspace(): end += 1
        fields.append(data[pos:end]); pos = end
    return int(fields[1]), int(fields[2]), data[pos + 1:]
ppm, mask, depth, out = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
w, h, rgb = netpbm(ppm)
_, _, alpha = netpbm(mask)
colours = sorted({rgb[i * 3:i * 3 + 3] for i in range(w * h)})
assert len(colours) < (1 << depth)
index = {c: i for i, c in enumerate(colours)}
clear = len(colours)
palette = b''.join(colours) + b'\0\0\0'
rows = b''
for y in range(h):
    line = [clear if alpha[y * w + x] < 128 else index[rgb[(y * w + x) * 3:(y * w + x) * 3 + 3]] for x in range(w)]
    packed = bytearray()
    per = 8 // depth
    for x in range(0, w, per):
        byte = 0
        for k in range(per):
            byte = (byte << depth) | (line[x + k] if x + k < w else 0)
        packed.append(byte)
    rows += b'\0' + bytes(packed)
def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, depth, 3, 0, 0, 0))
png += chunk(b'PLTE', palette) + chunk(b'tRNS', b'\xff' * clear + b'\0')
png += chunk(b'IDAT', zlib.compress(rows, 9)) + chunk(b'IEND', b'')
open(out, 'wb').write(png)
PY
  done
done
