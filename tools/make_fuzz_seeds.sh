#!/usr/bin/env bash
# Rebuilds the kept seed corpora under fuzz/corpus/: small JPEG files from data/jpeg, camera frames and
# driver scripts from the test frame writer (every mode, with and without faults), each target's set
# minimised with libFuzzer's merge over its existing corpus.
# usage: tools/make_fuzz_seeds.sh BUILD_DIR FUZZ_BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
fuzzbuild=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
raw=$(mktemp -d)
trap 'rm -rf "$raw"' EXIT
"$build/tools/norvex_fuzz_seeds" "$raw"
mkdir -p "$raw/mjpg_fuzz" "$raw/jpeg_file_fuzz"
for f in "$here"/../data/jpeg/*.jpg; do
  [ "$(stat -c %s "$f")" -le 16384 ] || continue
  b=$(basename "$f" .jpg)
  cp "$f" "$raw/jpeg_file_fuzz/$b"
  for m in 0 1 2 3; do { printf "\\x0$m"; cat "$f"; } > "$raw/mjpg_fuzz/$b-$m"; done
done
# Encoder seeds: format, quality, sign flag, width - 1 and height - 1 (two bytes each), then picture bytes.
mkdir -p "$raw/jpeg_encode_fuzz"
for f in 0 1 2 3 4 5 7 8 9; do
  for size in "16 16" "20 14" "33 9"; do
    set -- $size
    { printf "\\x$(printf %02x $f)\\x01\\x00\\x00\\x$(printf %02x $(($1 - 1)))\\x00\\x$(printf %02x $(($2 - 1)))";
      tail -c +4096 "$here/../data/jpeg/photo-640x480.jpg" | head -c $(($1 * $2 * 3)); } > "$raw/jpeg_encode_fuzz/f$f-$1x$2"
  done
done
# Small AVI files of every kind that ffmpeg writes.
mkdir -p "$raw/avi_fuzz"
if command -v ffmpeg > /dev/null; then
  i=0
  for enc in "-c:v rawvideo -pix_fmt bgr24 -flipped_raw_rgb 1" "-c:v rawvideo -pix_fmt yuv420p" \
      "-c:v rawvideo -pix_fmt yuyv422" "-c:v rawvideo -pix_fmt uyvy422" "-c:v mjpeg -q:v 1" "-c:v h263 -s 128x96"; do
    ffmpeg -v error -y -f lavfi -i testsrc2=s=16x16:r=15 -frames:v 3 $enc "$raw/avi_fuzz/ff$i.avi" || true
    i=$((i + 1))
  done
fi
for exe in "$fuzzbuild"/fuzz/*_fuzz; do
  [ -x "$exe" ] || continue
  t=$(basename "$exe")
  mkdir -p "$raw/$t" "$here/../fuzz/corpus/$t"
  old="$raw/old-$t"
  mv "$here/../fuzz/corpus/$t" "$old"
  mkdir -p "$here/../fuzz/corpus/$t"
  "$fuzzbuild/fuzz/$t" -merge=1 -timeout=10 "$here/../fuzz/corpus/$t" "$old" "$raw/$t" > "$raw/$t.log" 2>&1
  echo "$t: $(ls "$here/../fuzz/corpus/$t" | wc -l) seeds, $(du -sk "$here/../fuzz/corpus/$t" | cut -f1) KB"
done
