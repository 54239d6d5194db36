// screen_texts.cpp: the texts themselves.
#include "screen_texts.h"

namespace qv {

// "QUORVEL" in outlined letters: Q U O R V on rows 1 to 14, E and L hanging down the right.
const std::array<PlacedText, 24> kLogo = {{
    {1, 0,
     "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF \xDA\xC4\xBF   \xDA\xC4\xBF "
     "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF \xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF \xDA\xC4\xBF   "
     "\xDA\xC4\xBF   \xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF \xDA\xC4\xBF           "},
    {2, 0,
     "\xB3 \xDA\xC4\xC4\xC4\xBF \xB3 \xB3 \xB3   \xB3 \xB3 \xB3 \xDA\xC4\xC4\xC4\xBF \xB3 \xB3 "
     "\xDA\xC4\xC4\xC4\xBF \xB3 \xB3 \xB3   \xB3 \xB3   \xB3 "
     "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9 \xB3 \xB3           "},
    {3, 0,
     "\xB3 \xB3   \xB3 \xB3 \xB3 \xB3   \xB3 \xB3 \xB3 \xB3   \xB3 \xB3 \xB3 \xB3   \xB3 \xB3 \xB3 "
     "\xB3   \xB3 \xB3   \xB3 \xB3           \xB3 \xB3           "},
    {4, 0,
     "\xB3 \xB3   \xB3 \xB3 \xB3 \xB3   \xB3 \xB3 \xB3 \xB3   \xB3 \xB3 \xB3 \xB3   \xB3 \xB3 \xB3 "
     "\xB3   \xB3 \xB3   \xB3 \xB3           \xB3 \xB3           "},
    {5, 0,
     "\xB3 \xB3   \xB3 \xB3 \xB3 \xB3   \xB3 \xB3 \xB3 \xB3   \xB3 \xB3 \xB3 \xB3   \xB3 \xB3 \xB3 "
     "\xB3   \xB3 \xB3   \xB3 \xB3           \xB3 \xB3           "},
    {6, 0,
     "\xB3 \xB3   \xB3 \xB3 \xB3 \xB3   \xB3 \xB3 \xB3 \xB3   \xB3 \xB3 \xB3 \xC0\xC4\xC4\xC4\xD9 "
     "\xB3 \xB3 \xB3   \xB3 \xB3   \xB3 \xB3           \xB3 \xB3           "},
    {7, 0,
     "\xB3 \xB3   \xB3 \xB3 \xB3 \xB3   \xB3 \xB3 \xB3 \xB3   \xB3 \xB3 \xB3 \xDA\xC4\xBF "
     "\xDA\xC4\xD9 \xB3 \xB3   \xB3 \xB3   \xB3 \xB3           \xB3 \xB3           "},
    {8, 0,
     "\xB3 \xB3   \xB3 \xB3 \xB3 \xB3   \xB3 \xB3 \xB3 \xB3   \xB3 \xB3 \xB3 \xB3 \xB3 \xB3   \xB3 "
     "\xB3   \xB3 \xB3   \xB3 \xB3           \xB3 \xB3           "},
    {9, 0,
     "\xB3 \xB3   \xB3 \xB3 \xB3 \xB3   \xB3 \xB3 \xB3 \xB3   \xB3 \xB3 \xB3 \xB3 \xB3 "
     "\xC0\xC4\xBF \xB3 \xB3   \xB3 \xB3   \xB3 \xB3           \xB3 \xB3           "},
    {10, 0,
     "\xB3 \xB3   \xB3 \xB3 \xB3 \xB3   \xB3 \xB3 \xB3 \xB3   \xB3 \xB3 \xB3 \xB3 \xC0\xC4\xBF "
     "\xB3 \xB3 \xB3   \xB3 \xB3   \xB3 \xB3           \xB3 \xB3           "},
    {11, 0,
     "\xB3 \xB3 \xDA\xC4\xD9 \xB3 \xB3 \xB3   \xB3 \xB3 \xB3 \xB3   \xB3 \xB3 \xB3 \xB3   \xB3 "
     "\xB3 \xB3 \xB3   \xB3 \xB3   \xB3 \xB3           \xB3 \xB3           "},
    {12, 0,
     "\xB3 \xC0\xC4\xD9   \xB3 \xB3 \xB3   \xB3 \xB3 \xB3 \xB3   \xB3 \xB3 \xB3 \xB3   \xB3 \xB3 "
     "\xB3 \xC0\xC4\xC4\xC4\xD9 \xB3   \xB3 \xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF   \xB3 \xB3       "
     "    "},
    {13, 0,
     "\xC0\xC4\xC4\xC4\xC4\xC4\xBF \xB3 \xB3 \xC0\xC4\xC4\xC4\xD9 \xB3 \xB3 \xC0\xC4\xC4\xC4\xD9 "
     "\xB3 \xB3 \xB3   \xB3 \xB3 \xC0\xC4\xBF   \xDA\xC4\xD9   \xB3 "
     "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9   \xB3 \xB3           "},
    {14, 0,
     "      \xC0\xC4\xD9 \xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9 \xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9 "
     "\xC0\xC4\xD9   \xC0\xC4\xD9   \xC0\xC4\xC4\xC4\xD9     \xB3 \xB3           \xB3 \xB3         "
     "  "},
    {15, 52, "\xB3 \xB3           \xB3 \xB3           "},
    {16, 52, "\xB3 \xB3           \xB3 \xB3           "},
    {17, 52, "\xB3 \xB3           \xB3 \xB3           "},
    {18, 52, "\xB3 \xB3           \xB3 \xB3           "},
    {19, 52, "\xB3 \xB3           \xB3 \xB3           "},
    {20, 52, "\xB3 \xB3           \xB3 \xB3           "},
    {21, 52, "\xB3 \xB3           \xB3 \xB3           "},
    {22, 52, "\xB3 \xB3           \xB3 \xB3           "},
    {23, 52,
     "\xB3 \xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF \xB3 "
     "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF "},
    {24, 52,
     "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9 "
     "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9 "},
}};

// Each entry holds only its text, so its place in the array decides its row: the first goes on row
// 19, the last on row 23, and reordering the lines moves them on the screen. A line has columns 13
// to 51 to itself, because the logo's hanging letters begin at column 52 on these rows: 13 + 39 =
// 52. The longest line here has 33 characters and ends at column 45. The count is part of the type
// and is repeated in the header's declaration, so adding or removing a line means changing both.
const std::array<std::string_view, 5> kCredits = {
    "Written by the Quorvel developers",
    "Free to use, copy and change",
    "Quorvel Data Tools",
    "41 Ledger Street",
    "Port Alder",
};

// The lines fill the inside of kHelpBox, rows 5 to 22 and columns 11 to 69, so no free row is left
// for another key. Rows 18 to 20 carry two entries each, at columns 11 and 48. There a left-hand
// text may have at most 37 characters: the longest, on row 19, has 36 and ends at column 46. A
// right-hand text has 22 columns before the frame at column 70. Each entry carries its own place,
// so array order need not follow the rows. With fewer entries than the stated 21 this still
// compiles, the rest becoming empty texts at row 0, column 0.
const std::array<PlacedText, 21> kHelpLines = {{
    {5, 11, " F1: Calls this help box    "},
    {6, 11, "<Shift>F1 Cursor key definitions"},
    {7, 11, " F2: Do a regular seek        "},
    {8, 11, "<Shift>F2  Softseek option   "},
    {9, 11, " F3: Locate a record "},
    {10, 11, " F4: Copy records to a file/        "},
    {11, 11, "     Append records from a file   "},
    {12, 11, " F5: Rearrange/change the fields viewed"},
    {13, 11, " F6: Add new records        "},
    {14, 11, " F7: Delete/recall records  "},
    {15, 11, " F8: File menu              "},
    {16, 11, " F9: Filter the records shown"},
    {17, 11, " F10:                        "},
    {18, 11, "<G> or <g>: Goto record n      "},
    {19, 11, "<C> or <c>: Continue previous search"},
    {20, 11, "<W> or <w>: Switch current file"},
    {18, 48, "</>: Find a text"},
    {19, 48, "<S>: Sort on column"},
    {20, 48, "<U>: Undo a change"},
    {21, 11, "<Alt>1..9, <Alt>0: same as F1..F10"},
    {22, 11, "<RETURN> To resume           "},
}};

// Arrows are the code page 437 characters 26 (right), 27 (left), 24 (up), 25 (down).
// Ctrl-PgUp goes to the first record and Ctrl-PgDn to the last, and rows 18 and 19 say so.
const std::array<PlacedText, 19> kCursorHelpLines = {{
    {3, 8, "          Screen Movement Keys                            "},
    {4, 8, "      Key(s)              Moves"},
    {6, 8, "      <\x1A>             One field right           "},
    {7, 8, "      <\x1B>             One field left            "},
    {8, 8, "      <\x18>             One row up                "},
    {9, 8, "      <\x19>             One row down              "},
    {10, 8, "      <PgUp>          Up 17 rows                          "},
    {11, 8, "      <PgDn>          Down 17 rows                        "},
    {12, 8, "      <Ctrl><\x1A>       Scrolls 1 field to the right"},
    {13, 8, "      <Ctrl><\x1B>       Scrolls 1 field to the left "},
    {14, 8, "      <Home>          To the first field on the screen    "},
    {15, 8, "      <End>           To the last field on the screen     "},
    {16, 8, "      <Ctrl><Home>    To the first field in the database  "},
    {17, 8, "      <Ctrl><End>     To the last field in the database   "},
    {18, 8, "      <Ctrl><PgUp>    To the beginning of the file        "},
    {19, 8, "      <Ctrl><PgDn>    To the end of the file              "},
    {20, 8, "      <Tab>           Shifts one screen to the right"},
    {21, 8, "      <Shift><Tab>    Shifts one screen to the left"},
    {22, 8, "<RETURN> to resume"},
}};

}  // namespace qv
