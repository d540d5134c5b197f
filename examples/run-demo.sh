#!/bin/sh
# Converts every sample document in examples/ with `folioforge --convert`
# into a scratch directory and prints the results of each.
set -e
bin=${1:?usage: run-demo.sh PATH/TO/folioforge}
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d "${TMPDIR:-/tmp}/folioforge-demo.XXXXXX")
status=0
for f in "$here"/*.txt "$here"/*.rtf "$here"/*.html "$here"/*.htm "$here"/*.pdf; do
  [ -f "$f" ] || continue
  cp "$f" "$out/"
  echo "== $(basename "$f")"
  "$bin" --convert "$out/$(basename "$f")" || status=1
done
echo "Books written to $out"
exit $status
