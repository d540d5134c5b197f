#!/bin/sh
# End-to-end speed and memory of an RTF conversion, against gzip -1 on the
# same file in the same run.
#
#   sh bench/rtf_vs_gzip.sh PATH/TO/folioforge [SIZE_MB]
#
# Generates a deterministic RTF document of at least SIZE_MB (default 20) MB
# the way word processors write them: a font, colour and style table, private
# destinations (\*\generator, \*\themedata), headings, paragraphs of prose
# with bold and italic runs, hex escapes for accented letters and typographic
# quotes, bulleted lists with number text, tables, footnotes, fields and
# bookmarks. Times `PROGRAM --convert FILE` (reader, text writer and PalmDOC
# writer) and `gzip -1 -c FILE >/dev/null`, alternating, RUNS (default 3)
# times each; prints both medians and their ratio, then the peak resident
# memory of the conversion of the big document and of a 1 MB one
# (/usr/bin/time -v). Needs only sh, awk and gzip.
set -eu

if [ $# -lt 1 ] || [ ! -x "$1" ]; then
  echo "usage: $0 PATH/TO/folioforge [SIZE_MB]" >&2
  exit 2
fi
prog=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
size_mb=${2:-20}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/timing.sh"
runs=${RUNS:-3}
if [ ! -x /usr/bin/time ]; then
  echo "$0: /usr/bin/time is missing (apt-get install time)" >&2
  exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/rtf_vs_gzip.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
export RTFLIBDIR="$here/../data"
export TAMSEL_HOME="$work/home"
mkdir -p "$TAMSEL_HOME"

# gen BYTES: a deterministic RTF document of at least BYTES bytes.
gen() {
  awk -v target="$1" '
  function rnd(n) { seed = (seed * 69069 + 1) % 4294967296; return int(seed / 4294967296 * n) }
  function word() { return words[rnd(nwords)] }
  function out(s) { printf "%s", s; written += length(s) }
  function sentence(   n, i, s, w) {
    n = 6 + rnd(14); s = ""
    for (i = 0; i < n; i++) {
      w = word()
      if (i == 0) w = toupper(substr(w, 1, 1)) substr(w, 2)
      r = rnd(40)
      if (r == 0) w = "{\\b " w "}"
      else if (r == 1) w = "{\\i " w "}"
      else if (r == 2) w = "\\ldblquote " w "\\rdblquote"
      else if (r == 3) w = w "\\rquote s"
      else if (r == 4) w = "caf\\\047e9"
      else if (r == 5) w = "na\\\047efve"
      else if (r == 6) w = "{\\cf2 " w "}"
      else if (r == 7) w = w "\\emdash"
      s = s (i ? " " : "") w
    }
    return s "."
  }
  function paragraph(   n, i, s) {
    n = 2 + rnd(5); s = "\\pard\\plain\\s0\\qj\\fi360\\sa120\\f0\\fs24 "
    for (i = 0; i < n; i++) s = s (i ? " " : "") sentence()
    if (rnd(12) == 0) s = s "{\\super\\chftn}{\\footnote\\pard\\plain\\s0\\fs20 {\\super\\chftn} " sentence() "}"
    if (rnd(15) == 0) s = s " See {\\field{\\*\\fldinst HYPERLINK \"http://example.org/" word() "\"}{\\fldrslt " word() "}}."
    return s "\\par\n"
  }
  function list(   n, i, s) {
    s = ""; n = 3 + rnd(4)
    for (i = 0; i < n; i++)
      s = s "\\pard\\plain\\s3\\li720\\fi-360\\f0\\fs24 {\\pntext\\f1\\\047b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent360{\\pntxtb\\\047b7}}" sentence() "\\par\n"
    return s
  }
  function table(   r, c, s) {
    s = ""
    for (r = 0; r < 4; r++) {
      s = s "\\trowd\\trgaph108\\trleft-108\\clbrdrt\\brdrs\\brdrw10\\cellx2000\\cellx4000\\cellx6000\n\\pard\\intbl\\plain\\f0\\fs22 "
      for (c = 0; c < 3; c++) s = s (r ? word() " " rnd(1000) : "{\\b " word() "}") "\\cell "
      s = s "\\row\n"
    }
    return s "\\pard\n"
  }
  BEGIN {
    seed = 12345
    nwords = split("the of and to in a river canoe mist water paddle heron reeds current " \
      "willow alder bank gravel kingfisher branch rain tent morning weir valley hills cloud " \
      "fire light evening bridge mill stone field meadow orchard pear apple blossom frost " \
      "garden soil seed harvest winter summer spring autumn road village chapel bell clock " \
      "letter journey quiet slow brown green silver narrow broad old new small great", words, " ")
    for (i = 1; i <= nwords; i++) words[i - 1] = words[i]
    out("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang2057\n")
    out("{\\fonttbl{\\f0\\froman\\fprq2\\fcharset0 Times New Roman;}{\\f1\\fnil\\fprq2\\fcharset2 Symbol;}{\\f2\\fmodern\\fprq1\\fcharset0 Courier New;}{\\f3\\fswiss\\fprq2\\fcharset0 Arial;}}\n")
    out("{\\colortbl;\\red0\\green0\\blue0;\\red192\\green0\\blue0;\\red0\\green96\\blue160;}\n")
    out("{\\stylesheet{\\s0\\snext0\\f0\\fs24 Normal;}{\\s1\\sbasedon0\\snext0\\sb240\\sa120\\keepn\\f3\\fs32\\b heading 1;}{\\s2\\sbasedon1\\snext0\\f3\\fs28\\b\\i heading 2;}{\\s3\\sbasedon0\\li720\\fi-360 List Bullet;}{\\*\\cs10\\f2 Code;}}\n")
    out("{\\*\\generator awk bench;}{\\info{\\title Benchmark}{\\author bench}}\n")
    hex = ""; for (i = 0; i < 64; i++) hex = hex sprintf("%02x", rnd(256))
    out("{\\*\\themedata "); for (i = 0; i < 200; i++) out(hex "\n"); out("}\n")
    chapter = 0
    while (written < target) {
      chapter++
      out("\\pard\\plain\\s1\\sb240\\sa120\\keepn\\f3\\fs32\\b {\\*\\bkmkstart ch" chapter "}Chapter " chapter "{\\*\\bkmkend ch" chapter "}\\par\n")
      for (p = 0; p < 12; p++) {
        out(paragraph())
        if (p == 4) out(list())
        if (p == 8 && rnd(2) == 0) out(table())
        if (p == 6) out("\\pard\\plain\\s2\\f3\\fs28\\b\\i " sentence() "\\par\n")
      }
      out("\\sect\n")
    }
    out("}\n")
  }'
}

big="$work/book.rtf"
small="$work/small.rtf"
gen $((size_mb * 1048576)) > "$big"
gen 1048576 > "$small"
echo "input: $(wc -c < "$big") bytes of generated RTF; program: $prog"

convert_cmd="'$prog' --convert '$big' >/dev/null"
gzip_cmd="gzip -1 -c '$big' >/dev/null"
# The conversion must work before it is timed.
sh -c "$convert_cmd"
echo "temporary text: $(sh -c "'$prog' --convert '$big'" | sed -n 's/^Temporary Text: .*(\(.*\))$/\1/p')"

time_alternating "$work" "$runs" "$convert_cmd" "$gzip_cmd"
conv=$median_a
gz=$median_b
mb=$(awk -v b="$(wc -c < "$big")" 'BEGIN { printf "%.1f", b / 1048576 }')

echo
awk -v c="$conv" -v g="$gz" -v mb="$mb" 'BEGIN {
  printf "median convert: %.3f s (%.1f MB/s)\n", c, mb / c
  printf "median gzip -1: %.3f s (%.1f MB/s)\n", g, mb / g
  printf "ratio convert/gzip: %.2f (target <= 1.00)\n", c / g
}'

peak_kb() {
  /usr/bin/time -v "$prog" --convert "$1" 2>&1 >/dev/null |
    awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }'
}
big_kb=$(peak_kb "$big")
small_kb=$(peak_kb "$small")
echo "peak RSS, ${mb} MB input: ${big_kb} KB"
echo "peak RSS, 1 MB input: ${small_kb} KB"
echo "difference: $((big_kb - small_kb)) KB (target < 1024)"
