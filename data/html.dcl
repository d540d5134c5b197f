<!SGML "ISO 8879:1986 (WWW)"
    --
       SGML declaration of the HTML converter: the HTML 4 declaration
       (Unicode document character set, case-folded names, omitted tags,
       generous limits) with three changes for the HTML found in files:

       - characters 128 to 159 are data, so that a Windows-1252 page keeps
         its quotes and dashes;
       - "/>" closes an empty element as XHTML writes it ("<br />"), instead
         of leaving a stray ">" in the text;
       - up to 200 attributes per element.
    --

    CHARSET
        BASESET "ISO Registration Number 177//CHARSET
                 ISO/IEC 10646-1:1993 UCS-4 with
                 implementation level 3//ESC 2/5 2/15 4/6"
        DESCSET 0       9       UNUSED
                9       2       9
                11      2       UNUSED
                13      1       13
                14      18      UNUSED
                32      95      32
                127     1       UNUSED
                128     32      128
                160     55136   160
                55296   2048    UNUSED  -- surrogates --
                57344   1056768 57344

    CAPACITY SGMLREF
        TOTALCAP 150000
        GRPCAP   150000
        ENTCAP   150000

    SCOPE DOCUMENT

    SYNTAX
        SHUNCHAR 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16
                 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 127
        BASESET "ISO 646IRV:1991//CHARSET
                 International Reference Version
                 (IRV)//ESC 2/8 4/2"
        DESCSET 0 128 0

        FUNCTION
            RE          13
            RS          10
            SPACE       32
            TAB SEPCHAR 9

        NAMING
            LCNMSTRT ""
            UCNMSTRT ""
            LCNMCHAR ".-_:"
            UCNMCHAR ".-_:"
            NAMECASE GENERAL YES
                     ENTITY  NO

        DELIM
            GENERAL  SGMLREF
            HCRO     "&#38;#x"  -- "&#x": 38 is the ampersand --
            NESTC    "/"        -- with NET ">", "<br />" is one empty element --
            NET      ">"
            SHORTREF SGMLREF

        NAMES SGMLREF

        QUANTITY SGMLREF
            ATTCNT   200
            ATTSPLEN 65536
            LITLEN   65536
            NAMELEN  65536
            PILEN    65536
            TAGLVL   100
            TAGLEN   65536
            GRPGTCNT 150
            GRPCNT   64

    FEATURES
        MINIMIZE
            DATATAG NO
            OMITTAG YES
            RANK    NO
            SHORTTAG
                STARTTAG EMPTY NO UNCLOSED NO NETENABL IMMEDNET
                ENDTAG   EMPTY NO UNCLOSED NO
                ATTRIB   DEFAULT YES OMITNAME YES VALUE YES
            EMPTYNRM YES
            IMPLYDEF ATTLIST NO DOCTYPE NO ELEMENT NO ENTITY NO NOTATION NO
        LINK
            SIMPLE   NO
            IMPLICIT NO
            EXPLICIT NO
        OTHER
            CONCUR  NO
            SUBDOC  NO
            FORMAL  YES
    APPINFO NONE
>
