// The code-page dump: what the conversions of CodePage.h give for every code page the encoding names
// reach, one probe a line, compact enough to keep in the repository. The dump taken with the system's
// conversions on Windows is the reference the ICU-backed layer is held to.
//
// Every line is "<code page> <kind> ..."; lines starting with '#' are comments. Pages come in ascending
// order, each with the lines its kind of page has:
//   refused             "A" converts to nothing either way: the page is not provided; no other lines.
//   bytes <row>         each byte 00-FF decoded alone: 256 cells.
//   lead <LL> <row>     each pair <LL><TT>, TT from 40 to FE, decoded alone: 191 cells (double-byte pages,
//                       leads 81-FE).
//   string 00-FF = ..   the 256 bytes decoded as one string: "same" when that is the row of bytes
//                       (single-byte pages).
//   decode <hex> = ..   a byte string decoded: one cell (the other pages).
//   encode <units> = .. UTF-16 units, 4-digit hex joined by '.', encoded: one cell. Single characters
//                       outside the surrogates only on pages without a map.
//   map <HH> ..         each character U+HH00-U+HHFF but the surrogates encoded alone, listing only those
//                       that give neither the default character with loss ("3F!") nor the lowest byte
//                       sequence that decodes to the character alone, its round trip (single-byte and
//                       double-byte pages; no line for a block with nothing to list).
// A decoded cell is the UTF-16 units as 4-digit hex joined by '+'; an encoded cell is the bytes in hex,
// with '!' appended when the loss flag was set (pages that refuse the loss question never show it); '_'
// is a result of 0, and "?<m>/<c>" a conversion that gave c after measuring m. In rows, "<cell>*<n>" is n
// equal cells and "<a>:<b>" the single units a, a+1, ..., b. In map lines "<u>><cell>" is a character's
// cell, "<u>:<v>><cell>" a run of characters whose bytes count up from the cell's, and "<u>:<v>=<cell>"
// a run with equal cells.
#pragma once

#include <string>

namespace zeb {

// The whole dump, '\n' after every line.
std::string DumpCodePages();

}  // namespace zeb
