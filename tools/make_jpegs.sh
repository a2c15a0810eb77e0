#!/usr/bin/env bash
# Regenerates the JPEG test pictures under data/jpeg/ from ImageMagick's built-in images (see README.md).
# Needs cjpeg (libjpeg-turbo-progs), ffmpeg and ImageMagick (convert). The results are committed: the
# tests do not run this script.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src="$here/../data/sources"
out="$here/../data/jpeg"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$src" "$out"

# Sources: photographs from Debian's python3-skimage (public domain and CC0, see README.md), taken
# from the installed package or from its .deb (apt-get download), and ImageMagick's wizard artwork.
photos=/usr/lib/python3/dist-packages/skimage/data
if [ ! -f "$photos/coffee.png" ]; then
  (cd "$tmp" && apt-get download python3-skimage >/dev/null && dpkg-deb -x python3-skimage_*.deb deb)
  photos="$tmp/deb/usr/lib/python3/dist-packages/skimage/data"
fi
fit() { convert "$1" -resize "$2^" -gravity center -extent "$2" -depth 8 -define png:exclude-chunks=date,time "$3"; }  # fill, then crop
fit "$photos/astronaut.png" 200x255 "$src/astronaut-200x255.png"
fit "$photos/coffee.png" 100x75 "$src/coffee-100x75.png"
fit "$photos/chelsea.png" 33x17 "$src/chelsea-33x17.png"
fit "$photos/chelsea.png" 17x9 "$src/chelsea-17x9.png"
convert wizard: -resize 120x160 -depth 8 -define png:exclude-chunks=date,time "$src/wizard-120x160.png"

ppm() { convert "$1" -resize "$2!" -depth 8 "$3"; }
ppm "$src/astronaut-200x255.png" 200x255 "$tmp/200x255.ppm"
ppm "$src/coffee-100x75.png" 100x75 "$tmp/100x75.ppm"
ppm "$src/chelsea-33x17.png" 33x17 "$tmp/33x17.ppm"
ppm "$src/chelsea-17x9.png" 17x9 "$tmp/17x9.ppm"
ppm "$src/wizard-120x160.png" 120x160 "$tmp/wizard.ppm"

# cjpeg with its default (Annex K) Huffman tables: for the memory decoder, which ignores DHT.
c() { local name=$1 in=$2; shift 2; cjpeg "$@" -outfile "$out/$name" "$tmp/$in"; }
c s420-200x255.jpg 200x255.ppm -sample 2x2 -quality 85
c s422-100x75.jpg 100x75.ppm -sample 2x1 -quality 85
c s444-100x75.jpg 100x75.ppm -sample 1x1 -quality 85
c s4x1-wizard.jpg wizard.ppm -sample 4x1,2x1,2x1
c s420-100x75.jpg 100x75.ppm -sample 2x2 -quality 75
c s420-33x17.jpg 33x17.ppm -sample 2x2
c s420-17x9.jpg 17x9.ppm -sample 2x2
c grey-33x17.jpg 33x17.ppm -grayscale
ppm "$src/chelsea-33x17.png" 30x15 "$tmp/30x15.ppm"
c grey-30x15.jpg 30x15.ppm -grayscale
c grey-200x255.jpg 200x255.ppm -grayscale
c grey22-100x75.jpg 100x75.ppm -grayscale -sample 2x2
c restart-100x75.jpg 100x75.ppm -sample 2x2 -restart 1B
c restart422-wizard.jpg wizard.ppm -sample 2x1 -restart 3B
c restartgrey-100x75.jpg 100x75.ppm -grayscale -restart 3B
c restart444-100x75.jpg 100x75.ppm -sample 1x1 -restart 5B
c restart422-100x75.jpg 100x75.ppm -sample 2x1 -restart 3B
for q in 5 25 50 100; do c q$q-wizard.jpg wizard.ppm -baseline -quality $q; done

# Optimised tables (DHT of the file's own): for the file decoder.
c opt420-200x255.jpg 200x255.ppm -optimize -sample 2x2
c opt422-wizard.jpg wizard.ppm -optimize -sample 2x1
c opt444-100x75.jpg 100x75.ppm -optimize -sample 1x1
c optgrey-33x17.jpg 33x17.ppm -optimize -grayscale
c optrestart-100x75.jpg 100x75.ppm -optimize -restart 2B

# ffmpeg's motion JPEG (standard tables): 4:4:4 has all three components sampled 1x2.
f() { ffmpeg -loglevel error -y -i "$tmp/$2" -frames:v 1 -c:v mjpeg -huffman default -q:v 3 -pix_fmt "$3" "$out/$1"; }
f ff444-100x75.jpg 100x75.ppm yuvj444p
f ff422-100x75.jpg 100x75.ppm yuvj422p
f ff420-200x255.jpg 200x255.ppm yuvj420p

# ImageMagick (its own optimised tables).
convert "$tmp/wizard.ppm" -sampling-factor 2x2 -quality 80 "$out/im420-wizard.jpg"
convert "$tmp/100x75.ppm" -sampling-factor 1x1 -quality 90 "$out/im444-100x75.jpg"
convert "$tmp/33x17.ppm" -colorspace gray -quality 90 "$out/imgrey-33x17.jpg"

# A picture whose APP1 segment holds an embedded JPEG thumbnail (FF 00, FF D8 and FF D9 inside a
# skipped segment), made the way an Exif writer places it: right after SOI.
python3 - "$out/s420-17x9.jpg" "$out/s420-200x255.jpg" "$out/app1thumb-200x255.jpg" <<'PY'
import struct, sys
thumb = open(sys.argv[1], 'rb').read()
main = open(sys.argv[2], 'rb').read()
body = b'Exif\0\0' + thumb
open(sys.argv[3], 'wb').write(main[:2] + b'\xff\xe1' + struct.pack('>H', len(body) + 2) + body + main[2:])
PY

# Must be refused: progressive and arithmetic (5), 16-bit quantisation tables (1).
c progressive-100x75.jpg 100x75.ppm -progressive
c arithmetic-100x75.jpg 100x75.ppm -arithmetic
c quant16-100x75.jpg 100x75.ppm -quality 5

# Benchmark photographs, 4:2:0 with standard tables: coffee at 640x480, and a 1280x960 mosaic of four
# photographs each near its own scale.
fit "$photos/coffee.png" 640x480 "$tmp/coffee.ppm"
fit "$photos/rocket.jpg" 640x480 "$tmp/rocket.ppm"
fit "$photos/astronaut.png" 640x480 "$tmp/astronaut.ppm"
fit "$photos/chelsea.png" 640x480 "$tmp/chelsea.ppm"
convert \( "$tmp/rocket.ppm" "$tmp/coffee.ppm" +append \) \( "$tmp/astronaut.ppm" "$tmp/chelsea.ppm" +append \) \
  -append -depth 8 "$tmp/mosaic.ppm"
cjpeg -sample 2x2 -quality 85 -outfile "$out/photo-640x480.jpg" "$tmp/coffee.ppm"
cjpeg -sample 2x2 -quality 85 -outfile "$out/photo-1280x960.jpg" "$tmp/mosaic.ppm"
ls -l "$out"
