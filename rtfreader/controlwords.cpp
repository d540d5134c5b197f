// The built-in control-word table and its lookup. The rows are data: words
// within a major class are listed in minor-number order; a variant form of a
// word shares its row numbers; numbers that no word takes are skipped.
// Lookup goes through an open-addressing index built once per process over
// the rows; each hit is confirmed by comparing the whole word.
#include "rtfreader/controlwords.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "rtfreader/reader.h"

namespace {

// Each row is {word, major class, minor number, hash}. The hash field starts at 0 and
// InitKeywordHashes fills it with KeywordHash of the word, which is why the array is not const. A
// row's position is its row number: the index stores it, and RTFFindKey's result points at the
// row. The "\n" and "\r" rows are the one-byte newline and carriage-return words, and they give
// the same numbers as "par". The two rows under TAMSEL_RTF_ONLY exist only when that macro is not
// defined.
RTFKey keyTable[] = {
    // MajVersion
    {"rtf", MajVersion, -1, 0},
    // MajDefFont
    {"deff", MajDefFont, -1, 0},
    // MajCharSet
    {"ansi", MajCharSet, 0, 0},
    {"mac", MajCharSet, 1, 0},
    {"pc", MajCharSet, 2, 0},
    {"pca", MajCharSet, 3, 0},
    // MajDestination
    {"fonttbl", MajDestination, 0, 0},
    {"falt", MajDestination, 1, 0},
    {"fonteb", MajDestination, 2, 0},
    {"fontfile", MajDestination, 3, 0},
    {"filetbl", MajDestination, 4, 0},
    {"file", MajDestination, 5, 0},
    {"colortbl", MajDestination, 6, 0},
    {"stylesheet", MajDestination, 7, 0},
    {"keycode", MajDestination, 8, 0},
    {"revtbl", MajDestination, 9, 0},
    {"info", MajDestination, 10, 0},
    {"title", MajDestination, 11, 0},
    {"subject", MajDestination, 12, 0},
    {"author", MajDestination, 13, 0},
    {"operator", MajDestination, 14, 0},
    {"keywords", MajDestination, 15, 0},
    {"comment", MajDestination, 16, 0},
    {"version", MajDestination, 17, 0},
    {"doccomm", MajDestination, 18, 0},
    {"verscomm", MajDestination, 19, 0},
    {"nextfile", MajDestination, 20, 0},
    {"template", MajDestination, 21, 0},
    {"ftnsep", MajDestination, 22, 0},
    {"ftnsepc", MajDestination, 23, 0},
    {"ftncn", MajDestination, 24, 0},
    {"aftnsep", MajDestination, 25, 0},
    {"aftnsepc", MajDestination, 26, 0},
    {"aftncn", MajDestination, 27, 0},
    {"pgnhn", MajDestination, 28, 0},
    {"pnseclvl", MajDestination, 29, 0},
    {"header", MajDestination, 30, 0},
    {"footer", MajDestination, 31, 0},
    {"headerl", MajDestination, 32, 0},
    {"headerr", MajDestination, 33, 0},
    {"headerf", MajDestination, 34, 0},
    {"footerl", MajDestination, 35, 0},
    {"footerr", MajDestination, 36, 0},
    {"footerf", MajDestination, 37, 0},
    {"pntext", MajDestination, 38, 0},
    {"pn", MajDestination, 39, 0},
    {"pntxta", MajDestination, 40, 0},
    {"pntxtb", MajDestination, 41, 0},
    {"bkmkstart", MajDestination, 42, 0},
    {"bkmkend", MajDestination, 43, 0},
    {"pict", MajDestination, 44, 0},
    {"object", MajDestination, 45, 0},
    {"objclass", MajDestination, 46, 0},
    {"objname", MajDestination, 47, 0},
    {"objdata", MajDestination, 49, 0},
    {"objalias", MajDestination, 50, 0},
    {"objsect", MajDestination, 51, 0},
    {"result", MajDestination, 52, 0},
    {"objitem", MajDestination, 53, 0},
    {"objtopic", MajDestination, 54, 0},
    {"do", MajDestination, 55, 0},
    {"footnote", MajDestination, 56, 0},
    {"atrfstart", MajDestination, 57, 0},
    {"atrfend", MajDestination, 58, 0},
    {"atnid", MajDestination, 59, 0},
    {"atnauthor", MajDestination, 60, 0},
    {"annotation", MajDestination, 61, 0},
    {"atnref", MajDestination, 62, 0},
    {"atntime", MajDestination, 63, 0},
    {"atnicn", MajDestination, 64, 0},
    {"field", MajDestination, 65, 0},
    {"fldinst", MajDestination, 66, 0},
    {"fldrslt", MajDestination, 67, 0},
    {"datafield", MajDestination, 68, 0},
    {"xe", MajDestination, 69, 0},
    {"txe", MajDestination, 70, 0},
    {"rxe", MajDestination, 71, 0},
    {"tc", MajDestination, 72, 0},
    {"NeXTGraphic", MajDestination, 73, 0},
    {"shpgrp", MajDestination, 74, 0},
    {"docvar", MajDestination, 75, 0},
    {"listtable", MajDestination, 76, 0},
    {"listoverridetable", MajDestination, 77, 0},
    {"shp", MajDestination, 78, 0},
    {"listtext", MajDestination, 79, 0},
#ifndef TAMSEL_RTF_ONLY
    {"fchars", MajDestination, 80, 0},
#endif
#ifndef TAMSEL_RTF_ONLY
    {"lchars", MajDestination, 81, 0},
#endif
    // MajFontFamily
    {"fnil", MajFontFamily, 0, 0},
    {"froman", MajFontFamily, 1, 0},
    {"fswiss", MajFontFamily, 2, 0},
    {"fmodern", MajFontFamily, 3, 0},
    {"fscript", MajFontFamily, 4, 0},
    {"fdecor", MajFontFamily, 5, 0},
    {"ftech", MajFontFamily, 6, 0},
    {"fbidi", MajFontFamily, 7, 0},
    // MajColorName
    {"red", MajColorName, 0, 0},
    {"green", MajColorName, 1, 0},
    {"blue", MajColorName, 2, 0},
    // MajSpecialChar
    {"vern", MajSpecialChar, 0, 0},
    {"creatim", MajSpecialChar, 1, 0},
    {"revtim", MajSpecialChar, 2, 0},
    {"printim", MajSpecialChar, 3, 0},
    {"buptim", MajSpecialChar, 4, 0},
    {"edmins", MajSpecialChar, 5, 0},
    {"yr", MajSpecialChar, 6, 0},
    {"mo", MajSpecialChar, 7, 0},
    {"dy", MajSpecialChar, 8, 0},
    {"hr", MajSpecialChar, 9, 0},
    {"min", MajSpecialChar, 10, 0},
    {"sec", MajSpecialChar, 11, 0},
    {"nofpages", MajSpecialChar, 12, 0},
    {"nofwords", MajSpecialChar, 13, 0},
    {"nofchars", MajSpecialChar, 14, 0},
    {"id", MajSpecialChar, 15, 0},
    {"chdate", MajSpecialChar, 16, 0},
    {"chdpl", MajSpecialChar, 17, 0},
    {"chdpa", MajSpecialChar, 18, 0},
    {"chtime", MajSpecialChar, 19, 0},
    {"chpgn", MajSpecialChar, 20, 0},
    {"sectnum", MajSpecialChar, 21, 0},
    {"chftn", MajSpecialChar, 22, 0},
    {"chatn", MajSpecialChar, 23, 0},
    {"chftnsep", MajSpecialChar, 24, 0},
    {"chftnsepc", MajSpecialChar, 25, 0},
    {"cell", MajSpecialChar, 26, 0},
    {"row", MajSpecialChar, 27, 0},
    {"par", MajSpecialChar, 28, 0},
    {"\n", MajSpecialChar, 28, 0},
    {"\r", MajSpecialChar, 28, 0},
    {"sect", MajSpecialChar, 29, 0},
    {"page", MajSpecialChar, 30, 0},
    {"column", MajSpecialChar, 31, 0},
    {"line", MajSpecialChar, 32, 0},
    {"softpage", MajSpecialChar, 33, 0},
    {"softcol", MajSpecialChar, 34, 0},
    {"softline", MajSpecialChar, 35, 0},
    {"softlheight", MajSpecialChar, 36, 0},
    {"tab", MajSpecialChar, 37, 0},
    {"emdash", MajSpecialChar, 38, 0},
    {"endash", MajSpecialChar, 39, 0},
    {"emspace", MajSpecialChar, 40, 0},
    {"enspace", MajSpecialChar, 41, 0},
    {"bullet", MajSpecialChar, 42, 0},
    {"lquote", MajSpecialChar, 43, 0},
    {"rquote", MajSpecialChar, 44, 0},
    {"ldblquote", MajSpecialChar, 45, 0},
    {"rdblquote", MajSpecialChar, 46, 0},
    {"|", MajSpecialChar, 47, 0},
    {"~", MajSpecialChar, 49, 0},
    {"-", MajSpecialChar, 50, 0},
    {"_", MajSpecialChar, 51, 0},
    {"*", MajSpecialChar, 52, 0},
    {"ltrmark", MajSpecialChar, 53, 0},
    {"rtlmark", MajSpecialChar, 54, 0},
    {"zwj", MajSpecialChar, 55, 0},
    {"zwnj", MajSpecialChar, 56, 0},
    {"chpict", MajSpecialChar, 57, 0},
    // MajStyleAttr
    {"additive", MajStyleAttr, 0, 0},
    {"sbasedon", MajStyleAttr, 1, 0},
    {"snext", MajStyleAttr, 2, 0},
    {"sautoupd", MajStyleAttr, 3, 0},
    // MajDocAttr
    {"deftab", MajDocAttr, 0, 0},
    {"hyphhotz", MajDocAttr, 1, 0},
    {"hyphconsec", MajDocAttr, 2, 0},
    {"hyphcaps", MajDocAttr, 3, 0},
    {"hyphauto", MajDocAttr, 4, 0},
    {"linestart", MajDocAttr, 5, 0},
    {"fracwidth", MajDocAttr, 6, 0},
    {"makeback", MajDocAttr, 7, 0},
    {"makebackup", MajDocAttr, 7, 0},
    {"defformat", MajDocAttr, 8, 0},
    {"psover", MajDocAttr, 9, 0},
    {"doctemp", MajDocAttr, 10, 0},
    {"deflang", MajDocAttr, 11, 0},
    {"fet", MajDocAttr, 12, 0},
    {"endnotes", MajDocAttr, 13, 0},
    {"enddoc", MajDocAttr, 14, 0},
    {"ftntj", MajDocAttr, 15, 0},
    {"ftnbj", MajDocAttr, 16, 0},
    {"aendnotes", MajDocAttr, 17, 0},
    {"aenddoc", MajDocAttr, 18, 0},
    {"aftntj", MajDocAttr, 19, 0},
    {"aftnbj", MajDocAttr, 20, 0},
    {"ftnstart", MajDocAttr, 21, 0},
    {"aftnstart", MajDocAttr, 22, 0},
    {"ftnrstpg", MajDocAttr, 23, 0},
    {"ftnrestart", MajDocAttr, 24, 0},
    {"ftnrstcont", MajDocAttr, 25, 0},
    {"aftnrestart", MajDocAttr, 26, 0},
    {"aftnrstcont", MajDocAttr, 27, 0},
    {"ftnnar", MajDocAttr, 28, 0},
    {"ftnnalc", MajDocAttr, 29, 0},
    {"ftnnauc", MajDocAttr, 30, 0},
    {"ftnnrlc", MajDocAttr, 31, 0},
    {"ftnnruc", MajDocAttr, 32, 0},
    {"ftnnchi", MajDocAttr, 33, 0},
    {"aftnnar", MajDocAttr, 34, 0},
    {"aftnnalc", MajDocAttr, 35, 0},
    {"aftnnauc", MajDocAttr, 36, 0},
    {"aftnnrlc", MajDocAttr, 37, 0},
    {"aftnnruc", MajDocAttr, 38, 0},
    {"aftnnchi", MajDocAttr, 39, 0},
    {"paperw", MajDocAttr, 40, 0},
    {"paperh", MajDocAttr, 41, 0},
    {"psz", MajDocAttr, 42, 0},
    {"margl", MajDocAttr, 43, 0},
    {"margr", MajDocAttr, 44, 0},
    {"margt", MajDocAttr, 45, 0},
    {"margb", MajDocAttr, 46, 0},
    {"facingp", MajDocAttr, 47, 0},
    {"gutter", MajDocAttr, 48, 0},
    {"margmirror", MajDocAttr, 49, 0},
    {"landscape", MajDocAttr, 50, 0},
    {"pgnstart", MajDocAttr, 51, 0},
    {"widowctrl", MajDocAttr, 52, 0},
    {"linkstyles", MajDocAttr, 53, 0},
    {"notabind", MajDocAttr, 54, 0},
    {"wraptrsp", MajDocAttr, 55, 0},
    {"prcolbl", MajDocAttr, 56, 0},
    {"noextrasprl", MajDocAttr, 57, 0},
    {"nocolbal", MajDocAttr, 58, 0},
    {"cvmme", MajDocAttr, 59, 0},
    {"sprstsp", MajDocAttr, 60, 0},
    {"sprsspbf", MajDocAttr, 61, 0},
    {"otblrul", MajDocAttr, 62, 0},
    {"transmf", MajDocAttr, 63, 0},
    {"swpbdr", MajDocAttr, 64, 0},
    {"brkfrm", MajDocAttr, 65, 0},
    {"formprot", MajDocAttr, 66, 0},
    {"allprot", MajDocAttr, 67, 0},
    {"formshade", MajDocAttr, 68, 0},
    {"formdisp", MajDocAttr, 69, 0},
    {"printdata", MajDocAttr, 70, 0},
    {"revprot", MajDocAttr, 71, 0},
    {"revisions", MajDocAttr, 72, 0},
    {"revprop", MajDocAttr, 73, 0},
    {"revbar", MajDocAttr, 74, 0},
    {"annotprot", MajDocAttr, 75, 0},
    {"rtldoc", MajDocAttr, 76, 0},
    {"ltrdoc", MajDocAttr, 77, 0},
    {"jclisttab", MajDocAttr, 78, 0},
    {"ls", MajDocAttr, 79, 0},
    // MajSectAttr
    {"sectd", MajSectAttr, 0, 0},
    {"endnhere", MajSectAttr, 1, 0},
    {"binfsxn", MajSectAttr, 2, 0},
    {"binsxn", MajSectAttr, 3, 0},
    {"ds", MajSectAttr, 4, 0},
    {"sbknone", MajSectAttr, 5, 0},
    {"sbkcol", MajSectAttr, 6, 0},
    {"sbkpage", MajSectAttr, 7, 0},
    {"sbkeven", MajSectAttr, 8, 0},
    {"sbkodd", MajSectAttr, 9, 0},
    {"cols", MajSectAttr, 10, 0},
    {"colsx", MajSectAttr, 11, 0},
    {"colno", MajSectAttr, 12, 0},
    {"colsr", MajSectAttr, 13, 0},
    {"colw", MajSectAttr, 14, 0},
    {"linebetcol", MajSectAttr, 15, 0},
    {"linemod", MajSectAttr, 16, 0},
    {"linex", MajSectAttr, 17, 0},
    {"linestarts", MajSectAttr, 18, 0},
    {"linerestart", MajSectAttr, 19, 0},
    {"lineppage", MajSectAttr, 20, 0},
    {"linecont", MajSectAttr, 21, 0},
    {"pgwsxn", MajSectAttr, 22, 0},
    {"pghsxn", MajSectAttr, 23, 0},
    {"marglsxn", MajSectAttr, 24, 0},
    {"margrsxn", MajSectAttr, 25, 0},
    {"margtsxn", MajSectAttr, 26, 0},
    {"margbsxn", MajSectAttr, 27, 0},
    {"guttersxn", MajSectAttr, 28, 0},
    {"lndscpsxn", MajSectAttr, 29, 0},
    {"titlepg", MajSectAttr, 30, 0},
    {"headery", MajSectAttr, 31, 0},
    {"footery", MajSectAttr, 32, 0},
    {"pgnstarts", MajSectAttr, 33, 0},
    {"pgncont", MajSectAttr, 34, 0},
    {"pgnrestart", MajSectAttr, 35, 0},
    {"pgnx", MajSectAttr, 36, 0},
    {"pgny", MajSectAttr, 37, 0},
    {"pgndec", MajSectAttr, 38, 0},
    {"pgnucrm", MajSectAttr, 39, 0},
    {"pgnlcrm", MajSectAttr, 40, 0},
    {"pgnucltr", MajSectAttr, 41, 0},
    {"pgnlcltr", MajSectAttr, 42, 0},
    {"pgnhnsh", MajSectAttr, 43, 0},
    {"pgnhnsp", MajSectAttr, 44, 0},
    {"pgnhnsc", MajSectAttr, 45, 0},
    {"pgnhnsm", MajSectAttr, 46, 0},
    {"pgnhnsn", MajSectAttr, 47, 0},
    {"vertalt", MajSectAttr, 48, 0},
    {"vertalb", MajSectAttr, 49, 0},
    {"vertalc", MajSectAttr, 50, 0},
    {"vertalj", MajSectAttr, 51, 0},
    {"rtlsect", MajSectAttr, 52, 0},
    {"ltrsect", MajSectAttr, 53, 0},
    {"adjustright", MajSectAttr, 54, 0},
    // MajTableAttr
    {"trowd", MajTableAttr, 0, 0},
    {"trgaph", MajTableAttr, 1, 0},
    {"cellx", MajTableAttr, 2, 0},
    {"clmgf", MajTableAttr, 3, 0},
    {"clmrg", MajTableAttr, 4, 0},
    {"trql", MajTableAttr, 5, 0},
    {"trqr", MajTableAttr, 6, 0},
    {"trqc", MajTableAttr, 7, 0},
    {"trleft", MajTableAttr, 8, 0},
    {"trrh", MajTableAttr, 9, 0},
    {"trhdr", MajTableAttr, 10, 0},
    {"trkeep", MajTableAttr, 11, 0},
    {"rtlrow", MajTableAttr, 12, 0},
    {"ltrrow", MajTableAttr, 13, 0},
    {"trbrdrt", MajTableAttr, 14, 0},
    {"trbrdrl", MajTableAttr, 15, 0},
    {"trbrdrb", MajTableAttr, 16, 0},
    {"trbrdrr", MajTableAttr, 17, 0},
    {"trbrdrh", MajTableAttr, 18, 0},
    {"trbrdrv", MajTableAttr, 19, 0},
    {"clbrdrb", MajTableAttr, 20, 0},
    {"clbrdrt", MajTableAttr, 21, 0},
    {"clbrdrl", MajTableAttr, 22, 0},
    {"clbrdrr", MajTableAttr, 23, 0},
    {"clshdng", MajTableAttr, 24, 0},
    {"clbghoriz", MajTableAttr, 25, 0},
    {"clbgvert", MajTableAttr, 26, 0},
    {"clbgfdiag", MajTableAttr, 27, 0},
    {"clbgbdiag", MajTableAttr, 28, 0},
    {"clbgcross", MajTableAttr, 29, 0},
    {"clbgdcross", MajTableAttr, 30, 0},
    {"clbgdkhoriz", MajTableAttr, 31, 0},
    {"clbgdkhor", MajTableAttr, 31, 0},
    {"clbgdkvert", MajTableAttr, 32, 0},
    {"clbgdkfdiag", MajTableAttr, 33, 0},
    {"clbgdkbdiag", MajTableAttr, 34, 0},
    {"clbgdkcross", MajTableAttr, 35, 0},
    {"clbgdkdcross", MajTableAttr, 36, 0},
    {"clcfpat", MajTableAttr, 37, 0},
    {"clcbpat", MajTableAttr, 38, 0},
    // MajParAttr
    {"pard", MajParAttr, 0, 0},
    {"s", MajParAttr, 1, 0},
    {"hyphpar", MajParAttr, 2, 0},
    {"intbl", MajParAttr, 3, 0},
    {"keep", MajParAttr, 4, 0},
    {"nowidctlpar", MajParAttr, 5, 0},
    {"keepn", MajParAttr, 6, 0},
    {"level", MajParAttr, 7, 0},
    {"noline", MajParAttr, 8, 0},
    {"pagebb", MajParAttr, 9, 0},
    {"sbys", MajParAttr, 10, 0},
    {"ql", MajParAttr, 11, 0},
    {"qr", MajParAttr, 12, 0},
    {"qj", MajParAttr, 13, 0},
    {"qc", MajParAttr, 14, 0},
    {"fi", MajParAttr, 15, 0},
    {"li", MajParAttr, 16, 0},
    {"ri", MajParAttr, 17, 0},
    {"sb", MajParAttr, 18, 0},
    {"sa", MajParAttr, 19, 0},
    {"sl", MajParAttr, 20, 0},
    {"slmult", MajParAttr, 21, 0},
    {"subdocument", MajParAttr, 22, 0},
    {"rtlpar", MajParAttr, 23, 0},
    {"ltrpar", MajParAttr, 24, 0},
    {"tx", MajParAttr, 25, 0},
    {"tql", MajParAttr, 26, 0},
    {"tqr", MajParAttr, 27, 0},
    {"tqc", MajParAttr, 28, 0},
    {"tqdec", MajParAttr, 29, 0},
    {"tb", MajParAttr, 30, 0},
    {"tldot", MajParAttr, 31, 0},
    {"tlhyph", MajParAttr, 32, 0},
    {"tlul", MajParAttr, 33, 0},
    {"tlth", MajParAttr, 34, 0},
    {"tleq", MajParAttr, 35, 0},
    {"pnlvl", MajParAttr, 36, 0},
    {"pnlvlblt", MajParAttr, 37, 0},
    {"pnlvlbody", MajParAttr, 38, 0},
    {"pnlvlcont", MajParAttr, 39, 0},
    {"pnnumonce", MajParAttr, 40, 0},
    {"pnacross", MajParAttr, 41, 0},
    {"pnhang", MajParAttr, 42, 0},
    {"pnrestart", MajParAttr, 43, 0},
    {"pncard", MajParAttr, 44, 0},
    {"pndec", MajParAttr, 45, 0},
    {"pnucltr", MajParAttr, 46, 0},
    {"pnucrm", MajParAttr, 47, 0},
    {"pnlcltr", MajParAttr, 48, 0},
    {"pnlcrm", MajParAttr, 49, 0},
    {"pnord", MajParAttr, 50, 0},
    {"pnordt", MajParAttr, 51, 0},
    {"pnb", MajParAttr, 52, 0},
    {"pni", MajParAttr, 53, 0},
    {"pncaps", MajParAttr, 54, 0},
    {"pnscaps", MajParAttr, 55, 0},
    {"pnul", MajParAttr, 56, 0},
    {"pnuld", MajParAttr, 57, 0},
    {"pnuldb", MajParAttr, 58, 0},
    {"pnulnone", MajParAttr, 59, 0},
    {"pnulw", MajParAttr, 60, 0},
    {"pnstrike", MajParAttr, 61, 0},
    {"pncf", MajParAttr, 62, 0},
    {"pnf", MajParAttr, 63, 0},
    {"pnfs", MajParAttr, 64, 0},
    {"pnindent", MajParAttr, 65, 0},
    {"pnsp", MajParAttr, 66, 0},
    {"pnprev", MajParAttr, 67, 0},
    {"pnqc", MajParAttr, 68, 0},
    {"pnql", MajParAttr, 69, 0},
    {"pnqr", MajParAttr, 70, 0},
    {"pnstart", MajParAttr, 71, 0},
    {"brdrt", MajParAttr, 72, 0},
    {"brdrb", MajParAttr, 73, 0},
    {"brdrl", MajParAttr, 74, 0},
    {"brdrr", MajParAttr, 75, 0},
    {"brdrbtw", MajParAttr, 76, 0},
    {"brdrbar", MajParAttr, 77, 0},
    {"box", MajParAttr, 78, 0},
    {"brdrs", MajParAttr, 79, 0},
    {"brdrth", MajParAttr, 80, 0},
    {"brdrsh", MajParAttr, 81, 0},
    {"brdrdb", MajParAttr, 82, 0},
    {"brdrdot", MajParAttr, 83, 0},
    {"brdrdash", MajParAttr, 83, 0},
    {"brdrhair", MajParAttr, 85, 0},
    {"brdrw", MajParAttr, 86, 0},
    {"brdrcf", MajParAttr, 87, 0},
    {"brsp", MajParAttr, 88, 0},
    {"shading", MajParAttr, 89, 0},
    {"bghoriz", MajParAttr, 90, 0},
    {"bgvert", MajParAttr, 91, 0},
    {"bgfdiag", MajParAttr, 92, 0},
    {"bgbdiag", MajParAttr, 93, 0},
    {"bgcross", MajParAttr, 94, 0},
    {"bgdcross", MajParAttr, 95, 0},
    {"bgdkhoriz", MajParAttr, 96, 0},
    {"bgdkvert", MajParAttr, 97, 0},
    {"bgdkfdiag", MajParAttr, 98, 0},
    {"bgdkbdiag", MajParAttr, 99, 0},
    {"bgdkcross", MajParAttr, 100, 0},
    {"bgdkdcross", MajParAttr, 101, 0},
    {"cfpat", MajParAttr, 102, 0},
    {"cbpat", MajParAttr, 103, 0},
    {"widctlpar", MajParAttr, 104, 0},
    {"pnrpnbr", MajParAttr, 105, 0},
    {"pnrstop", MajParAttr, 106, 0},
    {"pnrstart", MajParAttr, 107, 0},
    {"pnrnfc", MajParAttr, 108, 0},
    {"pnrrgb", MajParAttr, 109, 0},
    {"pnrxst", MajParAttr, 110, 0},
    {"pnrauth", MajParAttr, 111, 0},
    {"pnrdate", MajParAttr, 112, 0},
    {"outlinelevel", MajParAttr, 113, 0},
    {"ilvl", MajParAttr, 114, 0},
    // MajCharAttr
    {"plain", MajCharAttr, 0, 0},
    {"b", MajCharAttr, 1, 0},
    {"caps", MajCharAttr, 2, 0},
    {"deleted", MajCharAttr, 3, 0},
    {"dn", MajCharAttr, 4, 0},
    {"sub", MajCharAttr, 5, 0},
    {"nosupersub", MajCharAttr, 6, 0},
    {"expnd", MajCharAttr, 7, 0},
    {"expndtw", MajCharAttr, 8, 0},
    {"kerning", MajCharAttr, 9, 0},
    {"f", MajCharAttr, 10, 0},
    {"fs", MajCharAttr, 11, 0},
    {"i", MajCharAttr, 12, 0},
    {"outl", MajCharAttr, 13, 0},
    {"revised", MajCharAttr, 14, 0},
    {"revauth", MajCharAttr, 15, 0},
    {"revdttm", MajCharAttr, 16, 0},
    {"scaps", MajCharAttr, 17, 0},
    {"shad", MajCharAttr, 18, 0},
    {"strike", MajCharAttr, 19, 0},
    {"ul", MajCharAttr, 20, 0},
    {"uld", MajCharAttr, 21, 0},
    {"uldb", MajCharAttr, 22, 0},
    {"ulnone", MajCharAttr, 23, 0},
    {"ulw", MajCharAttr, 24, 0},
    {"up", MajCharAttr, 25, 0},
    {"super", MajCharAttr, 26, 0},
    {"v", MajCharAttr, 27, 0},
    {"cf", MajCharAttr, 28, 0},
    {"cb", MajCharAttr, 29, 0},
    {"rtlch", MajCharAttr, 30, 0},
    {"ltrch", MajCharAttr, 31, 0},
    {"cs", MajCharAttr, 32, 0},
    {"cchs", MajCharAttr, 33, 0},
    {"lang", MajCharAttr, 34, 0},
    {"gray", MajCharAttr, 35, 0},
    {"cgrid", MajCharAttr, 36, 0},
    // MajPictAttr
    {"macpict", MajPictAttr, 0, 0},
    {"pmmetafile", MajPictAttr, 1, 0},
    {"wmetafile", MajPictAttr, 2, 0},
    {"dibitmap", MajPictAttr, 3, 0},
    {"wbitmap", MajPictAttr, 4, 0},
    {"wbmbitspixel", MajPictAttr, 5, 0},
    {"wbmplanes", MajPictAttr, 6, 0},
    {"wbmwidthbytes", MajPictAttr, 7, 0},
    {"picw", MajPictAttr, 8, 0},
    {"pich", MajPictAttr, 9, 0},
    {"picwgoal", MajPictAttr, 10, 0},
    {"picwGoal", MajPictAttr, 10, 0},
    {"pichgoal", MajPictAttr, 11, 0},
    {"pichGoal", MajPictAttr, 11, 0},
    {"picscalex", MajPictAttr, 12, 0},
    {"picscaley", MajPictAttr, 13, 0},
    {"picscaled", MajPictAttr, 14, 0},
    {"piccropt", MajPictAttr, 15, 0},
    {"piccropb", MajPictAttr, 16, 0},
    {"piccropl", MajPictAttr, 17, 0},
    {"piccropr", MajPictAttr, 18, 0},
    {"picbmp", MajPictAttr, 19, 0},
    {"picbpp", MajPictAttr, 20, 0},
    {"bin", MajPictAttr, 21, 0},
    // MajBookmarkAttr
    {"bkmkcolf", MajBookmarkAttr, 0, 0},
    {"bkmkcoll", MajBookmarkAttr, 1, 0},
    // MajGraphicAttr
    {"width", MajGraphicAttr, 0, 0},
    {"height", MajGraphicAttr, 1, 0},
    // MajFieldAttr
    {"flddirty", MajFieldAttr, 0, 0},
    {"fldedit", MajFieldAttr, 1, 0},
    {"fldlock", MajFieldAttr, 2, 0},
    {"fldpriv", MajFieldAttr, 3, 0},
    {"fldalt", MajFieldAttr, 4, 0},
    // MajTocAttr
    {"tcf", MajTocAttr, 0, 0},
    {"tcl", MajTocAttr, 1, 0},
    // MajPosAttr
    {"absw", MajPosAttr, 0, 0},
    {"absh", MajPosAttr, 1, 0},
    {"phmrg", MajPosAttr, 2, 0},
    {"phpg", MajPosAttr, 3, 0},
    {"phcol", MajPosAttr, 4, 0},
    {"posx", MajPosAttr, 5, 0},
    {"posnegx", MajPosAttr, 6, 0},
    {"posxc", MajPosAttr, 7, 0},
    {"posxi", MajPosAttr, 8, 0},
    {"posxo", MajPosAttr, 9, 0},
    {"posxr", MajPosAttr, 10, 0},
    {"posxl", MajPosAttr, 11, 0},
    {"pvmrg", MajPosAttr, 12, 0},
    {"pvpg", MajPosAttr, 13, 0},
    {"pvpara", MajPosAttr, 14, 0},
    {"posy", MajPosAttr, 15, 0},
    {"posnegy", MajPosAttr, 16, 0},
    {"posyil", MajPosAttr, 17, 0},
    {"posyt", MajPosAttr, 18, 0},
    {"posyc", MajPosAttr, 19, 0},
    {"posyb", MajPosAttr, 20, 0},
    {"nowrap", MajPosAttr, 21, 0},
    {"dxfrtext", MajPosAttr, 22, 0},
    {"dfrmtxtx", MajPosAttr, 23, 0},
    {"dfrmtxty", MajPosAttr, 24, 0},
    {"dyfrtext", MajPosAttr, 25, 0},
    {"dropcapli", MajPosAttr, 26, 0},
    {"dropcapt", MajPosAttr, 27, 0},
    // MajObjAttr
    {"objemb", MajObjAttr, 0, 0},
    {"objlink", MajObjAttr, 1, 0},
    {"objautlink", MajObjAttr, 2, 0},
    {"objsub", MajObjAttr, 3, 0},
    {"objpub", MajObjAttr, 4, 0},
    {"objicemb", MajObjAttr, 5, 0},
    {"linkself", MajObjAttr, 6, 0},
    {"objupdate", MajObjAttr, 7, 0},
    {"objlock", MajObjAttr, 8, 0},
    {"objh", MajObjAttr, 9, 0},
    {"objw", MajObjAttr, 10, 0},
    {"objsetsize", MajObjAttr, 11, 0},
    {"objalign", MajObjAttr, 12, 0},
    {"objtransy", MajObjAttr, 13, 0},
    {"objcropt", MajObjAttr, 14, 0},
    {"objcropb", MajObjAttr, 15, 0},
    {"objcropl", MajObjAttr, 16, 0},
    {"objcropr", MajObjAttr, 17, 0},
    {"objscalex", MajObjAttr, 18, 0},
    {"objscaley", MajObjAttr, 19, 0},
    {"rsltrtf", MajObjAttr, 20, 0},
    {"rsltpict", MajObjAttr, 21, 0},
    {"rsltbmp", MajObjAttr, 22, 0},
    {"rslttxt", MajObjAttr, 23, 0},
    {"rsltmerge", MajObjAttr, 24, 0},
    {"bkmkpub", MajObjAttr, 25, 0},
    {"pubauto", MajObjAttr, 26, 0},
    {"objtime", MajObjAttr, 48, 0},
    // MajFootnoteAttr
    {"ftnalt", MajFootnoteAttr, 0, 0},
    // MajKeyCodeAttr
    {"alt", MajKeyCodeAttr, 0, 0},
    {"shift", MajKeyCodeAttr, 1, 0},
    {"ctrl", MajKeyCodeAttr, 2, 0},
    {"fn", MajKeyCodeAttr, 3, 0},
    // MajAssocCharAttr
    {"ab", MajAssocCharAttr, 0, 0},
    {"acaps", MajAssocCharAttr, 1, 0},
    {"acf", MajAssocCharAttr, 2, 0},
    {"adn", MajAssocCharAttr, 3, 0},
    {"aexpnd", MajAssocCharAttr, 4, 0},
    {"af", MajAssocCharAttr, 5, 0},
    {"afs", MajAssocCharAttr, 6, 0},
    {"ai", MajAssocCharAttr, 7, 0},
    {"alang", MajAssocCharAttr, 8, 0},
    {"aoutl", MajAssocCharAttr, 9, 0},
    {"ascaps", MajAssocCharAttr, 10, 0},
    {"ashad", MajAssocCharAttr, 11, 0},
    {"astrike", MajAssocCharAttr, 12, 0},
    {"aul", MajAssocCharAttr, 13, 0},
    {"auld", MajAssocCharAttr, 14, 0},
    {"auldb", MajAssocCharAttr, 15, 0},
    {"aulnone", MajAssocCharAttr, 16, 0},
    {"aulw", MajAssocCharAttr, 17, 0},
    {"aup", MajAssocCharAttr, 18, 0},
    // MajFontAttr
    {"fcharset", MajFontAttr, 0, 0},
    {"fprq", MajFontAttr, 1, 0},
    {"cpg", MajFontAttr, 2, 0},
    {"ftnil", MajFontAttr, 3, 0},
    {"fttruetype", MajFontAttr, 4, 0},
    // MajFileAttr
    {"fid", MajFileAttr, 0, 0},
    {"frelative", MajFileAttr, 1, 0},
    {"fosnum", MajFileAttr, 2, 0},
    // MajFileSource
    {"fvalidmac", MajFileSource, 0, 0},
    {"fvaliddos", MajFileSource, 1, 0},
    {"fvalidntfs", MajFileSource, 2, 0},
    {"fvalidhpfs", MajFileSource, 3, 0},
    {"fnetwork", MajFileSource, 4, 0},
    // MajDrawAttr
    {"dolock", MajDrawAttr, 0, 0},
    {"doxpage", MajDrawAttr, 1, 0},
    {"dobxcolumn", MajDrawAttr, 2, 0},
    {"dobxmargin", MajDrawAttr, 3, 0},
    {"dobypage", MajDrawAttr, 4, 0},
    {"dobycolumn", MajDrawAttr, 5, 0},
    {"dobymargin", MajDrawAttr, 6, 0},
    {"dobhgt", MajDrawAttr, 7, 0},
    {"dpgroup", MajDrawAttr, 8, 0},
    {"dpcount", MajDrawAttr, 9, 0},
    {"dpendgroup", MajDrawAttr, 10, 0},
    {"dparc", MajDrawAttr, 11, 0},
    {"dpcallout", MajDrawAttr, 12, 0},
    {"dpellipse", MajDrawAttr, 13, 0},
    {"dpline", MajDrawAttr, 14, 0},
    {"dppolygon", MajDrawAttr, 15, 0},
    {"dppolyline", MajDrawAttr, 16, 0},
    {"dprect", MajDrawAttr, 17, 0},
    {"dptxbx", MajDrawAttr, 18, 0},
    {"dpx", MajDrawAttr, 19, 0},
    {"dpxsize", MajDrawAttr, 20, 0},
    {"dpy", MajDrawAttr, 21, 0},
    {"dpysize", MajDrawAttr, 22, 0},
    {"dpcoa", MajDrawAttr, 23, 0},
    {"dpcoaccent", MajDrawAttr, 24, 0},
    {"dpcobestfit", MajDrawAttr, 25, 0},
    {"dpcoborder", MajDrawAttr, 26, 0},
    {"dpcodabs", MajDrawAttr, 27, 0},
    {"dpcodbottom", MajDrawAttr, 28, 0},
    {"dpcodcenter", MajDrawAttr, 29, 0},
    {"dpcodtop", MajDrawAttr, 30, 0},
    {"dpcolength", MajDrawAttr, 31, 0},
    {"dpcominusx", MajDrawAttr, 32, 0},
    {"dpcominusy", MajDrawAttr, 33, 0},
    {"dpcooffset", MajDrawAttr, 34, 0},
    {"dpcosmarta", MajDrawAttr, 35, 0},
    {"dpcotdouble", MajDrawAttr, 36, 0},
    {"dpcotright", MajDrawAttr, 37, 0},
    {"dpcotsingle", MajDrawAttr, 38, 0},
    {"dpcottriple", MajDrawAttr, 39, 0},
    {"dptxbxmar", MajDrawAttr, 40, 0},
    {"dptxbxtext", MajDrawAttr, 41, 0},
    {"dproundr", MajDrawAttr, 42, 0},
    {"dpptx", MajDrawAttr, 43, 0},
    {"dppty", MajDrawAttr, 44, 0},
    {"dppolycount", MajDrawAttr, 45, 0},
    {"dparcflipx", MajDrawAttr, 46, 0},
    {"dparcflipy", MajDrawAttr, 47, 0},
    {"dplinecob", MajDrawAttr, 48, 0},
    {"dplinecog", MajDrawAttr, 49, 0},
    {"dplinecor", MajDrawAttr, 50, 0},
    {"dplinepal", MajDrawAttr, 51, 0},
    {"dplinedado", MajDrawAttr, 52, 0},
    {"dplinedadodo", MajDrawAttr, 53, 0},
    {"dplinedash", MajDrawAttr, 54, 0},
    {"dplinedot", MajDrawAttr, 55, 0},
    {"dplinegray", MajDrawAttr, 56, 0},
    {"dplinehollow", MajDrawAttr, 57, 0},
    {"dplinesolid", MajDrawAttr, 58, 0},
    {"dplinew", MajDrawAttr, 59, 0},
    {"dpaendhol", MajDrawAttr, 60, 0},
    {"dpaendl", MajDrawAttr, 61, 0},
    {"dpaendsol", MajDrawAttr, 62, 0},
    {"dpaendw", MajDrawAttr, 63, 0},
    {"dpastarthol", MajDrawAttr, 64, 0},
    {"dpastartl", MajDrawAttr, 65, 0},
    {"dpastartsol", MajDrawAttr, 66, 0},
    {"dpastartw", MajDrawAttr, 67, 0},
    {"dpfillbgcb", MajDrawAttr, 68, 0},
    {"dpfillbgcg", MajDrawAttr, 69, 0},
    {"dpfillbgcr", MajDrawAttr, 70, 0},
    {"dpfillbgpal", MajDrawAttr, 71, 0},
    {"dpfillbggray", MajDrawAttr, 72, 0},
    {"dpfillfgcb", MajDrawAttr, 73, 0},
    {"dpfillfgcg", MajDrawAttr, 74, 0},
    {"dpfillfgcr", MajDrawAttr, 75, 0},
    {"dpfillfgpal", MajDrawAttr, 76, 0},
    {"dpfillfggray", MajDrawAttr, 77, 0},
    {"dpfillpat", MajDrawAttr, 78, 0},
    {"dpshadow", MajDrawAttr, 79, 0},
    {"dpshadx", MajDrawAttr, 80, 0},
    {"dpshady", MajDrawAttr, 81, 0},
    // MajIndexAttr
    {"xef", MajIndexAttr, 0, 0},
    {"bxe", MajIndexAttr, 1, 0},
    {"ixe", MajIndexAttr, 2, 0},
};

// Counted after preprocessing, so it is two rows smaller when TAMSEL_RTF_ONLY is defined. Every
// loop over rows and over keyWords uses it.
constexpr int kKeyCount = static_cast<int>(sizeof(keyTable) / sizeof(keyTable[0]));

// Index slots: a power of two well above the row count keeps probe runs short.
constexpr int kIndexSize = 4096;
// Keeping more than half the slots empty is what lets the probe loops in SearchIndex and
// InitKeywordHashes stop at an empty slot. It also forces kKeyCount below 2048, so row + 1 fits in
// an int16_t slot.
static_assert(kIndexSize > 2 * kKeyCount);

// Static storage starts every slot at 0, that is, empty. Only InitKeywordHashes writes slots and
// nothing is ever cleared, which the lookup relies on to end a probe run.
int16_t keyIndex[kIndexSize];  // row number + 1; 0 marks an empty slot
// The byte length of the longest row word, 17 ("listoverridetable") with the rows above. Lookups
// reject a longer word before reading it, and this also keeps their copy within the 24-byte
// buffer.
int longestKey = 0;
// Becomes true only after every row's hash, chunks and index slot are set. Both lookup entry
// points test it, so the first lookup builds everything.
bool hashesReady = false;

// Words are compared and hashed as three 8-byte numbers, the bytes after the
// word cleared; no keyword is longer than 17 bytes.
constexpr int kWordChunks = 3;
// The size of every padded word buffer. A row word longer than this would get a hash but no index
// slot.
constexpr int kWordBytes = 8 * kWordChunks;

// The chunks and length of row i's word, kept in a separate array parallel to keyTable. A probe
// then compares three integers and a length instead of walking strings.
struct KeyWord {
  uint64_t chunk[kWordChunks];
  // Needed beside the chunks because a caller's word may contain NUL bytes. For example, "par"
  // followed by a NUL byte with length 4 has the same chunks as "par" with length 3, and only the
  // length tells them apart.
  int length;
};
// Filled by InitKeywordHashes at the same index as the row in keyTable; SearchIndex reaches it
// through a slot's entry - 1.
KeyWord keyWords[kKeyCount];

// Bytes 8i to 8i + 7 of a word of `len` bytes at p (first byte lowest), with
// the bytes at and after len cleared. Reads 8 bytes at p + 8i.
inline uint64_t WordChunk(const char* p, int i, int len) {
  // The caller must make 8 bytes readable at p + 8i, whatever len is; both lookup paths pad to
  // kWordBytes for this.
  uint64_t v;
  // memcpy reads the bytes whatever the alignment of p + 8i.
  std::memcpy(&v, p + 8 * i, sizeof v);
  // After the swap, the word's first byte is the lowest byte on every host. Chunk values and
  // hashes therefore do not depend on byte order.
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  // The number of this chunk's bytes that belong to the word. For example, len 11 and i = 1 give
  // keep 3; the same len with i = 2 gives -5.
  const int keep = len - 8 * i;
  // A whole chunk is returned directly. The mask below would need a shift by 64 for keep 8, and a
  // shift by the full width of the type is undefined in C++.
  if (keep >= 8) return v;
  // A chunk that lies wholly past the word is 0, the same value the zero padding gives a row.
  if (keep <= 0) return 0;
  // For "par" (keep 3) the mask is 0xFFFFFF: the bytes 'p', 'a' and 'r' stay and the five bytes
  // after them become 0, whatever they held.
  return v & ((uint64_t{1} << (8 * keep)) - 1);
}

// Insertion and lookup must both call this on chunks built by WordChunk with the same length, or a
// row word would hash to a different run and not be found.
inline uint32_t IndexHash(const uint64_t (&chunk)[kWordChunks], int len) {
  uint64_t h = chunk[0] * 0x9E3779B97F4A7C15u;
  // The length is added into the middle term, so words whose chunks match but whose lengths differ
  // usually start in different slots.
  h ^= (chunk[1] + static_cast<uint64_t>(len)) * 0xC2B2AE3D27D4EB4Fu;
  h ^= chunk[2] * 0x165667B19E3779F9u;
  // The shift-xor and the multiply that follows carry the influence of the high input bits into
  // the upper half that is returned.
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9u;
  // SearchIndex keeps only the low 12 bits of this value, which are bits 32 to 43 of h.
  return static_cast<uint32_t>(h >> 32);  // the well-mixed high half
}

// The index's answer for a word given as chunks, and its hash.
inline const RTFKey* SearchIndex(const uint64_t (&chunk)[kWordChunks], int len, uint32_t hash) {
  // The starting slot is the low 12 bits of the hash. For example, hash 0x12345678 starts at slot
  // 0x678, which is 1656.
  uint32_t slot = hash & (kIndexSize - 1);
  // Linear probing. The loop ends because at least half the slots are empty and none is ever
  // emptied again, so every run reaches an empty slot.
  for (;;) {
    const int entry = keyIndex[slot];
    // An empty slot ends the run: the word was never inserted, so it is not a row word.
    if (entry == 0) return nullptr;
    // Slots hold row + 1, so entry - 1 is the row in keyWords and in keyTable.
    const KeyWord& k = keyWords[entry - 1];
    // Different words can share a run, so landing in it proves nothing. Only an equal length and
    // all three equal chunks identify the row.
    if (k.length == len && k.chunk[0] == chunk[0] && k.chunk[1] == chunk[1] &&
        k.chunk[2] == chunk[2]) {
      // The pointer is into keyTable, whose rows stay in place for the life of the process, so
      // callers and recentWords can keep it.
      return &keyTable[entry - 1];
    }
    // The mask wraps the probe from slot 4095 back to slot 0.
    slot = (slot + 1) & (kIndexSize - 1);
  }
}

// The answers for recently seen words of up to 8 bytes, found or not. A
// document uses a hundred or so distinct control words, over and over; one
// slot each (512 slots, so that few share one) stays in the caches close to
// the processor, while the index and the rows it leads to, spread over some
// 30 KB, are pushed out by the text streaming past.
struct RecentWord {
  // Only the first chunk is kept. For words of up to 8 bytes the other two chunks are 0, so this
  // chunk and the length fully identify the word.
  uint64_t chunk;
  // May be nullptr, so a word that is not in the table and is seen again also skips the index
  // search.
  const RTFKey* key;
  // Callers reject a length of 0 before they get here, so an empty slot never matches. Static
  // zero-initialization starts every slot empty.
  int length;  // 0: empty
};
constexpr int kRecentBits = 9;
constexpr int kRecentWords = 1 << kRecentBits;
// Direct-mapped: each word has exactly one slot, and a new word that lands there overwrites the
// old entry. An entry cannot go stale, because the rows it points to never move.
RecentWord recentWords[kRecentWords];

// Looks up a word that can be read kWordBytes bytes long (the bytes after it
// do not matter).
inline const RTFKey* FindPaddedKey(const char* word, int len) {
  // Most words fit the first chunk; the others are then 0.
  const uint64_t chunk[kWordChunks] = {WordChunk(word, 0, len),
                                       len > 8 ? WordChunk(word, 1, len) : 0,
                                       len > 16 ? WordChunk(word, 2, len) : 0};
  // Longer words bypass the cache, because one cached chunk cannot identify them.
  if (len > 8) return SearchIndex(chunk, len, IndexHash(chunk, len));
  // A cheap hash picks the recent entry; the index's is needed only on a miss.
  RecentWord& recent =
      recentWords[((chunk[0] + static_cast<uint64_t>(len)) * 0x9E3779B97F4A7C15u) >>
                  (64 - kRecentBits)];
  // A hit returns the cached answer as it stands, nullptr included; neither the index nor keyWords
  // is touched.
  if (recent.length == len && recent.chunk == chunk[0]) return recent.key;
  // On a miss the word is searched in the index, and its answer, found or not, replaces whatever
  // the slot held.
  const RTFKey* key = SearchIndex(chunk, len, IndexHash(chunk, len));
  recent = RecentWord{chunk[0], key, len};
  return key;
}

}  // namespace

// Gives other files read-only access to the rows and their count. The hash fields seen through
// this pointer are filled only after InitKeywordHashes has run.
const RTFKey* const rtfKeyTable = keyTable;
const int rtfKeyCount = kKeyCount;

// The sum of the word's bytes, each read as a signed char, up to the NUL. For example, "par" gives
// 112 + 97 + 114 = 323, an empty string gives 0, and a byte such as 0xE9 adds -23. Byte order does
// not matter, so two words with the same letters get the same value.
int KeywordHash(const char* s) {
  // Summed in unsigned arithmetic so that no input can overflow a signed int;
  // the result is the same as a signed sum for any realistic length.
  uint32_t sum = 0;
  for (; *s != '\0'; ++s) {
    // Casting through signed char fixes the sign of each byte whether plain char is signed or not.
    // Widening to int32_t keeps that sign, and converting to uint32_t wraps modulo 2^32, so adding
    // the converted -23 subtracts 23.
    sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*s)));
  }
  // Converting back to int32_t gives the signed total, for example 323 for "par".
  return static_cast<int32_t>(sum);
}

// Fills, for each row in order, its hash field, its keyWords entry, longestKey and one index slot.
// It must have run before any search, which both lookup entry points ensure.
void InitKeywordHashes() {
  // Later calls return at once, so the lookups can call it freely.
  if (hashesReady) return;
  for (int i = 0; i < kKeyCount; ++i) {
    RTFKey& key = keyTable[i];
    // Every row gets its hash, including one that the length test below would keep out of the
    // index.
    key.rtfKHash = KeywordHash(key.rtfKStr);
    const int len = static_cast<int>(std::strlen(key.rtfKStr));
    // A row skipped here would also be left out of longestKey, so lookups of its word would reject
    // it at once.
    if (len > kWordBytes) continue;  // none is: a test finds every row
    // The zeroed buffer gives WordChunk 24 readable bytes and makes the bytes past the word 0,
    // matching what a lookup of the same word produces.
    char padded[kWordBytes] = {};
    std::memcpy(padded, key.rtfKStr, static_cast<std::size_t>(len));
    KeyWord& k = keyWords[i];
    // These are the same chunk values FindPaddedKey builds for the same word, which the equality
    // test in SearchIndex depends on.
    for (int c = 0; c < kWordChunks; ++c) k.chunk[c] = WordChunk(padded, c, len);
    k.length = len;
    // With the rows above this ends at 17, from "listoverridetable".
    if (len > longestKey) longestKey = len;
    // The same start slot SearchIndex computes for this word. A probe to the first empty slot then
    // puts the row somewhere along the run that a lookup walks.
    uint32_t slot = IndexHash(k.chunk, len) & (kIndexSize - 1);
    while (keyIndex[slot] != 0) slot = (slot + 1) & (kIndexSize - 1);
    // Stored as i + 1 so that 0 keeps meaning empty. If two rows held the same word, the earlier
    // row would sit earlier in the run and be the one found.
    keyIndex[slot] = static_cast<int16_t>(i + 1);
  }
  // Set only after every row is placed, so no search runs against a partly built index.
  hashesReady = true;
}

// The word needs only len readable bytes and no NUL terminator. It is copied into a zeroed buffer
// before the search. The result is the matching row, or nullptr when no row has that word.
const RTFKey* RTFFindKey(const char* word, int len) {
  if (!hashesReady) InitKeywordHashes();
  // Empty and over-long words return nullptr without being read. For example, an 18-byte word is
  // rejected here without any hashing. Because longestKey is at most kWordBytes, the copy below
  // stays within the buffer.
  if (len <= 0 || len > longestKey) return nullptr;
  char padded[kWordBytes] = {};
  // The buffer bytes after len stay zero, which meets FindPaddedKey's need for kWordBytes readable
  // bytes.
  std::memcpy(padded, word, static_cast<std::size_t>(len));
  return FindPaddedKey(padded, len);
}

// The same result as RTFFindKey without the copy. The caller must have kWordBytes readable bytes
// at word. Whatever follows the word in them is ignored, because WordChunk masks it off.
const RTFKey* FindKeyInBuffer(const char* word, int len) {
  if (!hashesReady) InitKeywordHashes();
  // This check also comes before any byte is read, so an over-long or empty word returns nullptr
  // without touching the buffer.
  if (len <= 0 || len > longestKey) return nullptr;
  return FindPaddedKey(word, len);
}

// text must begin with the backslash and end with a NUL. The result goes into the token globals
// rather than being returned.
void LookupControlWord(const char* text) {
  const char* word = text + 1;  // past the backslash
  // The word runs from after the backslash to the NUL. A lone backslash gives length 0 and so
  // ClassUnknown.
  const RTFKey* key = RTFFindKey(word, static_cast<int>(std::strlen(word)));
  if (key == nullptr) {
    // On an unknown word only tokenClass is set; tokenMajor and tokenMinor keep whatever the
    // previous token left in them.
    tokenClass = ClassUnknown;
    return;
  }
  // For example, "\par" gives ClassControl, MajSpecialChar and 28. A backslash followed by a
  // newline byte gives the same three values through the "\n" row.
  tokenClass = ClassControl;
  tokenMajor = key->rtfKMajor;
  tokenMinor = key->rtfKMinor;
}
