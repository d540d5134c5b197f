#!/bin/sh
# HTML conversion speed against OpenSP's own event dump: generates an HTML
# 4.01 Transitional document of at least MB megabytes (headings, wrapped
# paragraphs with inline styles, links, character references, lists,
# tables, preformatted text), converts it with `folioforge --convert` and, in
# the same run, parses it with `onsgmls` writing its event stream to
# /dev/null (the same parser and catalog, its own output). RUNS runs each,
# the programs taking turns; prints the best wall-clock times, the mean CPU
# times and their ratios. Target: a ratio of at most 1.0, our whole
# conversion (PalmDOC compression included) no slower than the parser's dump.
#
#   sh bench/html_vs_onsgmls.sh PATH/TO/folioforge [MB] [RUNS]
set -e
bin=${1:?usage: html_vs_onsgmls.sh PATH/TO/folioforge [MB] [RUNS]}
mb=${2:-10}
runs=${3:-5}
here=$(cd "$(dirname "$0")/.." && pwd)
command -v onsgmls >/dev/null || { echo "onsgmls not found (Debian package opensp)" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/html-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export RTFLIBDIR="${RTFLIBDIR:-$here/data}" TAMSEL_HOME="$work/home" HOME="$work/home"
export SGML_CATALOG_FILES= SGML_SEARCH_PATH="$RTFLIBDIR"
mkdir -p "$work/home"

perl -e '
  my $limit = $ARGV[0] * 1024 * 1024;
  my @words = qw(lantern harbour keeper northern light storm tide evening shore
                 signal rock passage weather morning vessel cliff beacon wind);
  my $n = 0;
  sub words { my $k = shift; join " ", map { $words[($n++ * 7 + $_) % @words] } 1 .. $k }
  print "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"\n",
        " \"http://www.w3.org/TR/html4/loose.dtd\">\n",
        "<html><head><title>Benchmark</title></head><body>\n";
  my ($size, $ch) = (0, 0);
  while ($size < $limit) {
    ++$ch;
    my $s = "<h2 align=center><a name=\"c$ch\">Chapter $ch</a></h2>\n";
    for my $p (1 .. 5) {
      $s .= "<p>" . words(9) . " <b>" . words(2) . "</b> " . words(6) . "\n"
          . words(5) . " <a href=\"#c$ch\">" . words(2) . "</a> &ldquo;" . words(4)
          . "&rdquo; &amp; <i>" . words(3) . "</i> caf&eacute; &#8212; "
          . words(8) . ".\n" . words(12) . "\n";
    }
    $s .= "<ul>\n" . join("", map { "<li>" . words(6) . "\n" } 1 .. 4) . "</ul>\n";
    $s .= "<table border=1><tr><th>" . words(1) . "<td>" . words(3)
        . "<tr><td><font color=\"#336699\">" . words(2) . "</font><td>" . words(3)
        . "</table>\n";
    $s .= "<pre>\n  " . words(4) . "\n\t" . words(3) . "\n</pre>\n" if $ch % 4 == 0;
    print $s;
    $size += length $s;
  }
  print "</body></html>\n";
' "$mb" > "$work/book.html"
size=$(wc -c < "$work/book.html")
errors=$(onsgmls -s -c "$RTFLIBDIR/catalog" "$work/book.html" 2>&1 | wc -l)
echo "input: $size bytes, $errors parser messages"

now() { date +%s.%N; }
best() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b) ? a : b }'; }
# The CPU time (user + system) of RUNS runs of a command, from the shell's
# `times` (children's line).
cpu() {
  ( i=0
    while [ "$i" -lt "$runs" ]; do "$@" > /dev/null 2>&1; i=$((i + 1)); done
    times ) | tail -n 1 | awk '{
      t = 0
      for (f = 1; f <= 2; ++f) { split($f, p, /[ms]/); t += p[1] * 60 + p[2] }
      print t
    }'
}
convert() { "$bin" --convert "$work/book.html"; }
dump() { onsgmls -c "$RTFLIBDIR/catalog" "$work/book.html" > /dev/null 2>&1; }

ours=""; theirs=""
i=0
while [ "$i" -lt "$runs" ]; do
  t0=$(now); convert > /dev/null; t1=$(now)
  dump; t2=$(now)
  ours=$(best "$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')" "$ours")
  theirs=$(best "$(awk -v a="$t1" -v b="$t2" 'BEGIN { print b - a }')" "$theirs")
  i=$((i + 1))
done
[ -s "$work/book.pdb" ] || { echo "conversion wrote no database" >&2; exit 1; }
echo "database: $(wc -c < "$work/book.pdb") bytes"
ourcpu=$(cpu convert)
theircpu=$(cpu dump)
awk -v o="$ours" -v t="$theirs" -v oc="$ourcpu" -v tc="$theircpu" -v r="$runs" -v s="$size" 'BEGIN {
  printf "wall (best of %d): folioforge --convert %.3f s (%.1f MB/s), onsgmls %.3f s, ratio %.2f\n",
         r, o, s / o / 1048576, t, o / t
  printf "cpu (mean of %d):  folioforge --convert %.3f s, onsgmls %.3f s, ratio %.2f\n",
         r, oc / r, tc / r, oc / tc
}'
