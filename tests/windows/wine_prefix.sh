#!/bin/sh
# Makes the Windows build's private Wine prefix (headless, without the Mono and Gecko installers) and
# keeps one wine server with its services running for the tests that follow.
build=$1
if [ ! -f "$build/Norvex.dll" ] || ! command -v wine >/dev/null; then
  echo "no Windows build in $build or no wine: nothing to prepare"
  exit 0
fi
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
# Wine's null graphics driver lets the About dialog run without a display.
if [ ! -f "$WINEPREFIX/.ready" ]; then
  if [ -d "$WINEPREFIX" ]; then wineserver -k; fi
  rm -rf "$WINEPREFIX"
  wineboot -i </dev/null >/dev/null 2>&1 || exit 1
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1 || exit 1
  wineserver -w
  touch "$WINEPREFIX/.ready"
fi
# One server with its services for every test of the run, ending a minute after its last program;
# neither holds this script's output open.
wineserver -p60 </dev/null >/dev/null 2>&1
wine "$build/wine_checks.exe" </dev/null >/dev/null 2>&1
exit 0
