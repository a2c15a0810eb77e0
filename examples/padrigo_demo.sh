#!/usr/bin/env bash
# Runs Padrigo once against a copy of the bundled device store: installs the camera's driver, then
# removes the camera, showing the calls each run made and the INF folder after it.
# Usage: padrigo_demo.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
store="$build/padrigo-demo"
rm -rf "$store"
cp -r "$source/data/padrigo" "$store"
export PADRIGO_STORE="$store"
camera='USB\VID_1234&PID_5678&MI_00'

run() {
  echo "\$ Padrigo $*"
  rm -f "$store/calls.log"
  set +e
  local out
  out=$("$build/Padrigo" "$@")
  local code=$?
  set -e
  echo "output: ${out:-(none)}"
  echo "exit code: $code"
  echo "calls:"
  sed 's/^/  /' "$store/calls.log" 2>/dev/null || echo "  (none)"
  echo "devices: $(ls "$store/devices" | tr '\n' ' ')"
  echo "inf folder: $(ls "$store/windows/inf" | tr '\n' ' ')"
  echo
}

echo "== Padrigo on the device store $store (PADRIGO_STORE)"
echo "devices: $(ls "$store/devices" | tr '\n' ' ')"
echo "inf folder: $(ls "$store/windows/inf" | tr '\n' ' ')"
echo
run install 'padrigo-demo\camera.inf' "$camera"
run remove "$camera"
