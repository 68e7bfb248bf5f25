// Encoding names: every documented name (read from tests/data/encoding-names.md, not from the generator's
// data) against the lookup, the odd rows and edge cases, the alias table's shape, and the default-char set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "encoding/EncodingNames.h"

namespace zeb {
namespace {

// Copies one byte to one unit without decoding, which suits the ASCII names of the table; a UTF-8
// sequence would come out as separate units.
ZString Widen(std::string_view s) {
    return ZString(s.begin(), s.end());
}

// For messages only: units from 0x80 up all print as a question mark, so two different names can
// look alike here.
std::string Narrow(const ZString& s) {
    std::string out;
    for (ZChar c : s)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

bool StartsWith(const ZString& s, const ZString& prefix) {
    // compare clips the range to the length of s, so a name shorter than the prefix is simply
    // unequal and needs no length check.
    return s.compare(0, prefix.size(), prefix) == 0;
}

// Name -> code page, from the rows `| 1252 | "cp1252", "ms-ansi", ... |` of the documented table.
std::map<ZString, int32_t> DocumentedNames() {
    const std::string path = ZEB_TEST_DATA_DIR "/encoding-names.md";
    std::ifstream in(path);
    // ASSERT cannot be used in a function that returns a value. A file that fails to open
    // therefore gives an empty map, which callers must not take for a pass.
    EXPECT_TRUE(in.good()) << "cannot open " << path;
    std::map<ZString, int32_t> names;
    std::string line;
    while (std::getline(in, line)) {
        // Keeps the rows whose third character is a digit, which drops headings and separator
        // rows. The size test comes first because line[2] is read after it, and the cast keeps a
        // negative char out of isdigit.
        if (line.size() < 3 || line.compare(0, 2, "| ") != 0 || !isdigit(static_cast<unsigned char>(line[2])))
            continue;
        // In a row that starts "| 1252 |" the search from 2 finds the space at 6, so the substring
        // of length 4 is the code page.
        const size_t bar = line.find(" |", 2);
        const int32_t codePage = std::stoi(line.substr(2, bar - 2));
        size_t rowNames = 0;
        // Names are cut at their quotes, not at commas or spaces, because a name may end in a
        // space, as "cp1256 " does. Moving past the closing quote keeps opening and closing quotes
        // paired.
        for (size_t open = line.find('"', bar); open != std::string::npos; open = line.find('"', open)) {
            const size_t close = line.find('"', open + 1);
            EXPECT_NE(close, std::string::npos) << line;
            const ZString name = Widen(line.substr(open + 1, close - open - 1));
            EXPECT_TRUE(names.emplace(name, codePage).second) << "listed twice: " << Narrow(name);
            ++rowNames;
            open = close + 1;
        }
        EXPECT_GT(rowNames, 0u) << line;
    }
    return names;
}

// Turns absence into -1, the lookup's own answer for an unknown name, so the two can be compared
// directly.
int32_t Expected(const std::map<ZString, int32_t>& names, const ZString& name) {
    const auto found = names.find(name);
    return found == names.end() ? -1 : found->second;
}

// bucket records where the entry was found, so that the shape test can compare it with the bucket
// its name sums to.
struct TableEntry {
    ZString name;
    int32_t codePage;
    uint32_t bucket;
};

// Unpacks the buckets, each a string of entries set end to end: two digits of name length, five of
// code page, then the name. "0800949ksc_5601" is length 8, code page 949 and the name ksc_5601.
// Nothing separates entries, so the length alone tells where the next header begins.
std::vector<TableEntry> ParseAliasTable() {
    std::vector<TableEntry> entries;
    auto isDigit = [](ZChar c) { return c >= '0' && c <= '9'; };
    for (uint32_t b = 0; b < kEncodingAliasBucketCount; ++b) {
        for (const ZChar* p = kEncodingAliasTable[b]; *p != 0;) {
            // The check stops at the first unit that is not a digit, the closing NUL included, so
            // a cut header is never read past the bucket's end.
            for (int i = 0; i < 7; ++i)
                if (!isDigit(p[i])) {
                    ADD_FAILURE() << "bucket " << b << ": entry header is not seven digits";
                    // Once a header is out of step, no later position can be trusted, so parsing
                    // ends with what it has.
                    return entries;
                }
            const uint32_t length = static_cast<uint32_t>((p[0] - '0') * 10 + (p[1] - '0'));
            int32_t codePage = 0;
            for (int i = 2; i < 7; ++i)
                codePage = codePage * 10 + (p[i] - '0');
            // Searching for NUL within the stated length keeps a length that is too large from
            // reading beyond the bucket; the name comes out short and the next check reports it.
            const ZString name(p + 7, std::find(p + 7, p + 7 + length, ZChar(0)));
            EXPECT_EQ(name.size(), length) << "bucket " << b << ": entry runs past the bucket's end";
            entries.push_back({name, codePage, b});
            // Advances by the units really found, not the stated length, so after a short name p
            // rests on the NUL and the loop ends.
            p += 7 + name.size();
        }
    }
    return entries;
}

TEST(EncodingNameLookup, EveryDocumentedNameInAnyCaseGivesItsCodePage) {
    const std::map<ZString, int32_t> names = DocumentedNames();
    // Guards the loop below, which would pass without testing anything if the document could not
    // be read.
    ASSERT_EQ(names.size(), 365u);
    for (const auto& [name, codePage] : names) {
        SCOPED_TRACE(Narrow(name));
        EXPECT_EQ(CodePageFromName(name.c_str()), codePage);

        // upper raises all letters, mixed those at odd positions: latin1 becomes LATIN1 and
        // lAtIn1. Position 0 stays lower case in mixed, so utf-32 becomes uTf-32 and still goes
        // through the table.
        ZString upper = name, mixed = name;
        for (size_t i = 0; i < name.size(); ++i) {
            if (name[i] >= 'a' && name[i] <= 'z') {
                upper[i] = static_cast<ZChar>(name[i] - 32);
                if (i % 2 == 1) mixed[i] = upper[i];
            }
        }
        // Upper case "UTF-32..." is taken before the table is consulted.
        EXPECT_EQ(CodePageFromName(upper.c_str()), StartsWith(upper, ZEB_T("UTF-32")) ? 65005 : codePage);
        EXPECT_EQ(CodePageFromName(mixed.c_str()), codePage);
    }
}

// Near misses of every name: each prefix, a few extensions, and each swap of two neighbouring units
// (same length and same sum, so the same bucket) match only what the documented table itself holds.
TEST(EncodingNameLookup, NearMissesOfDocumentedNamesMatchOnlyTableNames) {
    const std::map<ZString, int32_t> names = DocumentedNames();
    for (const auto& [name, codePage] : names) {
        SCOPED_TRACE(Narrow(name));
        // Starts at 1 because the empty name gives 0, not -1. A prefix can be a documented name
        // itself, as _iso-2022-jp is of _iso-2022-jp$sio, so the expected value is looked up
        // rather than fixed at -1.
        for (size_t n = 1; n < name.size(); ++n) {
            const ZString prefix = name.substr(0, n);
            EXPECT_EQ(CodePageFromName(prefix.c_str()), Expected(names, prefix)) << Narrow(prefix);
        }
        for (ZChar extra : {ZChar(' '), ZChar('-'), ZChar('e'), ZChar('1')}) {
            const ZString longer = name + extra;
            EXPECT_EQ(CodePageFromName(longer.c_str()), Expected(names, longer)) << Narrow(longer);
        }
        for (size_t i = 0; i + 1 < name.size(); ++i) {
            // Swapping equal neighbours would give back the name itself, not a near miss.
            if (name[i] == name[i + 1]) continue;
            ZString swapped = name;
            std::swap(swapped[i], swapped[i + 1]);
            EXPECT_EQ(CodePageFromName(swapped.c_str()), Expected(names, swapped)) << Narrow(swapped);
        }
    }
}

TEST(EncodingNameLookup, NullNameCountsAsEmpty) {
    EXPECT_EQ(CodePageFromName(nullptr), 0);
}

// label becomes part of the test's name, so it must be unique and made of ASCII letters, digits
// and underscores.
struct LookupCase {
    const char* label;
    ZString name;
    int32_t codePage;
};

// 0 is expected for the empty name and -1 for an unknown one. The row ends_at_nul adds its NUL as
// a separate ZChar, because a literal converted to ZString would stop there; c_str() then hands
// the lookup the junk behind it too.
std::vector<LookupCase> LookupCases() {
    return {
        // Rows that look irregular and hold as listed.
        {"cp1256_trailing_space", ZEB_T("cp1256 "), 1256},
        {"cp1256_two_trailing_spaces", ZEB_T("cp1256  "), -1},
        {"shifft_jis", ZEB_T("shifft_jis"), 932},
        {"shifft_jis_ms", ZEB_T("shifft_jis-ms"), 932},
        {"cp500_is_baltic", ZEB_T("cp500"), 775},
        {"ebcdic_cp_be_is_baltic", ZEB_T("ebcdic-cp-be"), 775},
        {"iso_4873_is_gb18030", ZEB_T("iso-4873:1986"), 54936},
        {"underscore_iso_2022_jp", ZEB_T("_iso-2022-jp"), 50221},
        {"underscore_iso_2022_jp_sio", ZEB_T("_iso-2022-jp$sio"), 50222},
        {"iso_2022_jp", ZEB_T("iso-2022-jp"), 50220},
        {"visual", ZEB_T("visual"), 28598},
        {"logical", ZEB_T("logical"), 38598},
        {"unicodefffe", ZEB_T("unicodeFFFE"), 1201},
        {"cyrillic_asian", ZEB_T("Cyrillic-Asian"), 154},

        // Case folding of ASCII letters only.
        {"empty", ZEB_T(""), 0},
        {"not_in_table", ZEB_T("no-such-encoding"), -1},
        {"UTF_8", ZEB_T("UTF-8"), 65001},
        {"utf_8", ZEB_T("utf-8"), 65001},
        {"Utf_8", ZEB_T("Utf-8"), 65001},
        {"UTF8", ZEB_T("UTF8"), 65001},
        {"Latin1", ZEB_T("Latin1"), 28591},
        {"Windows_1252", ZEB_T("Windows-1252"), 1252},
        {"SHIFT_JIS", ZEB_T("SHIFT_JIS"), 932},
        {"UTF_16", ZEB_T("UTF-16"), 1200},
        {"UTF_16BE", ZEB_T("UTF-16BE"), 1201},
        {"underscore_is_not_hyphen", ZEB_T("utf_8"), -1},
        {"non_ascii_letter", ZEB_T("\u00C4scii"), -1},
        {"fullwidth_letters", ZEB_T("\uFF35\uFF34\uFF26-8"), -1},
        // Same length as "latin1" and a sum 155 higher: the same bucket, a different name.
        {"non_ascii_in_latin1_bucket", ZEB_T("l\u00FCtin1"), -1},
        // U+0161's low byte is 'a': a lookup that narrowed units to bytes would find "latin1".
        {"unit_with_low_byte_of_a", ZEB_T("l\u0161tin1"), -1},
        {"anagram_in_same_bucket", ZEB_T("ksc_5610"), -1},

        // The upper-case "UTF-32" prefix, seen before folding and before the length limit.
        {"UTF_32", ZEB_T("UTF-32"), 65005},
        {"UTF_32BE", ZEB_T("UTF-32BE"), 65005},
        {"UTF_32LE", ZEB_T("UTF-32LE"), 65005},
        {"UTF_32_any_suffix", ZEB_T("UTF-32 whatever"), 65005},
        {"UTF_32_long", ZEB_T("UTF-32") + ZString(200, 'x'), 65005},
        {"utf_32", ZEB_T("utf-32"), 12000},
        {"Utf_32", ZEB_T("Utf-32"), 12000},
        {"uTF_32", ZEB_T("uTF-32"), 12000},
        {"UTF32_no_hyphen", ZEB_T("UTF32"), 12000},
        {"utf_32be", ZEB_T("utf-32be"), 12001},
        {"UTF_3", ZEB_T("UTF-3"), -1},
        {"space_then_UTF_32", ZEB_T(" UTF-32"), -1},

        // Exact match: no trimming, no prefixes, the name ends at its NUL.
        {"trailing_space", ZEB_T("utf-8 "), -1},
        {"leading_space", ZEB_T(" utf-8"), -1},
        {"prefix_utf", ZEB_T("utf"), -1},
        {"prefix_iso_8859", ZEB_T("iso-8859"), -1},
        {"ends_at_nul", ZString(ZEB_T("utf-8")) + ZChar(0) + ZEB_T("junk"), 65001},

        // The length limit.
        {"99_units_not_in_table", ZString(99, 'a'), -1},
        {"99_units_of_ffff", ZString(99, ZChar(0xFFFF)), -1},
        {"100_units", ZString(100, 'a'), -1},
        {"table_name_padded_to_100", ZEB_T("utf-8") + ZString(95, ' '), -1},
        {"10000_units", ZString(10000, 'A'), -1},
    };
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LookupCase. Cutting at 40 units keeps the 10000-unit name from flooding the output.
void PrintTo(const LookupCase& c, std::ostream* os) {
    *os << '"' << Narrow(c.name.substr(0, 40)) << (c.name.size() > 40 ? "...\"" : "\"");
}

class EncodingNameCases : public testing::TestWithParam<LookupCase> {};

TEST_P(EncodingNameCases, GiveTheirCodePage) {
    EXPECT_EQ(CodePageFromName(GetParam().name.c_str()), GetParam().codePage);
}

INSTANTIATE_TEST_SUITE_P(Encoding, EncodingNameCases, testing::ValuesIn(LookupCases()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(EncodingAliasTable, HoldsTheDocumentedNamesAndNothingElse) {
    std::map<ZString, int32_t> inTable;
    // The repeat check is needed here, since a map keeps one entry per name and would hide a
    // second one from the comparison.
    for (const TableEntry& e : ParseAliasTable())
        EXPECT_TRUE(inTable.emplace(e.name, e.codePage).second) << "twice: " << Narrow(e.name);
    // Equality covers both directions: a missing name, an extra one or a different code page makes
    // the maps differ.
    EXPECT_EQ(inTable, DocumentedNames());
}

TEST(EncodingAliasTable, HoldsTheStatedShape) {
    // Compares the whole string, so bucket 0 must hold this entry and no other.
    EXPECT_EQ(ZString(kEncodingAliasTable[0]), ZEB_T("0800949ksc_5601"));

    const std::vector<TableEntry> entries = ParseAliasTable();
    EXPECT_EQ(entries.size(), 365u);
    std::vector<uint32_t> perBucket(kEncodingAliasBucketCount, 0);
    std::set<ZString> seen;
    // Upper-case letters are left out: a lookup folds the name it is given, so a table name
    // containing one could never match.
    const ZString allowed = ZEB_T("abcdefghijklmnopqrstuvwxyz0123456789-_.:+$ ");
    for (const TableEntry& e : entries) {
        SCOPED_TRACE(Narrow(e.name));
        ++perBucket[e.bucket];
        EXPECT_TRUE(seen.insert(e.name).second);
        // ASSERT, because the first unit is examined below.
        ASSERT_FALSE(e.name.empty());
        EXPECT_LE(e.name.size(), 45u);
        // With no name starting in a digit, the digits ahead of a name are exactly its seven-digit
        // header.
        EXPECT_FALSE(e.name[0] >= '0' && e.name[0] <= '9');
        EXPECT_EQ(e.name.find_first_not_of(allowed), ZString::npos);
        EXPECT_GT(e.codePage, 0);
        uint32_t sum = 0;
        for (ZChar c : e.name)
            sum += c;
        // The bucket is the sum of the name's units modulo the bucket count. ksc_5601 sums to 620
        // and lies in bucket 0, so 620 is a multiple of that count.
        EXPECT_EQ(e.bucket, sum % kEncodingAliasBucketCount);
    }
    // This and the next figure describe the present set of names; adding or removing one can
    // change them, along with the total of 365.
    EXPECT_EQ(std::count(perBucket.begin(), perBucket.end(), 0u), 17);
    EXPECT_EQ(*std::max_element(perBucket.begin(), perBucket.end()), 6u);
}

TEST(RequiresNullDefaultChar, HoldsExactlyTheRefusingCodePages) {
    // These ten and the loop's ten, 57002 to 57011, make twenty code pages.
    std::set<int32_t> refusing = {50220, 50221, 50222, 50225, 50227, 50229, 52936, 54936, 65000, 65001};
    for (int32_t cp = 57002; cp <= 57011; ++cp)
        refusing.insert(cp);
    // Sweeps past both ends of the set, negatives included, so neighbours such as 57001 and 57012
    // must answer false. ASSERT stops at the first mismatch instead of reporting thousands.
    for (int32_t cp = -2; cp <= 70000; ++cp)
        ASSERT_EQ(RequiresNullDefaultChar(cp), refusing.count(cp) == 1) << cp;
    // The extremes lie outside the sweep and would expose range arithmetic that overflows.
    for (int32_t cp : {INT32_MIN, INT32_MAX})
        EXPECT_FALSE(RequiresNullDefaultChar(cp)) << cp;
}

}  // namespace
}  // namespace zeb
