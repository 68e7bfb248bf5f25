// Code-page conversion on Windows: the system's MultiByteToWideChar and WideCharToMultiByte with flags 0,
// held to the contract of CodePage.h where the system's own rules differ from it.
#include "platform/CodePage.h"

#ifdef _WIN32

#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/PiecewiseEncoding.h"

namespace zeb {

namespace {

// The UTF-16 and UTF-32 pages. The system refuses 1200 and 1201 on the byte side; 12000 and 12001 are
// refused here as well, so that no build depends on whether a system version converts them.
bool IsRefusedPage(int32_t codePage) {
    return codePage == 1200 || codePage == 1201 || codePage == 12000 || codePage == 12001;
}

// The pages that keep a state from one character to the next: the system converts each call afresh,
// so these are converted in one call.
bool IsStatefulPage(int32_t codePage) {
    return (codePage >= 50220 && codePage <= 50229) || codePage == 52936 || codePage == 65000 ||
           (codePage >= 57002 && codePage <= 57011);
}

// The pages that cannot be asked whether the default character was used: loss is found by reading the
// bytes back (or, for UTF-8, by the surrogates that have no partner).
bool AnswersUsedDefault(int32_t codePage) {
    return !IsStatefulPage(codePage) && codePage != 54936 && codePage != 65001;
}

bool HasUnpairedSurrogate(const ZChar* units, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const uint16_t u = static_cast<uint16_t>(units[i]);
        if ((u & 0xF800) != 0xD800) continue;
        if (u < 0xDC00 && i + 1 < count && (static_cast<uint16_t>(units[i + 1]) & 0xFC00) == 0xDC00) {
            ++i;
            continue;
        }
        return true;
    }
    return false;
}

// Converts one piece (output null: counts); -1 when the system fails it.
int64_t ConvertPiece(int32_t codePage, const ZChar* units, size_t count, uint8_t* output, size_t capacity,
                     bool& replaced) {
    const UINT page = static_cast<UINT>(codePage);
    const int length = static_cast<int>(count);
    BOOL defaulted = FALSE;
    const bool asks = AnswersUsedDefault(codePage);
    const int bytes = WideCharToMultiByte(page, 0, units, length, reinterpret_cast<LPSTR>(output),
                                          output != nullptr ? static_cast<int>(capacity) : 0, nullptr,
                                          asks ? &defaulted : nullptr);
    if (bytes <= 0) return -1;
    if (asks) {
        replaced |= defaulted != FALSE;
    } else if (codePage == 65001) {
        replaced |= HasUnpairedSurrogate(units, count);
    } else if (output != nullptr && !replaced) {
        const LPCCH written = reinterpret_cast<LPCCH>(output);
        const int back = MultiByteToWideChar(page, 0, written, bytes, nullptr, 0);
        std::vector<ZChar> read(static_cast<size_t>(back > 0 ? back : 0));
        if (back > 0) MultiByteToWideChar(page, 0, written, bytes, read.data(), back);
        replaced |= back != length || !std::equal(read.begin(), read.end(), units);
    }
    return bytes;
}

}  // namespace

int32_t MultiByteToWide(int32_t codePage, const uint8_t* source, int32_t sourceCount, ZChar* output,
                        int32_t outputCapacity) {
    // A count of -1 would make the system read up to a NUL.
    if (sourceCount <= 0 || outputCapacity < 0 || IsRefusedPage(codePage)) return 0;
    if (outputCapacity == 0) output = nullptr;
    const LPCCH bytes = reinterpret_cast<LPCCH>(source);
    const int result =
        MultiByteToWideChar(static_cast<UINT>(codePage), 0, bytes, sourceCount, output, outputCapacity);
    // Wine 8 succeeds with the high half of a final surrogate pair when only that half fits; the
    // measured size tells a cut pair from a text that ends in a lone high surrogate.
    if (result > 0 && result == outputCapacity && output[result - 1] >= 0xD800 &&
        output[result - 1] <= 0xDBFF &&
        MultiByteToWideChar(static_cast<UINT>(codePage), 0, bytes, sourceCount, nullptr, 0) > result) {
        return 0;
    }
    return result;
}

int32_t WideToMultiByte(int32_t codePage, const ZChar* source, int32_t sourceCount, uint8_t* output,
                        int32_t outputCapacity, int32_t* usedDefault) {
    if (usedDefault != nullptr) *usedDefault = 0;
    if (sourceCount <= 0 || outputCapacity < 0 || IsRefusedPage(codePage)) return 0;
    // The system fails UTF-7 and UTF-8 when asked about loss; wine 8 converts UTF-8 regardless.
    if (usedDefault != nullptr && (codePage == 65000 || codePage == 65001)) return 0;
    if (outputCapacity == 0) output = nullptr;
    BOOL defaulted = FALSE;
    const int result = WideCharToMultiByte(static_cast<UINT>(codePage), 0, source, sourceCount,
                                           reinterpret_cast<LPSTR>(output), outputCapacity, nullptr,
                                           usedDefault != nullptr ? &defaulted : nullptr);
    if (usedDefault != nullptr && result > 0) *usedDefault = defaulted ? 1 : 0;
    return result;
}

int64_t EncodeWideText(int32_t codePage, const ZChar* source, size_t count, ByteSink* sink, bool& replaced) {
    replaced = false;
    if (source == nullptr || IsRefusedPage(codePage)) return -1;
    if (count == 0) return 0;
    if (IsStatefulPage(codePage)) {
        if (count > INT32_MAX) return -1;
        // One call over the whole text, into storage of the measured size.
        const int64_t size = ConvertPiece(codePage, source, count, nullptr, 0, replaced);
        if (size < 0 || sink == nullptr) return size;
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        if (ConvertPiece(codePage, source, count, bytes.data(), bytes.size(), replaced) != size) return -1;
        return sink->Take(bytes.data(), bytes.size()) ? size : -1;
    }
    CPINFO info;
    if (!GetCPInfo(static_cast<UINT>(codePage == 0 ? CP_ACP : codePage), &info)) return -1;
    const size_t bytesPerUnit = info.MaxCharSize > 0 ? info.MaxCharSize : 4;
    return EncodeInPieces(
        source, count, bytesPerUnit, sink, [&](const ZChar* units, size_t length, uint8_t* out) {
            return ConvertPiece(codePage, units, length, out, kEncodingChunkBytes, replaced);
        });
}

}  // namespace zeb

#endif  // _WIN32
