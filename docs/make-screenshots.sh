#!/bin/sh
# Retakes the README's screenshots of the converter dialog and the results
# dialog on a virtual X server (xvfb-run, from the xvfb package):
#   sh docs/make-screenshots.sh [BUILD_DIR]
# Builds the on-request helper ui_screenshots in BUILD_DIR (default build/)
# and writes docs/dialog.png and docs/results.png.
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build}
cmake --build "$build" --target ui_screenshots
home=$(mktemp -d "${TMPDIR:-/tmp}/folioforge-shots.XXXXXX")
trap 'rm -rf "$home"' EXIT
env -u QT_QPA_PLATFORM RTFLIBDIR="$root/data" TAMSEL_HOME="$home" \
  xvfb-run -a -s "-screen 0 1024x768x24" \
  "$build/bin/ui_screenshots" "$root/examples" "$here"
echo "Wrote $here/dialog.png and $here/results.png"
