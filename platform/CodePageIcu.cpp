// Code-page conversion off Windows: our own loops for UTF-8 and the single-byte pages, ICU's converters,
// opened per call, for the rest; the catalog says which page takes which path.
#include "platform/CodePage.h"

#ifndef _WIN32

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>

#include <climits>
#include <optional>
#include <type_traits>
#include <vector>

#include "platform/CodePageCatalog.h"
#include "platform/PiecewiseEncoding.h"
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

bool IsControl(UChar unit) {
    return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F);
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

// Leaves the error as it is: unlike ICU's stop callback it does not let a default-ignorable character
// pass as written.
void StopAtUnmappable(const void*, UConverterFromUnicodeArgs*, const UChar*, int32_t, UChar32,
                      UConverterCallbackReason, UErrorCode*) {}

// One conversion to bytes. On a page whose fallbacks come from tables the converter runs with
// fallbacks off, so that each character the page holds only as a fallback comes to the callback; the
// callback writes the fallback unless its bytes read back as a control character. ICU's IBM tables carry the
// IBM PC glyph fallbacks (halfwidth arrows as 1B and 18, a bullet as 07), and a control written for a
// character that is not one changes the text's structure; such a character takes the default character
// instead, as Windows gives a character with no best fit. The probe converters open on the first character
// that needs them, so text the page holds costs nothing more.
class FromUnicodeCall {
  public:
    FromUnicodeCall(const CodePageEntry& page, const char* encoder, bool checksFallbacks)
        : checksFallbacks(checksFallbacks), page_(page), encoder_(encoder) {}

    const bool checksFallbacks;
    bool loss = false;
    // Set while a fallback is written through the page's converter, which then does not come back to
    // the callback for it; if it did, the character would take the substitute instead of looping.
    bool writingFallback = false;

    // Whether the page's fallback for `units`, one code point, reads back with no control but the code
    // point itself. Text the page cannot hold tends to repeat its characters, so the answers are kept.
    bool HasPlainFallback(const UChar* units, int32_t length, UChar32 codePoint) {
        Answer& answer = answers_[static_cast<uint32_t>(codePoint) % kAnswers];
        if (answer.codePoint != codePoint) {
            answer.codePoint = codePoint;
            answer.plain = Probe(units, length, codePoint);
        }
        return answer.plain;
    }

  private:
    bool Probe(const UChar* units, int32_t length, UChar32 codePoint) {
        if (!probe_) {
            probe_.emplace(encoder_);
            reader_.emplace(page_.decoder);
            UErrorCode status = U_ZERO_ERROR;
            if (probe_->get() != nullptr)
                ucnv_setFromUCallBack(probe_->get(), StopAtUnmappable, nullptr, nullptr, nullptr, &status);
            usable_ = U_SUCCESS(status) && probe_->get() != nullptr && reader_->get() != nullptr;
        }
        if (!usable_) return false;
        // A stateful page's bytes come with the escapes around them; the reader takes those away.
        char bytes[32];
        UErrorCode status = U_ZERO_ERROR;
        const int32_t count = ucnv_fromUChars(probe_->get(), bytes, sizeof bytes, units, length, &status);
        if (U_FAILURE(status) || count <= 0) return false;
        // Read as the page reads what it writes.
        const bool ibmOrder = page_.kind == CodePageKind::IcuIbmControls;
        if (ibmOrder) UndoIbmControlOrder(reinterpret_cast<uint8_t*>(bytes), count);
        UChar back[8];
        status = U_ZERO_ERROR;
        const int32_t read = ucnv_toUChars(reader_->get(), back, 8, bytes, count, &status);
        if (U_FAILURE(status)) return false;
        if (ibmOrder) UndoIbmControlOrder(back, read);
        for (int32_t i = 0; i < read; ++i)
            if (IsControl(back[i]) && back[i] != codePoint) return false;
        return true;
    }

    struct Answer {
        UChar32 codePoint = -1;
        bool plain = false;
    };
    static constexpr uint32_t kAnswers = 64;

    const CodePageEntry& page_;
    const char* encoder_;
    std::optional<Converter> probe_;   // the encoder with fallbacks on
    std::optional<Converter> reader_;  // the page's decoder
    bool usable_ = false;
    Answer answers_[kAnswers];
};

// Writes the page's fallback for a character it holds only as one (see FromUnicodeCall), else the
// substitute, noting that it did for the loss flag. Unlike ICU's own substitution callback it does not
// drop default-ignorable characters (U+200B, U+FEFF, ...), and it writes a surrogate pair the page
// cannot hold as two substitutes: Windows' tables hold UTF-16 units and give each half its default
// character. (ICU's ISO-2022 converters write one substitute whatever it is.)
void WriteFallbackOrSubstitute(const void* context, UConverterFromUnicodeArgs* args, const UChar* units,
                               int32_t length, UChar32 codePoint, UConverterCallbackReason reason,
                               UErrorCode* status) {
    if (reason > UCNV_IRREGULAR) return;
    FromUnicodeCall& call = *static_cast<FromUnicodeCall*>(const_cast<void*>(context));
    if (reason == UCNV_UNASSIGNED && call.checksFallbacks && length <= 2 && !call.writingFallback) {
        // The units live in the converter, which the write below uses again.
        UChar character[2] = {units[0], length == 2 ? units[1] : UChar{0}};
        if (call.HasPlainFallback(character, length, codePoint)) {
            // Through the page's own converter, so that a stateful page writes the escapes it needs.
            *status = U_ZERO_ERROR;
            const UChar* source = character;
            call.writingFallback = true;
            ucnv_setFallback(args->converter, true);
            ucnv_cbFromUWriteUChars(args, &source, character + length, 0, status);
            ucnv_setFallback(args->converter, false);
            call.writingFallback = false;
            return;
        }
    }
    call.loss = true;
    *status = U_ZERO_ERROR;
    UErrorCode doubled = U_ZERO_ERROR;
    if (length == 2) ucnv_setSubstChars(args->converter, "??", 2, &doubled);
    ucnv_cbFromUWriteSub(args, 0, status);
    if (length == 2 && U_SUCCESS(doubled)) {
        UErrorCode restored = U_ZERO_ERROR;
        ucnv_setSubstChars(args->converter, "?", 1, &restored);
    }
}

// The converters whose fallbacks are table entries, which the callback is given as the character the
// text holds. UTF-7 has no fallbacks, and ISCII's script switching hands the callback a character moved
// to another script's block, so those keep ICU's own handling with fallbacks on.
bool ChecksFallbacks(UConverter* converter) {
    switch (ucnv_getType(converter)) {
        case UCNV_SBCS:
        case UCNV_DBCS:
        case UCNV_MBCS:
        case UCNV_EBCDIC_STATEFUL:
        case UCNV_ISO_2022:
        case UCNV_HZ:
            return true;
        default:
            return false;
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

// A page's encoder with the callback that writes fallbacks or substitutes, for one conversion.
class IcuEncoder {
  public:
    explicit IcuEncoder(const CodePageEntry& page)
        : converter_(page.encoder != nullptr ? page.encoder : page.decoder),
          call_(page, page.encoder != nullptr ? page.encoder : page.decoder,
                converter_.get() != nullptr && ChecksFallbacks(converter_.get())) {
        if (converter_.get() == nullptr) return;
        if (call_.checksFallbacks) ucnv_setFallback(converter_.get(), false);
        UErrorCode status = U_ZERO_ERROR;
        ucnv_setFromUCallBack(converter_.get(), WriteFallbackOrSubstitute, &call_, nullptr, nullptr, &status);
        usable_ = U_SUCCESS(status);
    }

    // Null when the converter could not be opened.
    UConverter* get() const { return usable_ ? converter_.get() : nullptr; }
    bool loss() const { return call_.loss; }

  private:
    Converter converter_;
    FromUnicodeCall call_;
    bool usable_ = false;
};

int32_t IcuFromUnicode(const CodePageEntry& page, const ZChar* source, int32_t count, uint8_t* output,
                       int32_t capacity, bool& loss) {
    IcuEncoder encoder(page);
    UConverter* converter = encoder.get();
    if (converter == nullptr) return 0;
    const UChar* in = source;
    const UChar* inEnd = source + count;
    UErrorCode status = U_ZERO_ERROR;
    if (capacity == 0) {
        int64_t total = 0;
        char chunk[kMeasureChunk];
        do {
            status = U_ZERO_ERROR;
            char* out = chunk;
            ucnv_fromUnicode(converter, &out, chunk + kMeasureChunk, &in, inEnd, nullptr, true, &status);
            total += out - chunk;
        } while (status == U_BUFFER_OVERFLOW_ERROR);
        loss = encoder.loss();
        return U_FAILURE(status) || total > INT32_MAX ? 0 : static_cast<int32_t>(total);
    }
    char* const start = reinterpret_cast<char*>(output);
    char* out = start;
    ucnv_fromUnicode(converter, &out, start + capacity, &in, inEnd, nullptr, true, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        // As for bytes: the call fails only if the rest converts to something.
        char spare[1];
        char* rest = spare;
        status = U_ZERO_ERROR;
        ucnv_fromUnicode(converter, &rest, spare + 1, &in, inEnd, nullptr, true, &status);
        if (rest != spare) return 0;
    }
    loss = encoder.loss();
    return U_FAILURE(status) ? 0 : static_cast<int32_t>(out - start);
}

// The whole text through one converter, a chunk of output at a time: ICU keeps the state between
// the chunks.
int64_t IcuEncodeText(const CodePageEntry& page, const ZChar* source, size_t count, ByteSink* sink,
                      bool& replaced) {
    IcuEncoder encoder(page);
    UConverter* converter = encoder.get();
    if (converter == nullptr) return -1;
    std::vector<char> chunk(kEncodingChunkBytes);
    const UChar* in = source;
    const UChar* const inEnd = source + count;
    int64_t total = 0;
    UErrorCode status;
    do {
        status = U_ZERO_ERROR;
        char* out = chunk.data();
        ucnv_fromUnicode(converter, &out, chunk.data() + chunk.size(), &in, inEnd, nullptr, true, &status);
        if (U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR) return -1;
        const size_t produced = static_cast<size_t>(out - chunk.data());
        auto* bytes = reinterpret_cast<uint8_t*>(chunk.data());
        if (page.kind == CodePageKind::IcuIbmControls)
            UndoIbmControlOrder(bytes, static_cast<int32_t>(produced));
        if (sink != nullptr && produced > 0 && !sink->Take(bytes, produced)) return -1;
        total += static_cast<int64_t>(produced);
    } while (status == U_BUFFER_OVERFLOW_ERROR);
    replaced = encoder.loss();
    return total;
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
            count = IcuFromUnicode(*page, source, sourceCount, output, outputCapacity, loss);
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

int64_t EncodeWideText(int32_t codePage, const ZChar* source, size_t count, ByteSink* sink, bool& replaced) {
    replaced = false;
    const CodePageEntry* page = FindCodePage(codePage);
    if (page == nullptr || source == nullptr) return -1;
    switch (page->kind) {
        case CodePageKind::Utf8:
            // Three bytes a unit at most: a pair's four bytes stand for two units.
            return EncodeInPieces(
                source, count, 3, sink, [&](const ZChar* units, size_t length, uint8_t* out) {
                    bool lost = false;
                    const int32_t n = static_cast<int32_t>(length);
                    const int32_t bytes = Utf16ToUtf8(units, n, out, out != nullptr ? 3 * n : 0, &lost);
                    replaced |= lost;
                    return bytes > 0 ? int64_t{bytes} : -1;
                });
        case CodePageKind::SingleByte: {
            const SingleByteTable* table = FindSingleByteTable(page->codePage);
            if (table == nullptr) return -1;
            return EncodeInPieces(
                source, count, 1, sink, [&](const ZChar* units, size_t length, uint8_t* out) {
                    bool lost = false;
                    const int32_t n = static_cast<int32_t>(length);
                    const int32_t bytes =
                        EncodeSingleByte(*table, units, n, out, out != nullptr ? n : 0, &lost);
                    replaced |= lost;
                    return bytes > 0 ? int64_t{bytes} : -1;
                });
        }
        case CodePageKind::Icu:
        case CodePageKind::IcuIbmControls:
            return IcuEncodeText(*page, source, count, sink, replaced);
        case CodePageKind::Refused:
            break;
    }
    return -1;
}

}  // namespace zeb

#endif  // _WIN32
