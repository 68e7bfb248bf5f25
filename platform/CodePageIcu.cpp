// Code-page conversion off Windows: our own loops for UTF-8 and the single-byte pages, ICU's converters,
// opened per call, for the rest; the catalog says which page takes which path.
#include "platform/CodePage.h"

#ifndef _WIN32

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>

#include <climits>
#include <type_traits>

#include "platform/CodePageCatalog.h"
#include "platform/SingleByteCodec.h"
#include "platform/Utf8Codec.h"

namespace zeb {

static_assert(std::is_same_v<UChar, ZChar>, "ICU's units are the text's units");

namespace {

// Windows fails the call when UTF-7 or UTF-8 is asked whether a default character was used.
bool RefusesUsedDefault(int32_t codePage) {
    return codePage == 65000 || codePage == 65001;
}

class Converter {
  public:
    // Opens `name` with '?' as the substitute (ICU's default for many pages is 1A, and setting it also
    // makes undefined input read as U+FFFD) and with fallbacks on, the nearest ICU has to the best fit
    // Windows writes with flags 0.
    explicit Converter(const char* name) {
        UErrorCode status = U_ZERO_ERROR;
        converter_ = ucnv_open(name, &status);
        if (U_FAILURE(status)) {
            converter_ = nullptr;
            return;
        }
        ucnv_setSubstChars(converter_, "?", 1, &status);
        ucnv_setFallback(converter_, true);
        if (U_FAILURE(status)) Close();
    }
    ~Converter() { Close(); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    UConverter* get() const { return converter_; }

  private:
    void Close() {
        if (converter_ != nullptr) ucnv_close(converter_);
        converter_ = nullptr;
    }
    UConverter* converter_ = nullptr;
};

// Writes the substitute and notes that it did, for the loss flag. Unlike ICU's own substitution
// callback it does not drop default-ignorable characters (U+200B, U+FEFF, ...), and it writes a
// surrogate pair the page cannot hold as two substitutes: Windows' tables hold UTF-16 units and give
// each half its default character. (ICU's ISO-2022 converters write one substitute whatever it is.)
void SubstituteAndNote(const void* context, UConverterFromUnicodeArgs* args, const UChar*, int32_t length,
                       UChar32, UConverterCallbackReason reason, UErrorCode* status) {
    if (reason > UCNV_IRREGULAR) return;
    *static_cast<bool*>(const_cast<void*>(context)) = true;
    *status = U_ZERO_ERROR;
    UErrorCode doubled = U_ZERO_ERROR;
    if (length == 2) ucnv_setSubstChars(args->converter, "??", 2, &doubled);
    ucnv_cbFromUWriteSub(args, 0, status);
    if (length == 2 && U_SUCCESS(doubled)) {
        UErrorCode restored = U_ZERO_ERROR;
        ucnv_setSubstChars(args->converter, "?", 1, &restored);
    }
}

constexpr int32_t kMeasureChunk = 2048;

int32_t IcuToUnicode(const char* name, const uint8_t* source, int32_t count, ZChar* output,
                     int32_t capacity) {
    Converter converter(name);
    if (converter.get() == nullptr) return 0;
    const char* in = reinterpret_cast<const char*>(source);
    const char* inEnd = in + count;
    UErrorCode status = U_ZERO_ERROR;
    if (capacity == 0) {
        int64_t total = 0;
        UChar chunk[kMeasureChunk];
        do {
            status = U_ZERO_ERROR;
            UChar* out = chunk;
            ucnv_toUnicode(converter.get(), &out, chunk + kMeasureChunk, &in, inEnd, nullptr, true, &status);
            total += out - chunk;
        } while (status == U_BUFFER_OVERFLOW_ERROR);
        return U_FAILURE(status) || total > INT32_MAX ? 0 : static_cast<int32_t>(total);
    }
    UChar* out = output;
    ucnv_toUnicode(converter.get(), &out, output + capacity, &in, inEnd, nullptr, true, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        // ICU stops when the room is full, although what is left may convert to nothing (a closing
        // escape sequence or UTF-7's '-'): the call fails only if it does not.
        UChar spare[1];
        UChar* rest = spare;
        status = U_ZERO_ERROR;
        ucnv_toUnicode(converter.get(), &rest, spare + 1, &in, inEnd, nullptr, true, &status);
        if (rest != spare) return 0;
    }
    return U_FAILURE(status) ? 0 : static_cast<int32_t>(out - output);
}

int32_t IcuFromUnicode(const char* name, const ZChar* source, int32_t count, uint8_t* output,
                       int32_t capacity, bool& loss) {
    Converter converter(name);
    if (converter.get() == nullptr) return 0;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setFromUCallBack(converter.get(), SubstituteAndNote, &loss, nullptr, nullptr, &status);
    if (U_FAILURE(status)) return 0;
    const UChar* in = source;
    const UChar* inEnd = source + count;
    if (capacity == 0) {
        int64_t total = 0;
        char chunk[kMeasureChunk];
        do {
            status = U_ZERO_ERROR;
            char* out = chunk;
            ucnv_fromUnicode(converter.get(), &out, chunk + kMeasureChunk, &in, inEnd, nullptr, true,
                             &status);
            total += out - chunk;
        } while (status == U_BUFFER_OVERFLOW_ERROR);
        return U_FAILURE(status) || total > INT32_MAX ? 0 : static_cast<int32_t>(total);
    }
    char* const start = reinterpret_cast<char*>(output);
    char* out = start;
    ucnv_fromUnicode(converter.get(), &out, start + capacity, &in, inEnd, nullptr, true, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        // As for bytes: the call fails only if the rest converts to something.
        char spare[1];
        char* rest = spare;
        status = U_ZERO_ERROR;
        ucnv_fromUnicode(converter.get(), &rest, spare + 1, &in, inEnd, nullptr, true, &status);
        if (rest != spare) return 0;
    }
    return U_FAILURE(status) ? 0 : static_cast<int32_t>(out - start);
}

// ICU's Shift-JIS table orders 1A, 1C and 7F as IBM's PC convention does (1A reads as U+001C, 1C as
// U+007F, 7F as U+001A); Windows maps each to itself. These bytes never stand inside a double-byte
// character, so the order is undone on the converted text.
void UndoIbmControlOrder(ZChar* text, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        switch (text[i]) {
            case 0x1C:
                text[i] = 0x1A;
                break;
            case 0x7F:
                text[i] = 0x1C;
                break;
            case 0x1A:
                text[i] = 0x7F;
                break;
            default:
                break;
        }
    }
}

void UndoIbmControlOrder(uint8_t* bytes, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        switch (bytes[i]) {
            case 0x1A:
                bytes[i] = 0x1C;
                break;
            case 0x1C:
                bytes[i] = 0x7F;
                break;
            case 0x7F:
                bytes[i] = 0x1A;
                break;
            default:
                break;
        }
    }
}

}  // namespace

int32_t MultiByteToWide(int32_t codePage, const uint8_t* source, int32_t sourceCount, ZChar* output,
                        int32_t outputCapacity) {
    if (source == nullptr || sourceCount <= 0 || outputCapacity < 0) return 0;
    if (outputCapacity > 0 && output == nullptr) return 0;
    const CodePageEntry* page = FindCodePage(codePage);
    if (page == nullptr) return 0;
    switch (page->kind) {
        case CodePageKind::Utf8:
            return Utf8ToUtf16(source, sourceCount, output, outputCapacity);
        case CodePageKind::SingleByte: {
            const SingleByteTable* table = FindSingleByteTable(page->codePage);
            return table != nullptr ? DecodeSingleByte(*table, source, sourceCount, output, outputCapacity)
                                    : 0;
        }
        case CodePageKind::Icu:
            return IcuToUnicode(page->decoder, source, sourceCount, output, outputCapacity);
        case CodePageKind::IcuIbmControls: {
            const int32_t count = IcuToUnicode(page->decoder, source, sourceCount, output, outputCapacity);
            if (outputCapacity > 0) UndoIbmControlOrder(output, count);
            return count;
        }
        case CodePageKind::Refused:
            break;
    }
    return 0;
}

int32_t WideToMultiByte(int32_t codePage, const ZChar* source, int32_t sourceCount, uint8_t* output,
                        int32_t outputCapacity, int32_t* usedDefault) {
    if (usedDefault != nullptr && RefusesUsedDefault(codePage)) return 0;
    if (usedDefault != nullptr) *usedDefault = 0;
    if (source == nullptr || sourceCount <= 0 || outputCapacity < 0) return 0;
    if (outputCapacity > 0 && output == nullptr) return 0;
    const CodePageEntry* page = FindCodePage(codePage);
    if (page == nullptr) return 0;
    bool loss = false;
    int32_t count = 0;
    switch (page->kind) {
        case CodePageKind::Utf8:
            count = Utf16ToUtf8(source, sourceCount, output, outputCapacity);
            break;
        case CodePageKind::SingleByte:
            if (const SingleByteTable* table = FindSingleByteTable(page->codePage))
                count = EncodeSingleByte(*table, source, sourceCount, output, outputCapacity, &loss);
            break;
        case CodePageKind::Icu:
        case CodePageKind::IcuIbmControls: {
            const char* encoder = page->encoder != nullptr ? page->encoder : page->decoder;
            count = IcuFromUnicode(encoder, source, sourceCount, output, outputCapacity, loss);
            if (page->kind == CodePageKind::IcuIbmControls && outputCapacity > 0)
                UndoIbmControlOrder(output, count);
            break;
        }
        case CodePageKind::Refused:
            break;
    }
    if (usedDefault != nullptr && count > 0 && loss) *usedDefault = 1;
    return count;
}

}  // namespace zeb

#endif  // _WIN32
