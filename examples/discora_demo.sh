#!/usr/bin/env bash
# Shows Discora on a virtual X server (Xvfb), saves a screenshot of its window to
# BUILD/demo-out/discora.png and ends it with its Exit button.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
out="$build/demo-out"
mkdir -p "$out"
tmp=$(mktemp -d)
xvfb=""
discora=""
cleanup() {
  [ -n "$discora" ] && kill "$discora" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# Waits up to 20 s for a command to succeed.
poll() {
  for _ in $(seq 200); do "$@" && return 0; sleep 0.1; done
  return 1
}

# Xvfb picks a free display and writes its number once it takes clients.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp -noreset 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
poll test -s "$tmp/display" || { cat "$tmp/xvfb.log"; echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$tmp/display")"

(cd "$tmp" && exec "$build/Discora") &
discora=$!
find_window() { window=$(xdotool search --onlyvisible --name '^Tarvik WEB CAMERA DRIVER$' 2>/dev/null | head -n1); [ -n "$window" ]; }
poll find_window || { echo "Discora's window did not appear" >&2; exit 1; }
# The window is drawn once it is exposed: wait until a screenshot shows more than one colour.
shot() { import -silent -window "$window" "$out/discora.png" && [ "$(identify -format %k "$out/discora.png")" -gt 1 ]; }
poll shot
echo "Discora: screenshot of its window in $out/discora.png"

xdotool mousemove --window "$window" 520 288 click 1  # Exit
gone() { ! kill -0 "$discora" 2>/dev/null; }
poll gone || { echo "Discora did not end on Exit" >&2; exit 1; }
wait "$discora" && echo "Discora ended on Exit"
discora=""
