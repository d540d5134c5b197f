#!/usr/bin/env python3
"""Writes unicode_table.inc: Unicode code points to standard character codes.

The standard character names are the 352 names of the RTF reader, in code
order (a name's position is its code). Each name is given the Unicode
characters it stands for, following the Adobe Glyph List (the names are
PostScript glyph names) and, for the Symbol font's private glyphs, the code
points Adobe assigns in the Private Use Area. Where two names claim the same
character the first one listed below keeps it. Names with no character of
their own ("nothing", "formula", and the Symbol font's duplicates of ASCII
signs mathplus, mathminus, mathnumbersign, mathequal) get no entry.

Run from this directory:  python3 gen_unicode_table.py > unicode_table.inc
"""

NAMES = """
nothing space exclam quotedbl numbersign dollar percent ampersand quoteright parenleft parenright asterisk plus comma hyphen period
slash zero one two three four five six seven eight nine colon semicolon less equal greater
question at A B C D E F G H I J K L M N
O P Q R S T U V W X Y Z bracketleft backslash bracketright asciicircum
underscore quoteleft a b c d e f g h i j k l m n
o p q r s t u v w x y z braceleft bar braceright asciitilde
exclamdown cent sterling fraction yen florin section currency quotedblleft guillemotleft guilsinglleft guilsinglright fi fl endash dagger
daggerdbl periodcentered paragraph bullet quotesinglbase quotedblbase quotedblright guillemotright ellipsis perthousand questiondown grave acute circumflex tilde macron
breve dotaccent dieresis ring cedilla hungarumlaut ogonek caron emdash AE ordfeminine Lslash Oslash OE ordmasculine ae
dotlessi lslash oslash oe germandbls Aacute Acircumflex Adieresis Agrave Aring Atilde Ccedilla Eacute Ecircumflex Edieresis Egrave
Eth Iacute Icircumflex Idieresis Igrave Ntilde Oacute Ocircumflex Odieresis Ograve Otilde Scaron Thorn Uacute Ucircumflex Udieresis
Ugrave Yacute Ydieresis aacute acircumflex adieresis agrave aring atilde brokenbar ccedilla copyright degree divide eacute ecircumflex
edieresis egrave eth iacute icircumflex idieresis igrave logicalnot minus multiply ntilde oacute ocircumflex odieresis ograve onehalf
onequarter onesuperior otilde plusminus registered thorn threequarters threesuperior trademark twosuperior uacute ucircumflex udieresis ugrave yacute ydieresis
Alpha Beta Chi Delta Epsilon Phi Gamma Eta Iota Kappa Lambda Mu Nu Omicron Pi Theta
Rho Sigma Tau Upsilon varUpsilon Omega Xi Psi Zeta alpha beta chi delta epsilon phi varphi
gamma eta iota kappa lambda mu nu omicron pi varpi theta vartheta rho sigma varsigma tau
upsilon omega xi psi zeta nobrkspace nobrkhyphen lessequal greaterequal infinity integral notequal radical radicalex approxequal apple
partialdiff opthyphen formula lozenge universal existential suchthat congruent therefore perpendicular minute club diamond heart spade arrowboth
arrowleft arrowup arrowright arrowdown second proportional equivalence arrowvertex arrowhorizex carriagereturn aleph Ifraktur Rfraktur weierstrass circlemultiply circleplus
emptyset intersection union propersuperset reflexsuperset notsubset propersubset reflexsubset element notelement angle gradient product logicaland logicalor arrowdblboth
arrowdblleft arrowdblup arrowdblright arrowdbldown angleleft registersans copyrightsans trademarksans angleright mathplus mathminus mathasterisk mathnumbersign dotmath mathequal mathtilde
""".split()
assert len(NAMES) == 352 and len(set(NAMES)) == 352

# Name -> code points, as the Adobe Glyph List has them: quoteright and
# quoteleft are the typographic quotes U+2019 and U+2018, grave is U+0060,
# and the ASCII apostrophe U+0027 (AGL "quotesingle") has no standard name.
CHARS = {
    "space": [0x20], "exclam": [0x21], "quotedbl": [0x22], "numbersign": [0x23],
    "dollar": [0x24], "percent": [0x25], "ampersand": [0x26],
    "quoteright": [0x2019], "parenleft": [0x28], "parenright": [0x29],
    "asterisk": [0x2A], "plus": [0x2B], "comma": [0x2C], "hyphen": [0x2D, 0x2010],
    "period": [0x2E], "slash": [0x2F],
    "zero": [0x30], "one": [0x31], "two": [0x32], "three": [0x33], "four": [0x34],
    "five": [0x35], "six": [0x36], "seven": [0x37], "eight": [0x38], "nine": [0x39],
    "colon": [0x3A], "semicolon": [0x3B], "less": [0x3C], "equal": [0x3D],
    "greater": [0x3E], "question": [0x3F], "at": [0x40],
    "bracketleft": [0x5B], "backslash": [0x5C], "bracketright": [0x5D],
    "asciicircum": [0x5E], "underscore": [0x5F], "quoteleft": [0x2018],
    "braceleft": [0x7B], "bar": [0x7C], "braceright": [0x7D], "asciitilde": [0x7E],
    "exclamdown": [0xA1], "cent": [0xA2], "sterling": [0xA3], "fraction": [0x2044, 0x2215],
    "yen": [0xA5], "florin": [0x0192], "section": [0xA7], "currency": [0xA4],
    "quotedblleft": [0x201C], "guillemotleft": [0xAB], "guilsinglleft": [0x2039],
    "guilsinglright": [0x203A], "fi": [0xFB01], "fl": [0xFB02], "endash": [0x2013, 0x2012],
    "dagger": [0x2020], "daggerdbl": [0x2021], "periodcentered": [0xB7, 0x2219],
    "paragraph": [0xB6], "bullet": [0x2022], "quotesinglbase": [0x201A],
    "quotedblbase": [0x201E], "quotedblright": [0x201D], "guillemotright": [0xBB],
    "ellipsis": [0x2026], "perthousand": [0x2030], "questiondown": [0xBF],
    "grave": [0x60, 0x02CB, 0x0300], "acute": [0xB4, 0x02CA, 0x0301], "circumflex": [0x02C6, 0x0302],
    "tilde": [0x02DC, 0x0303], "macron": [0xAF, 0x02C9, 0x0304], "breve": [0x02D8, 0x0306],
    "dotaccent": [0x02D9, 0x0307], "dieresis": [0xA8, 0x0308], "ring": [0x02DA, 0x030A],
    "cedilla": [0xB8, 0x0327], "hungarumlaut": [0x02DD, 0x030B], "ogonek": [0x02DB, 0x0328],
    "caron": [0x02C7, 0x030C], "emdash": [0x2014, 0x2015], "AE": [0xC6], "ordfeminine": [0xAA],
    "Lslash": [0x0141], "Oslash": [0xD8], "OE": [0x0152], "ordmasculine": [0xBA], "ae": [0xE6],
    "dotlessi": [0x0131], "lslash": [0x0142], "oslash": [0xF8], "oe": [0x0153],
    "germandbls": [0xDF], "Aacute": [0xC1], "Acircumflex": [0xC2], "Adieresis": [0xC4],
    "Agrave": [0xC0], "Aring": [0xC5, 0x212B], "Atilde": [0xC3], "Ccedilla": [0xC7],
    "Eacute": [0xC9], "Ecircumflex": [0xCA], "Edieresis": [0xCB], "Egrave": [0xC8],
    "Eth": [0xD0], "Iacute": [0xCD], "Icircumflex": [0xCE], "Idieresis": [0xCF],
    "Igrave": [0xCC], "Ntilde": [0xD1], "Oacute": [0xD3], "Ocircumflex": [0xD4],
    "Odieresis": [0xD6], "Ograve": [0xD2], "Otilde": [0xD5], "Scaron": [0x0160],
    "Thorn": [0xDE], "Uacute": [0xDA], "Ucircumflex": [0xDB], "Udieresis": [0xDC],
    "Ugrave": [0xD9], "Yacute": [0xDD], "Ydieresis": [0x0178], "aacute": [0xE1],
    "acircumflex": [0xE2], "adieresis": [0xE4], "agrave": [0xE0], "aring": [0xE5],
    "atilde": [0xE3], "brokenbar": [0xA6], "ccedilla": [0xE7], "copyright": [0xA9],
    "degree": [0xB0], "divide": [0xF7], "eacute": [0xE9], "ecircumflex": [0xEA],
    "edieresis": [0xEB], "egrave": [0xE8], "eth": [0xF0], "iacute": [0xED],
    "icircumflex": [0xEE], "idieresis": [0xEF], "igrave": [0xEC], "logicalnot": [0xAC, 0x2310],
    "minus": [0x2212], "multiply": [0xD7], "ntilde": [0xF1], "oacute": [0xF3],
    "ocircumflex": [0xF4], "odieresis": [0xF6], "ograve": [0xF2], "onehalf": [0xBD],
    "onequarter": [0xBC], "onesuperior": [0xB9], "otilde": [0xF5], "plusminus": [0xB1],
    "registered": [0xAE], "thorn": [0xFE], "threequarters": [0xBE], "threesuperior": [0xB3],
    "trademark": [0x2122], "twosuperior": [0xB2], "uacute": [0xFA], "ucircumflex": [0xFB],
    "udieresis": [0xFC], "ugrave": [0xF9], "yacute": [0xFD], "ydieresis": [0xFF],
    # Greek, as the Symbol font has it.
    "Alpha": [0x0391], "Beta": [0x0392], "Chi": [0x03A7], "Delta": [0x0394, 0x2206],
    "Epsilon": [0x0395], "Phi": [0x03A6], "Gamma": [0x0393], "Eta": [0x0397],
    "Iota": [0x0399], "Kappa": [0x039A], "Lambda": [0x039B], "Mu": [0x039C], "Nu": [0x039D],
    "Omicron": [0x039F], "Pi": [0x03A0], "Theta": [0x0398], "Rho": [0x03A1],
    "Sigma": [0x03A3], "Tau": [0x03A4], "Upsilon": [0x03A5], "varUpsilon": [0x03D2],
    "Omega": [0x03A9, 0x2126], "Xi": [0x039E], "Psi": [0x03A8], "Zeta": [0x0396],
    "alpha": [0x03B1], "beta": [0x03B2], "chi": [0x03C7], "delta": [0x03B4],
    "epsilon": [0x03B5], "phi": [0x03C6], "varphi": [0x03D5], "gamma": [0x03B3],
    "eta": [0x03B7], "iota": [0x03B9], "kappa": [0x03BA], "lambda": [0x03BB],
    "mu": [0x03BC, 0xB5], "nu": [0x03BD], "omicron": [0x03BF], "pi": [0x03C0],
    "varpi": [0x03D6], "theta": [0x03B8], "vartheta": [0x03D1], "rho": [0x03C1],
    "sigma": [0x03C3], "varsigma": [0x03C2], "tau": [0x03C4], "upsilon": [0x03C5],
    "omega": [0x03C9], "xi": [0x03BE], "psi": [0x03C8], "zeta": [0x03B6],
    # Spaces, hyphens and the Symbol font's mathematical signs.
    "nobrkspace": [0xA0, 0x202F], "nobrkhyphen": [0x2011], "lessequal": [0x2264],
    "greaterequal": [0x2265], "infinity": [0x221E], "integral": [0x222B],
    "notequal": [0x2260], "radical": [0x221A], "radicalex": [0xF8E5],
    "approxequal": [0x2248], "apple": [0xF8FF], "partialdiff": [0x2202],
    "opthyphen": [0xAD], "lozenge": [0x25CA], "universal": [0x2200],
    "existential": [0x2203], "suchthat": [0x220B], "congruent": [0x2245],
    "therefore": [0x2234], "perpendicular": [0x22A5], "minute": [0x2032],
    "club": [0x2663], "diamond": [0x2666], "heart": [0x2665], "spade": [0x2660],
    "arrowboth": [0x2194], "arrowleft": [0x2190], "arrowup": [0x2191],
    "arrowright": [0x2192], "arrowdown": [0x2193], "second": [0x2033],
    "proportional": [0x221D], "equivalence": [0x2261], "arrowvertex": [0xF8E6],
    "arrowhorizex": [0xF8E7], "carriagereturn": [0x21B5], "aleph": [0x2135],
    "Ifraktur": [0x2111], "Rfraktur": [0x211C], "weierstrass": [0x2118],
    "circlemultiply": [0x2297], "circleplus": [0x2295], "emptyset": [0x2205, 0x2300],
    "intersection": [0x2229], "union": [0x222A], "propersuperset": [0x2283],
    "reflexsuperset": [0x2287], "notsubset": [0x2284], "propersubset": [0x2282],
    "reflexsubset": [0x2286], "element": [0x2208], "notelement": [0x2209],
    "angle": [0x2220], "gradient": [0x2207], "product": [0x220F],
    "logicaland": [0x2227], "logicalor": [0x2228], "arrowdblboth": [0x21D4],
    "arrowdblleft": [0x21D0], "arrowdblup": [0x21D1], "arrowdblright": [0x21D2],
    "arrowdbldown": [0x21D3], "angleleft": [0x2329, 0x27E8, 0x3008],
    "registersans": [0xF8E8], "copyrightsans": [0xF8E9], "trademarksans": [0xF8EA],
    "angleright": [0x232A, 0x27E9, 0x3009], "mathasterisk": [0x2217], "dotmath": [0x22C5],
    "mathtilde": [0x223C],
}
for letter in "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz":
    CHARS[letter] = [ord(letter)]

# Names deliberately left without a character of their own.
NO_CHAR = {"nothing", "formula", "mathplus", "mathminus", "mathnumbersign", "mathequal"}


def main():
    unknown = set(CHARS) - set(NAMES)
    assert not unknown, unknown
    missing = [n for n in NAMES if n not in CHARS and n not in NO_CHAR]
    assert not missing, missing
    table = {}
    for code, name in enumerate(NAMES):
        for cp in CHARS.get(name, []):
            table.setdefault(cp, (code, name))
    print("// Generated by gen_unicode_table.py; do not edit. Unicode code point to")
    print("// standard character code, sorted by code point.")
    for cp in sorted(table):
        code, name = table[cp]
        print(f"{{0x{cp:04X}, {code}}},  // {name}")


if __name__ == "__main__":
    main()
