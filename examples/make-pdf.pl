#!/usr/bin/perl
# Writes a small text PDF from the text at the end of this file: letter-size
# pages of 10-point Helvetica (WinAnsiEncoding) with runs of the Symbol font,
# one uncompressed content stream per page, a classic cross-reference table.
#
#   perl make-pdf.pl OUT.pdf           the sample (examples/lighthouse-log.pdf)
#   perl make-pdf.pl OUT.pdf PAGES     the sample's paragraphs repeated over
#                                      PAGES pages (benchmark input)
#
# Markup in the text: a blank line ends a paragraph, a line "%page" starts a
# new page, {name} is one WinAnsi character (rsquo lsquo ldquo rdquo ndash
# mdash bull eacute egrave uuml copy deg), {sym:...} is a run in the Symbol
# font ("a" is alpha, "p" pi, "S" Sigma, "\xB3" greater-or-equal: a
# byte written as \x and two hex digits).
# Only core Perl (perl-base) is used, so it runs on any Debian system.
use strict;
use warnings;

my ($out, $pages) = @ARGV;
die "usage: $0 OUT.pdf [PAGES]\n" unless defined $out && (!defined $pages || $pages =~ /^[1-9]\d*$/);

my %winansi = (
  rsquo => "\x92", lsquo => "\x91", ldquo => "\x93", rdquo => "\x94", ndash => "\x96",
  mdash => "\x97", bull => "\x95", eacute => "\xE9", egrave => "\xE8", uuml => "\xFC",
  copy => "\xA9", deg => "\xB0",
);

my $leading = 13;
my $linesPerPage = 54;
my $maxChars = 92;    # a 468-point line of 10-point Helvetica, roughly

# Paragraphs (lists of [font, bytes] words) and page breaks from the text.
my @blocks;
{
  my @para;
  my $flush = sub { push @blocks, [@para] if @para; @para = (); };
  while (my $line = <DATA>) {
    chomp $line;
    if ($line eq '%page') { $flush->(); push @blocks, 'page'; next; }
    if ($line =~ /^\s*$/) { $flush->(); next; }
    for my $word (split ' ', $line) {
      my @runs;
      while ($word =~ /\G(?:\{sym:([^}]*)\}|\{(\w+)\}|([^{]+|\{))/gc) {
        if (defined $1) { (my $b = $1) =~ s/\\x([0-9A-Fa-f]{2})/chr hex $1/ge; push @runs, [2, $b]; }
        elsif (defined $2) { die "unknown character {$2}\n" unless exists $winansi{$2}; push @runs, [1, $winansi{$2}]; }
        else { push @runs, [1, $3]; }
      }
      push @para, \@runs;
    }
  }
  $flush->();
}

# Lays the blocks out into pages of lines; a line is a list of runs.
sub layout {
  my ($blocks, $wanted) = @_;
  my (@pageList, @lines);
  my $newPage = sub { push @pageList, [@lines]; @lines = (); };
  my $emit = sub {
    $newPage->() if @lines >= $linesPerPage;
    push @lines, $_[0];
  };
  while (1) {
    for my $b (@$blocks) {
      if (!ref $b) { $newPage->() if @lines; next; }
      my (@line, $len);
      $len = 0;
      for my $word (@$b) {
        my $w = 0;
        $w += length $_->[1] for @$word;
        if (@line && $len + 1 + $w > $maxChars) { $emit->([@line]); @line = (); $len = 0; }
        push @line, [1, ' '] if @line;
        push @line, @$word;
        $len += ($len ? 1 : 0) + $w;
      }
      $emit->([@line]) if @line;
      $emit->([]) if @lines && @lines < $linesPerPage;    # space after a paragraph
      return @pageList if defined $wanted && @pageList >= $wanted;
    }
    last unless defined $wanted;
  }
  $newPage->() if @lines;
  return @pageList;
}

my @pageList = layout(\@blocks, $pages);
splice @pageList, $pages if defined $pages;

sub pdfString {
  my ($s) = @_;
  $s =~ s/([\\()])/\\$1/g;
  return "($s)";
}

my @objects = (
  '<< /Type /Catalog /Pages 2 0 R >>',
  undef,    # the page tree, once the pages are known
  '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>',
  '<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>',
  '<< /Title (Lighthouse Log) /Producer (folioforge examples/make-pdf.pl) >>',
);
my @kids;
for my $lines (@pageList) {
  my $content = "BT /F1 10 Tf $leading TL 72 " . (750 + $leading) . " Td\n";
  for my $line (@$lines) {
    my $font = 1;
    my $first = 1;
    # Merge neighbouring runs of one font, then show them.
    my @merged;
    for my $r (@$line) {
      if (@merged && $merged[-1][0] == $r->[0]) { $merged[-1][1] .= $r->[1]; }
      else { push @merged, [@$r]; }
    }
    $content .= "T*\n" unless @merged;
    for my $r (@merged) {
      if ($r->[0] != $font) { $font = $r->[0]; $content .= "/F$font 10 Tf "; }
      $content .= pdfString($r->[1]) . ($first ? " '\n" : " Tj\n");
      $first = 0;
    }
    $content .= "/F1 10 Tf\n" if $font != 1;
  }
  $content .= "ET\n";
  my $pageNo = @objects + 1;
  push @kids, "$pageNo 0 R";
  push @objects,
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> /Contents "
      . ($pageNo + 1) . " 0 R >>";
  push @objects, "<< /Length " . length($content) . " >>\nstream\n${content}endstream";
}
$objects[1] = "<< /Type /Pages /Kids [@kids] /Count " . scalar(@kids) . " >>";

my $pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
my @offsets;
for my $i (0 .. $#objects) {
  push @offsets, length $pdf;
  $pdf .= ($i + 1) . " 0 obj\n$objects[$i]\nendobj\n";
}
my $xref = length $pdf;
$pdf .= "xref\n0 " . (@objects + 1) . "\n0000000000 65535 f \n";
$pdf .= sprintf("%010d 00000 n \n", $_) for @offsets;
$pdf .= "trailer\n<< /Size " . (@objects + 1) . " /Root 1 0 R /Info 5 0 R >>\nstartxref\n$xref\n%%EOF\n";

open my $fh, '>:raw', $out or die "$out: $!\n";
print $fh $pdf;
close $fh or die "$out: $!\n";

__DATA__
The Lighthouse Log

Kept at the Tamsel Point light, the winter the fog came early. These pages are a sample
document for folioforge: they exercise the quotes, dashes and signs that a PDF carries and a
PalmDOC book must keep.

{bull} 3 November. Wind from the north{mdash}steady, cold, 25 knots by the afternoon. The
keeper{rsquo}s wife says it is {ldquo}the kind of wind that finds every crack{rdquo}, and she
is right: the oil store door has swollen again.

{bull} 4 November. Glass falling. Lit at 16:40, four minutes early, because the bank of fog
stood a mile off the point by half past four. Two colliers passed inside the reef; both
answered the horn.

{bull} 5 November. Clear at dawn, 2{deg} of frost. Caf{eacute} au lait on the gallery, for once.
The relief boat brought letters, lamp wicks, and a parcel of books {ndash} a Greek grammar
among them, so tonight{rsquo}s lesson: the first four letters, {sym:a}, {sym:b}, {sym:g}, {sym:d}.

%page
Arithmetic for the log

The lamp burns 0.7 litres an hour. With the store at 1,260 litres and the nights at fifteen
hours, the oil lasts 1260 / (0.7 {sym:\xB4} 15) {sym:\xBB} 120 nights, so the next delivery must come
before {sym:S} nights {sym:\xB3} 120 are counted. The circle of the lens turns once in 30
seconds: {sym:w} = 2{sym:p} / 30 rad/s.

A note for whoever keeps this log next: the brass is polished on Sundays, the
{lsquo}spare{rsquo} clockwork is not spare, and the cat is not to be fed from the
keeper{rsquo}s plate, whatever she says.

{copy} The keepers of Tamsel Point. This text was written for the folioforge examples.
