// The lookup of encoding names in the alias table, and the code pages that refuse the default-character
// question.
#include "encoding/EncodingNames.h"

namespace zeb {

namespace {

uint32_t Digit(ZChar c) {
    return static_cast<uint32_t>(c - '0');
}

}  // namespace

int32_t CodePageFromName(const ZChar* name) {
    if (name == nullptr) return 0;
    uint32_t length = 0;
    while (name[length] != 0)
        ++length;
    if (length == 0) return 0;

    // Checked on the name as written, before folding: only upper-case "UTF-32..." means native units.
    static constexpr ZChar kUtf32[] = ZEB_T("UTF-32");
    uint32_t same = 0;
    while (same < 6 && name[same] == kUtf32[same])
        ++same;
    if (same == 6) return 65005;

    if (length >= kEncodingNameLimit) return -1;

    // Only ASCII letters fold: the table is ASCII, so any other unit can never match anyway.
    ZChar folded[kEncodingNameLimit];
    uint32_t sum = 0;
    for (uint32_t i = 0; i < length; ++i) {
        ZChar c = name[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<ZChar>(c + ('a' - 'A'));
        folded[i] = c;
        sum += static_cast<uint32_t>(c);
    }

    for (const ZChar* entry = kEncodingAliasTable[sum % kEncodingAliasBucketCount]; *entry != 0;) {
        const uint32_t entryLength = Digit(entry[0]) * 10 + Digit(entry[1]);
        const ZChar* entryName = entry + 7;
        if (entryLength == length) {
            uint32_t i = 0;
            while (i < length && entryName[i] == folded[i])
                ++i;
            if (i == length) {
                uint32_t codePage = 0;
                for (int d = 2; d < 7; ++d)
                    codePage = codePage * 10 + Digit(entry[d]);
                return static_cast<int32_t>(codePage);
            }
        }
        entry = entryName + entryLength;
    }
    return -1;
}

bool RequiresNullDefaultChar(int32_t codePage) {
    switch (codePage) {
        case 50220:  // the ISO-2022 family: Japanese (three forms), Korean, Chinese (two forms)
        case 50221:
        case 50222:
        case 50225:
        case 50227:
        case 50229:
        case 52936:  // HZ
        case 54936:  // GB18030
        case 65000:  // UTF-7
        case 65001:  // UTF-8
            return true;
        default:
            return codePage >= 57002 && codePage <= 57011;  // ISCII
    }
}

}  // namespace zeb
