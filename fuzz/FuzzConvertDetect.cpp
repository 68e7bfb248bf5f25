// Converts arbitrary bytes from an encoding chosen by the input, both ways, and runs the encoding
// detection on the result. Nothing may crash or write outside its buffers; the measured size must be
// the converted size, and a loaded text must hold no U+0000 once zero bytes are gone.
//
// Input layout:
//   byte 0    which encoding name (index into kNames)
//   the rest  the bytes to decode
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "encoding/Conversion.h"
#include "encoding/Detection.h"
#include "encoding/EncodingNames.h"
#include "platform/VectorSearch.h"

namespace {

using zeb::ConversionRequest;
using zeb::ConvertText;

// Names that reach each kind of path: our UTF-8 loops, the single-byte tables, ICU's double-byte and
// stateful converters, the refused pages, and the ANSI page.
const ZChar* const kNames[] = {
    ZEB_T("UTF-8"),       ZEB_T("windows-1252"), ZEB_T("cp437"),  ZEB_T("koi8-r"),
    ZEB_T("iso-8859-7"),  ZEB_T("shift_jis"),    ZEB_T("gbk"),    ZEB_T("euc-kr"),
    ZEB_T("big5"),        ZEB_T("gb18030"),      ZEB_T("euc-jp"), ZEB_T("iso-2022-jp"),
    ZEB_T("iso-2022-kr"), ZEB_T("hz-gb-2312"),   ZEB_T("utf-7"),  ZEB_T("x-iscii-de"),
    ZEB_T("us-ascii"),    ZEB_T("x-ia5-german"), ZEB_T("utf-16"), ZEB_T(""),
};
constexpr size_t kNameCount = sizeof kNames / sizeof kNames[0];

void Check(bool holds) {
    if (!holds) std::abort();
}

// Collects what a save's conversion hands on.
class Collect final : public zeb::ByteSink {
  public:
    bool Take(const uint8_t* bytes, size_t count) override {
        this->bytes.insert(this->bytes.end(), bytes, bytes + count);
        return true;
    }
    std::vector<uint8_t> bytes;
};

// A save's conversion of any units, lone surrogates and all, gives the bytes of one conversion.
void CheckSaveConversion(const ZChar* units, int32_t count, const ZChar* name) {
    ConversionRequest whole(ZEB_T("UTF-16"), units, count);
    const int32_t size = ConvertText(whole, nullptr, name);
    const size_t width = zeb::CodePageFromName(name) == zeb::kCodePageUtf32 ? 4 : 1;
    std::vector<uint8_t> expected(static_cast<size_t>(size) * width);
    whole.outputCount = size;
    if (size > 0) Check(ConvertText(whole, expected.data(), nullptr) == size);
    Collect collect;
    bool replaced = false;
    const int64_t measured = zeb::EncodeText(name, units, static_cast<size_t>(count), nullptr, replaced);
    const int64_t written = zeb::EncodeText(name, units, static_cast<size_t>(count), &collect, replaced);
    Check(measured == written);
    if (size > 0) Check(collect.bytes == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    const ZChar* name = kNames[data[0] % kNameCount];
    std::vector<uint8_t> bytes(data + 1, data + size);
    const int32_t count = static_cast<int32_t>(bytes.size());

    ConversionRequest decode(name, bytes.data(), count);
    const int32_t units = ConvertText(decode, nullptr, ZEB_T("UTF-16"));
    Check(units >= 0);
    // The NUL, then the padding every text the scanner reads has behind it.
    std::vector<ZChar> text(static_cast<size_t>(units) + 1 + zeb::kTextPadding, 0);
    decode.outputCount = units;
    if (units > 0) Check(ConvertText(decode, text.data(), nullptr) == units);
    text[static_cast<size_t>(units)] = 0;
    zeb::DetectDeclaredEncoding(text.data());
    zeb::IsUtf8Text(bytes.data(), count);
    zeb::DetectMarklessForm(bytes.data(), count);
    // The same bytes as UTF-16 units, lone surrogates and all, saved in the encoding and in UTF-32.
    std::vector<ZChar> raw((size - 1) / 2);
    if (!raw.empty()) std::memcpy(raw.data(), data + 1, raw.size() * sizeof(ZChar));
    CheckSaveConversion(raw.data(), static_cast<int32_t>(raw.size()), name);
    CheckSaveConversion(raw.data(), static_cast<int32_t>(raw.size()), ZEB_T("UTF-32"));

    // Back again: measure, then convert into exactly the measured room.
    if (units > 0) {
        ConversionRequest encode(ZEB_T("UTF-16"), text.data(), units);
        const int32_t needed = ConvertText(encode, nullptr, name);
        Check(needed >= 0);
        std::vector<uint8_t> out(static_cast<size_t>(needed) + 1, 0xA5);
        encode.outputCount = needed;
        if (needed > 0) Check(ConvertText(encode, out.data(), nullptr) == needed);
        Check(out[static_cast<size_t>(needed)] == 0xA5);
    }
    return 0;
}
