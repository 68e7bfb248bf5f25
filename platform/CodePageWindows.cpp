// Code-page conversion on Windows: the system's MultiByteToWideChar and WideCharToMultiByte with flags 0,
// held to the contract of CodePage.h where the system's own rules differ from it.
#include "platform/CodePage.h"

#ifdef _WIN32

#include <windows.h>

namespace zeb {

namespace {

// The UTF-16 and UTF-32 pages. The system refuses 1200 and 1201 on the byte side; 12000 and 12001 are
// refused here as well, so that no build depends on whether a system version converts them.
bool IsRefusedPage(int32_t codePage) {
    return codePage == 1200 || codePage == 1201 || codePage == 12000 || codePage == 12001;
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

}  // namespace zeb

#endif  // _WIN32
