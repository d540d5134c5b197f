#!/bin/sh
# End-to-end speed and memory of a plain-text conversion, against gzip -1 on
# the same file in the same run.
#
#   sh bench/convert_vs_gzip.sh PATH/TO/folioforge [SIZE_MB]
#
# Generates a deterministic English-like text of SIZE_MB (default 50) MB with
# palmdoc_textgen (found beside the program, or named by $TEXTGEN), times
# `PROGRAM --convert FILE` and `gzip -1 -c FILE >/dev/null` (hyperfine when
# installed, else a few runs of each timed with date), prints both medians
# and their ratio, then the peak resident memory of the conversion of the big
# text and of a 1 MB text (/usr/bin/time -v). PROGRAM may also be the
# bench/palmdoc_write driver, which takes the same --convert FILE form.
# RUNS (default 5) sets the number of timed runs; NO_HYPERFINE=1 times with
# date even when hyperfine is installed.
set -eu

if [ $# -lt 1 ] || [ ! -x "$1" ]; then
  echo "usage: $0 PATH/TO/folioforge [SIZE_MB]" >&2
  exit 2
fi
prog=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
size_mb=${2:-50}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/timing.sh"
textgen=${TEXTGEN:-$(dirname "$prog")/palmdoc_textgen}
runs=${RUNS:-5}
if [ ! -x "$textgen" ]; then
  echo "$0: text generator not found: $textgen (build the palmdoc_textgen target)" >&2
  exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/convert_vs_gzip.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
# The converter reads its library directory and keeps its settings apart.
export RTFLIBDIR="$here/../data"
export TAMSEL_HOME="$work/home"
mkdir -p "$TAMSEL_HOME"

big="$work/book.txt"
small="$work/small.txt"
"$textgen" $((size_mb * 1048576)) > "$big"
"$textgen" 1048576 2 > "$small"
echo "input: $(wc -c < "$big") bytes of generated prose; program: $prog"

convert_cmd="'$prog' --convert '$big' >/dev/null"
gzip_cmd="gzip -1 -c '$big' >/dev/null"
# The conversion must work before it is timed.
sh -c "$convert_cmd"

if [ -z "${NO_HYPERFINE:-}" ] && command -v hyperfine >/dev/null 2>&1; then
  hyperfine --style basic --warmup 1 --runs "$runs" --export-csv "$work/times.csv" \
    -n convert "$convert_cmd" -n "gzip -1" "$gzip_cmd"
  # CSV columns: command,mean,stddev,median,user,system,min,max
  conv=$(awk -F, '$1 == "convert" { print $4 }' "$work/times.csv")
  gz=$(awk -F, '$1 == "gzip -1" { print $4 }' "$work/times.csv")
else
  time_alternating "$work" "$runs" "$convert_cmd" "$gzip_cmd"
  conv=$median_a
  gz=$median_b
fi

echo
awk -v c="$conv" -v g="$gz" -v mb="$size_mb" 'BEGIN {
  printf "median convert: %.3f s (%.1f MB/s)\n", c, mb / c
  printf "median gzip -1: %.3f s (%.1f MB/s)\n", g, mb / g
  printf "ratio convert/gzip: %.2f (target <= 1.00)\n", c / g
}'

peak_kb() {
  /usr/bin/time -v "$prog" --convert "$1" 2>&1 >/dev/null |
    awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }'
}
if [ ! -x /usr/bin/time ]; then
  echo "peak RSS: not measured, /usr/bin/time is missing (apt-get install time)"
  exit 0
fi
big_kb=$(peak_kb "$big")
small_kb=$(peak_kb "$small")
echo "peak RSS, ${size_mb} MB input: ${big_kb} KB"
echo "peak RSS, 1 MB input: ${small_kb} KB"
echo "difference: $((big_kb - small_kb)) KB (target < 1024)"
