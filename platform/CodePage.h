// Code-page conversion between bytes and UTF-16, with the semantics of the system's conversion calls
// (MultiByteToWideChar and WideCharToMultiByte with flags 0). On Windows these are the system's calls;
// elsewhere ICU's converters, opened per call, with our own loops for UTF-8 and for the single-byte
// pages, whose tables are constant data generated from ICU's at build time.
//
// Code pages are the system's numbers (65001 UTF-8, 1252 Windows Latin-1, ...). 0 is the ANSI code page:
// the system's on Windows, windows-1252 elsewhere. The UTF-16 and UTF-32 pages (1200, 1201, 12000,
// 12001) are refused on the byte side of both directions, as is every page the backend does not have.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/ComTypes.h"

namespace zeb {

// Bytes in `codePage` to UTF-16. With an output capacity of 0 nothing is written (output may be null)
// and the result is the number of units the conversion produces. Otherwise the units are written to
// output; when they do not fit in `outputCapacity` the result is 0 and nothing is written past the
// capacity. Bytes that are not valid in the page become U+FFFD (or what the page's table gives for
// them) and the conversion goes on. Returns 0 for a source count of 0 or less and for a refused page.
int32_t MultiByteToWide(int32_t codePage, const uint8_t* source, int32_t sourceCount, ZChar* output,
                        int32_t outputCapacity);

// UTF-16 to bytes in `codePage`, the same size and capacity rules. A character the page cannot hold is
// written as the page's default character ('?' for most); when `usedDefault` is not null it is set to 1
// if that happened and to 0 otherwise. Callers pass null for the pages that refuse the question (UTF-8,
// UTF-7, the ISO-2022 family, HZ, GB18030, ISCII); for UTF-8 and UTF-7 a non-null one fails the call,
// as the system's does. An unpaired surrogate is converted as the system does (U+FFFD for UTF-8, the
// default character elsewhere); the table-based pages give each half of a surrogate pair they cannot
// hold its own default character. A look-alike written for a character the page lacks (ICU's
// fallback, the system's best fit) is never a byte that reads back as a control character: such a
// character gets the default character instead. The system's own calls on Windows keep the glyph
// controls of the DOS pages (tests/data/codepages-differences.txt lists them).
int32_t WideToMultiByte(int32_t codePage, const ZChar* source, int32_t sourceCount, uint8_t* output,
                        int32_t outputCapacity, int32_t* usedDefault);

// Where converted bytes go, a chunk at a time. False refuses the chunk and ends the conversion.
class ByteSink {
  public:
    virtual bool Take(const uint8_t* bytes, size_t count) = 0;

  protected:
    ~ByteSink() = default;
};

// Converts all of a long UTF-16 text to bytes in `codePage` and hands them to `sink` in chunks of a
// few hundred kilobytes (a null sink: only counts). The bytes are those WideToMultiByte gives for the
// whole text in one call, whatever its length: one conversion runs through the text, so a stateful
// page's shifts and designations, and a surrogate pair, carry over from chunk to chunk. `replaced`
// is set when a character was written as the default character or U+FFFD, on every page (also those
// where WideToMultiByte cannot be asked). Returns the number of bytes, or -1 for a refused page, a
// failed conversion or a refused chunk.
int64_t EncodeWideText(int32_t codePage, const ZChar* source, size_t count, ByteSink* sink, bool& replaced);

// UTF-8 to UTF-16 within one buffer, so that a file's bytes need no second buffer: the `count` bytes
// stand at or beyond reinterpret_cast<uint8_t*>(units) + count (in the upper half of a buffer of
// `count` units, say), and their UTF-16 form, the units MultiByteToWide(65001, ...) gives for them, is
// written from units[0] on. UTF-8 never gives more units than it has bytes, so the writing never
// reaches bytes not yet read. Returns the number of units.
int32_t Utf8ToWideInPlace(const uint8_t* bytes, int32_t count, ZChar* units);

// The leading part of `count` bytes of UTF-8 that converts apart from the bytes after it as it does with
// them: all of them but a lead byte (C0 or above) among the last three and the bytes after it, which
// may be a character that runs on. A lead byte always starts a character or an ill-formed part of its
// own, and no character is longer than four bytes, so no conversion joins bytes across that cut.
inline size_t Utf8PieceLength(const uint8_t* bytes, size_t count) {
    for (size_t back = 1; back <= 3 && back <= count; ++back) {
        const uint8_t byte = bytes[count - back];
        if (byte >= 0xC0) return count - back;
        if (byte < 0x80) break;
    }
    return count;
}

}  // namespace zeb
