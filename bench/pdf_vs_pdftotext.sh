#!/bin/sh
# PDF conversion speed against poppler's own pdftotext: generates a text PDF
# of PAGES pages (examples/make-pdf.pl), converts it with
# `folioforge --convert` and extracts it with `pdftotext` in the same run,
# RUNS times each, and prints both times and their ratio, as wall-clock time
# (best run) and as CPU time (mean), which a busy machine disturbs less. The
# conversion does what pdftotext does plus the Palm mapping, PalmDOC
# compression and the database; the target is a ratio of at most 1.15.
#
#   sh bench/pdf_vs_pdftotext.sh PATH/TO/folioforge [PAGES] [RUNS]
#
# With COUNT_INSTRUCTIONS=1 (and valgrind installed) it also counts the
# instructions of one run of each under callgrind, a figure that other work
# on the machine does not move.
set -e
bin=${1:?usage: pdf_vs_pdftotext.sh PATH/TO/folioforge [PAGES] [RUNS]}
pages=${2:-400}
runs=${3:-5}
here=$(cd "$(dirname "$0")/.." && pwd)
command -v pdftotext >/dev/null || { echo "pdftotext not found (Debian package poppler-utils)" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/pdf-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export RTFLIBDIR="${RTFLIBDIR:-$here/data}" TAMSEL_HOME="$work/home" HOME="$work/home"
mkdir -p "$work/home"

perl "$here/examples/make-pdf.pl" "$work/book.pdf" "$pages"
size=$(wc -c < "$work/book.pdf")
echo "input: $pages pages, $size bytes"

now() { date +%s.%N; }
best() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b) ? a : b }'; }
# The CPU time (user + system) of RUNS runs of a command, from the shell's
# `times` (children's line); its 10 ms ticks add up over the runs.
cpu() {
  ( i=0
    while [ "$i" -lt "$runs" ]; do "$@" > /dev/null; i=$((i + 1)); done
    times ) | tail -n 1 | awk '{
      t = 0
      for (f = 1; f <= 2; ++f) { split($f, p, /[ms]/); t += p[1] * 60 + p[2] }
      print t
    }'
}

# Wall-clock time: the best of RUNS, the two programs taking turns.
conv=""
ref=""
i=0
while [ "$i" -lt "$runs" ]; do
  t0=$(now)
  "$bin" --convert "$work/book.pdf" > "$work/results.txt"
  t1=$(now)
  pdftotext "$work/book.pdf" "$work/reference.txt"
  t2=$(now)
  conv=$(best "$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')" "$conv")
  ref=$(best "$(awk -v a="$t1" -v b="$t2" 'BEGIN { print b - a }')" "$ref")
  i=$((i + 1))
done
convCpu=$(cpu "$bin" --convert "$work/book.pdf")
refCpu=$(cpu pdftotext "$work/book.pdf" "$work/reference.txt")

cat "$work/results.txt"
awk -v c="$conv" -v r="$ref" -v cc="$convCpu" -v rc="$refCpu" -v p="$pages" -v n="$runs" 'BEGIN {
  printf "wall clock, best of %d:\n", n
  printf "  folioforge --convert  %.3f s  (%.0f pages/s)\n", c, p / c
  printf "  pdftotext             %.3f s  (%.0f pages/s)\n", r, p / r
  printf "  ratio                 %.2f  (target <= 1.15)\n", c / r
  printf "CPU time (user + system) per run, mean of %d:\n", n
  printf "  folioforge --convert  %.3f s\n", cc / n
  printf "  pdftotext             %.3f s\n", rc / n
  printf "  ratio                 %.2f  (target <= 1.15)\n", cc / rc
}'

if [ "${COUNT_INSTRUCTIONS:-0}" = 1 ]; then
  instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 > /dev/null |
      sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
  }
  convIr=$(instructions "$bin" --convert "$work/book.pdf")
  refIr=$(instructions pdftotext "$work/book.pdf" "$work/reference.txt")
  awk -v c="$convIr" -v r="$refIr" 'BEGIN {
    printf "instructions (callgrind), one run:\n"
    printf "  folioforge --convert  %d\n  pdftotext             %d\n", c, r
    printf "  ratio                 %.3f  (target <= 1.15)\n", c / r
  }'
fi
