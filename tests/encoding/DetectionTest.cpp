// Settling a file's encoding: the declared-encoding search over text, and whole small files loaded
// through the file layer, each checked by its text and by the exact records of the load.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "encoding/Conversion.h"
#include "encoding/Detection.h"
#include "encoding/TextFile.h"
#include "platform/CodePage.h"
#include "tests/support/TestText.h"

namespace zeb {
namespace {

using test::Printable;
using test::Z;

// Each row gives a text and the name the search must return, spelled as in the text:
// ENCODING='Shift_JIS' comes back as Shift_JIS. An XML declaration counts from the very first
// character only, so a space, a line break or a comment before it yields nothing. In HTML the name
// comes from the charset in the content of a meta whose http-equiv is content-type, in any case of
// letters; a charset attribute of its own is not taken.
TEST(DetectDeclaredEncoding, FindsWhatTheMarkupDeclares) {
    struct Case {
        const char* text;
        // Empty when the text declares nothing that counts; the search has no separate failure
        // result.
        const char* declared;
    } cases[] = {
        {"<?xml version='1.0' encoding='ISO-8859-1'?><a/>", "ISO-8859-1"},
        {"<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>", "utf-8"},
        {"<?XML Version='1.0' ENCODING='Shift_JIS'?>", "Shift_JIS"},
        {"<?xml version='1.0' encoding=latin1 ?>", "latin1"},
        {"<?xml version='1.0'?><a/>", ""},
        {"<?xml encoding='ISO-8859-1'?>", ""},  // the first pseudo-attribute is passed over
        {" <?xml version='1.0' encoding='ISO-8859-1'?>", ""},
        {"\r\n<?xml version='1.0' encoding='ISO-8859-1'?>", ""},
        {"<?xml-stylesheet href='a' encoding='x'?><?xml version='1' encoding='y'?>", ""},
        {"<?xmlx version='1.0' encoding='x'?>", ""},
        {"<a encoding='x'/>", ""},
        {"<!-- c --><?xml version='1.0' encoding='x'?>", ""},
        {"<html><head><meta http-equiv='content-type' content='text/html; charset=windows-1251'></head>",
         "windows-1251"},
        {"<HTML><!-- c --><HEAD><title>t</title><META HTTP-EQUIV=\"Content-Type\" "
         "CONTENT=\"text/html;charset=koi8-r\"></HEAD>",
         "koi8-r"},
        {"<html><head><meta http-equiv='Content-Type' content='text/html'></head>", ""},
        {"<html><head><meta http-equiv='Content-Type'></head>", ""},
        {"<html><head><meta charset='windows-1251'></head>", ""},
        {"<html><head><meta http-equiv='refresh' content='charset=x'></head>", ""},
        {"<html><head></head><meta http-equiv='content-type' content='text/html; charset=x'>", ""},
        {"<body><meta http-equiv='content-type' content='text/html; charset=x'>", ""},
        {"<html><body><meta http-equiv='content-type' content='a charset = big5 b'>", "big5"},
        {"<html><meta http-equiv='content-type' content='charset x charset=gbk'>", "gbk"},
        {"", ""},
        {"plain text", ""},
        {"<", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Printable(DetectDeclaredEncoding(Z(c.text).c_str())), c.declared);
    }
    // Null is checked apart from the table, because every row goes through c_str(), which never
    // gives a null pointer.
    EXPECT_EQ(DetectDeclaredEncoding(nullptr), ZString());
}

// Gives a test one path for its files. Nothing exists on disk until Write is called, and each
// further Write replaces the file, so the rows of a table can share the path as long as each is
// loaded before the next is written.
class ScratchFile : public testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps runs of the binary at the same time apart, and the test name keeps
        // the tests of one run apart.
        path_ = std::filesystem::temp_directory_path() /
                ("zebxml-detect-" + std::to_string(::getpid()) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    // Removing a file that does not exist is no error, so a test that never wrote one ends
    // normally.
    void TearDown() override { std::filesystem::remove(path_); }

    // The path in the form the loader takes. It is copied unit by unit through iterators, so
    // ZString need not be the same type as std::u16string.
    ZString Path() const {
        const std::u16string units = path_.u16string();
        return ZString(units.begin(), units.end());
    }
    // Puts exactly these bytes on disk: the length comes from size(), so zero bytes are written
    // too, and binary mode leaves line ends alone. The function must return void, because a
    // failing ASSERT_NE leaves it with a plain return.
    void Write(const std::string& bytes) const {
        FILE* file = std::fopen(path_.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }

    std::filesystem::path path_;
};

// One small file and everything its load must produce: the text, the log records in full and in
// order, and the mode bits.
struct LoadCase {
    const char* name;
    // A std::string because many rows hold zero bytes. Such rows must pass their length, since a
    // bare literal would end at its first zero: the 11 bytes of the "zero bytes removed" row would
    // shrink to 2.
    std::string bytes;
    // Null leaves the text unchecked, as in the row with the long padding, where the records alone
    // show which encoding was chosen.
    const char* text;  // Printable form
    // The length in a read record counts units of the encoding read, and that in converted_to
    // counts UTF-16 units. The 20 bytes of the UTF-32 row read as 5 and convert to 6, as U+1F33C
    // becomes a surrogate pair.
    const char* records;
    // Zero where the load must leave no mode bit set, as for UTF-8 without a mark.
    uint32_t mode;
};

using FileDetection = ScratchFile;

// The bytes of `text` as UTF-16 without a mark.
std::string MarklessUtf16(std::u16string_view text, bool bigEndian) {
    std::string bytes;
    for (const char16_t unit : text) {
        // U+590F splits into low 0x0F and high 0x59, stored as 0F 59 in little-endian order and 59
        // 0F in big-endian. A character beyond U+FFFF is already two units in the view, so each
        // half is swapped on its own and the high surrogate stays first.
        const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

// Writes each row to the same path, loads it and compares all three outputs exactly, so a change
// to a record's wording, order or count fails here even if the text is still right.
TEST_F(FileDetection, TextAndRecordsOfSmallFiles) {
    // Long enough to put the meta tag at byte 1119, past the first 1024 bytes. Its windows-1251 is
    // then not seen and the file is read as UTF-8.
    const std::string padding(1100, ' ');
    // The rows fix which evidence wins. A byte order mark beats a declaration, and a declared
    // single-byte encoding beats the UTF-8 assumed for text that starts with '<'. Text with
    // neither is tried as UTF-8 and otherwise read as ANSI: in "caf\xE9s" the byte E9 would need
    // continuation bytes but meets an s, so it becomes U+00E9.
    const LoadCase cases[] = {
        {"empty file", "", "", "<read encoding=\"\" length=\"0\"/>", 0},
        {"only the UTF-8 mark", "\xEF\xBB\xBF", "", "<bom/><read encoding=\"UTF-8\" length=\"0\"/>",
         ModeUtf8},
        {"UTF-8 mark beats the declaration", "\xEF\xBB\xBF<?xml version='1' encoding='ISO-8859-1'?>\xC3\xA9",
         "<?xml version='1' encoding='ISO-8859-1'?>\\u00E9",
         "<bom/><read encoding=\"UTF-8\" length=\"43\"/><converted_to encoding=\"UTF-16\" length=\"42\"/>",
         ModeUtf8},
        {"UTF-8 starting with <", "<a>\xC3\xA9</a>", "<a>\\u00E9</a>",
         "<read encoding=\"UTF-8\" length=\"9\"/><converted_to encoding=\"UTF-16\" length=\"8\"/>", 0},
        {"UTF-8 after a space", " <a>\xC3\xA9</a>", " <a>\\u00E9</a>",
         "<read encoding=\"UTF-8\" length=\"10\"/><utf8_detection/><converted_to encoding=\"UTF-16\" "
         "length=\"9\"/>",
         0},
        {"zero bytes removed", std::string("<a\0>\0x<\0/a>", 11), "<a>x</a>",
         "<read encoding=\"UTF-8\" length=\"11\"/><nulls_removed count=\"3\"/><converted_to "
         "encoding=\"UTF-16\" length=\"8\"/>",
         0},
        // UTF-16 without a mark is known by '<' and '?' or a name's first letter beside zero bytes.
        {"UTF-16LE without mark", std::string("<\0a\0>\0x\0<\0/\0a\0>\0", 16), "<a>x</a>",
         "<markless_detection/><read encoding=\"UTF-16LE\" length=\"8\"/>", ModeUtf16Le},
        {"UTF-16LE without mark, declared",
         MarklessUtf16(u"<?xml version='1.0' encoding='UTF-16'?><a>\u590F\u796D\u308A \u00E9</a>", false),
         "<?xml version='1.0' encoding='UTF-16'?><a>\\u590F\\u796D\\u308A \\u00E9</a>",
         "<markless_detection/><read encoding=\"UTF-16LE\" length=\"51\"/>", ModeUtf16Le},
        {"UTF-16BE without mark", MarklessUtf16(u"<_a>\u00E9\U0001F3AC</_a>", true),
         "<_a>\\u00E9\\uD83C\\uDFAC</_a>",
         "<markless_detection/><read encoding=\"UTF-16BE\" length=\"12\"/><endian_swap/>", ModeUtf16Be},
        {"UTF-32 without mark", std::string("<\0\0\0a\0\0\0>\0\0\0\xE9\0\0\0\x3C\xF3\x01\0", 20),
         "<a>\\u00E9\\uD83C\\uDF3C",
         "<markless_detection/><read encoding=\"UTF-32\" length=\"5\"/><converted_to encoding=\"UTF-16\" "
         "length=\"6\"/>",
         0},
        {"'<' and a space beside zero bytes is not known", std::string("<\0 \0a\0", 6), "< a",
         "<read encoding=\"UTF-8\" length=\"6\"/><nulls_removed count=\"3\"/><converted_to "
         "encoding=\"UTF-16\" length=\"3\"/>",
         0},
        {"UTF-16LE with mark", std::string("\xFF\xFE<\0\xE9\0\x3D\xD8\x00\xDE", 10), "<\\u00E9\\uD83D\\uDE00",
         "<bom/><read encoding=\"UTF-16LE\" length=\"4\"/>", ModeUtf16Le},
        {"UTF-16BE with mark", std::string("\xFE\xFF\0<\0a\0/\0>", 10), "<a/>",
         "<bom/><read encoding=\"UTF-16BE\" length=\"4\"/><endian_swap/>", ModeUtf16Be},
        {"UTF-16 mark, odd length", std::string("\xFF\xFE<\0a", 5), "<",
         "<bom/><read encoding=\"UTF-16LE\" length=\"1\"/>", ModeUtf16Le},
        {"UTF-16 mark, zero units", std::string("\xFF\xFE<\0\0\0a\0", 8), "<a",
         "<bom/><read encoding=\"UTF-16LE\" length=\"3\"/><nulls_removed count=\"1\"/>", ModeUtf16Le},
        {"only FF FE", "\xFF\xFE", "", "<bom/><read encoding=\"UTF-16LE\" length=\"0\"/>", ModeUtf16Le},
        {"a cut UTF-8 mark", "\xEF\xBB", "\\u00EF\\u00BB",
         "<read encoding=\"\" length=\"2\"/><utf8_detection/><converted_to encoding=\"UTF-16\" "
         "length=\"2\"/>",
         0},
        {"declared ISO-8859-1", "<?xml version='1.0' encoding='ISO-8859-1'?><a>\xE9</a>",
         "<?xml version='1.0' encoding='ISO-8859-1'?><a>\\u00E9</a>",
         "<read encoding=\"ISO-8859-1\" length=\"51\"/><converted_to encoding=\"UTF-16\" length=\"51\"/>", 0},
        {"declaration after a space: ANSI", " <?xml version='1.0' encoding='ISO-8859-1'?><a>\xE9</a>",
         " <?xml version='1.0' encoding='ISO-8859-1'?><a>\\u00E9</a>",
         "<read encoding=\"\" length=\"52\"/><utf8_detection/><converted_to encoding=\"UTF-16\" "
         "length=\"52\"/>",
         0},
        {"no encoding declared: UTF-8", "<?xml version='1.0'?><a>\xE9</a>",
         "<?xml version='1.0'?><a>\\uFFFD</a>",
         "<read encoding=\"UTF-8\" length=\"29\"/><converted_to encoding=\"UTF-16\" length=\"29\"/>", 0},
        {"HTML meta",
         "<html><head><meta http-equiv='content-type' content='text/html; charset=windows-1251'>"
         "</head>\xC0</html>",
         "<html><head><meta http-equiv='content-type' content='text/html; charset=windows-1251'></head>"
         "\\u0410</html>",
         "<read encoding=\"windows-1251\" length=\"101\"/><converted_to encoding=\"UTF-16\" length=\"101\"/>",
         0},
        {"HTML meta beyond byte 1024",
         "<html><!--" + padding +
             "--><head><meta http-equiv='content-type' content='charset=windows-1251'>"
             "</head>\xC0</html>",
         nullptr,
         "<read encoding=\"UTF-8\" length=\"1197\"/><converted_to encoding=\"UTF-16\" length=\"1197\"/>", 0},
        {"valid UTF-8, no markup first", "caf\xC3\xA9", "caf\\u00E9",
         "<read encoding=\"UTF-8\" length=\"5\"/><utf8_detection/><converted_to encoding=\"UTF-16\" "
         "length=\"4\"/>",
         0},
        {"Latin text falls back to ANSI", "caf\xE9s", "caf\\u00E9s",
         "<read encoding=\"\" length=\"5\"/><utf8_detection/><converted_to encoding=\"UTF-16\" "
         "length=\"5\"/>",
         0},
        {"ANSI is windows-1252", "\x80x\x9F", "\\u20ACx\\u0178",
         "<read encoding=\"\" length=\"3\"/><utf8_detection/><converted_to encoding=\"UTF-16\" "
         "length=\"3\"/>",
         0},
        // A 16- or 32-bit encoding declared in single bytes is passed over.
        {"declared UTF-16 in single bytes", "<?xml version='1.0' encoding='UTF-16'?><a/>",
         "<?xml version='1.0' encoding='UTF-16'?><a/>",
         "<declaration_ignored encoding=\"UTF-16\"/><read encoding=\"UTF-8\" length=\"43\"/><utf8_detection/>"
         "<converted_to encoding=\"UTF-16\" length=\"43\"/>",
         0},
        {"declared UTF-32 in single bytes", "<?xml version='1.0' encoding='utf-32'?><a>\xE9</a>",
         "<?xml version='1.0' encoding='utf-32'?><a>\\u00E9</a>",
         "<declaration_ignored encoding=\"utf-32\"/><read encoding=\"\" length=\"47\"/><utf8_detection/>"
         "<converted_to encoding=\"UTF-16\" length=\"47\"/>",
         0},
        {"declared UTF-16BE in single bytes", "<?xml version='1.0' encoding='utf-16be'?><a/>",
         "<?xml version='1.0' encoding='utf-16be'?><a/>",
         "<declaration_ignored encoding=\"utf-16be\"/><read encoding=\"UTF-8\" length=\"45\"/>"
         "<utf8_detection/><converted_to encoding=\"UTF-16\" length=\"45\"/>",
         0},
        {"UTF-7 cannot bring U+0000 in", "<?xml version='1.0' encoding='utf-7'?><a>+AAAA6Q-</a>",
         "<?xml version='1.0' encoding='utf-7'?><a>\\u00E9</a>",
         "<read encoding=\"utf-7\" length=\"53\"/><converted_to encoding=\"UTF-16\" length=\"46\"/>", 0},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.bytes);
        // Text and log start with old content, so the exact comparisons below also show that a
        // load replaces both instead of appending.
        ZString text = Z("old text");
        ZString log = Z("<old/>");
        uint32_t flags = ModeUtf16Be | 0x8;  // a mark left from an earlier file never carries over
        EXPECT_TRUE(LoadDocumentFile(Path().c_str(), text, &log, &flags));
        if (c.text != nullptr) {
            EXPECT_EQ(Printable(text), c.text);
        }
        EXPECT_EQ(Printable(log), c.records);
        // Only the mode bits are replaced; the 0x8 set beforehand must survive. A row with mode 0
        // therefore ends at exactly 0x8, with ModeUtf16Be gone.
        EXPECT_EQ(flags, c.mode | 0x8);
    }
}

// A long file is read in pieces: its zero units go wherever they stand, the first of them in a later
// piece than the first, at a piece's first or last unit, or the file's last.
TEST_F(FileDetection, ZeroUnitsGoFromEveryPartOfALongFile) {
    // The offsets below are built from this size. If the loader read in pieces of another size,
    // the test would still pass but its zeros would no longer stand at the edges of pieces.
    constexpr size_t kPiece = size_t{1} << 18;  // the bytes of one read
    std::u16string content = u"<?xml version='1.0'?><a>";
    // All of the content is ASCII, so one unit is one byte in the UTF-8 form. Even there the file
    // passes three pieces: 24 + 786532 + 4 units.
    content.append(3 * kPiece + 100, u'x');
    content += u"</a>";
    struct Form {
        const char* name;
        std::string mark;
        // Bytes in one code unit, and so also in one zero unit.
        size_t width;
    } forms[] = {{"UTF-8", "", 1}, {"UTF-16LE", "\xFF\xFE", 2}, {"UTF-32", "", 4}};
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        // Zero units at these byte offsets of the content (rounded down to whole units), the mark
        // counted in.
        const size_t offsets[] = {kPiece, kPiece + form.width, 2 * kPiece - form.width, 2 * kPiece + 1,
                                  3 * kPiece - 1};
        std::string bytes = form.mark;
        size_t zeros = 0;
        for (const char16_t unit : content) {
            for (const size_t offset : offsets) {
                // bytes.size() is the file offset where the next unit will go. Offsets must stay
                // in ascending order: a zero added here moves the size on, so the next offset can
                // match in the same pass. With width 1, the zero at kPiece makes the size kPiece +
                // 1, which matches at once; in reverse order that second zero would be missed.
                if (offset / form.width * form.width == bytes.size()) {
                    bytes.append(form.width, '\0');
                    ++zeros;
                }
            }
            // Writes the unit low byte first and fills the upper half of a UTF-32 unit with zeros:
            // x is 78, 78 00 or 78 00 00 00 for widths 1, 2 and 4.
            for (size_t k = 0; k < form.width; ++k)
                bytes += static_cast<char>(k < 2 ? (unit >> (8 * k)) & 0xFF : 0);
        }
        bytes.append(form.width, '\0');  // the last unit too
        ++zeros;
        ASSERT_GT(bytes.size(), 3 * kPiece);
        Write(bytes);
        ZString text;
        ZString log;
        ASSERT_TRUE(LoadDocumentFile(Path().c_str(), text, &log, nullptr));
        EXPECT_TRUE(text == ZString(content.begin(), content.end()));
        // One record must carry the sum over all pieces, here 6: five from the offsets and the one
        // at the end.
        const std::string removed = "<nulls_removed count=\"" + std::to_string(zeros) + "\"/>";
        EXPECT_NE(Printable(log).find(removed), std::string::npos) << Printable(log);
    }
}

// UTF-8 is converted a piece at a time as it is read: a character, an ill-formed part or a zero byte
// that a piece's end cuts comes out as one conversion of the whole file gives it, wherever it is cut.
TEST_F(FileDetection, CharactersCutByAPieceComeOutWhole) {
    constexpr size_t kPiece = size_t{1} << 18;  // the bytes of one read
    const std::string_view sequences[] = {
        "\xC3\xA9",              // two bytes
        "\xE6\x9D\xB1",          // three
        "\xF0\x9F\x8E\xAC",      // four, a surrogate pair
        "\xF0\x90\x80\x80\x80",  // four and a stray continuation byte
        "\xE6\x9D"
        "x",                                    // a character that ends early
        "\xED\xA0\x80",                         // a surrogate, ill-formed in UTF-8
        std::string_view("\xE6\0\x9D\xB1", 4),  // a zero byte inside a character
        "\xC0\x80\xF5",                         // bytes that never start a character
    };
    for (const std::string_view sequence : sequences) {
        SCOPED_TRACE(testing::PrintToString(std::string(sequence)));
        // The sequence starts 0 to 4 bytes before the end of pieces 1 to 5.
        std::string bytes = "<a>";
        for (size_t cut = 0; cut <= 4; ++cut) {
            // Pads with x so that the sequence starts exactly cut bytes before the end of piece
            // cut + 1. With cut = 2 it starts at byte 786430, so a three-byte character has two
            // bytes in piece 3 and its last in piece 4. With cut = 0 it starts a piece and is the
            // uncut case.
            bytes.resize((cut + 1) * kPiece - cut, 'x');
            bytes += sequence;
        }
        bytes += "</a>";
        // The leading '<' makes the loader settle on UTF-8 without trying it first, so the
        // ill-formed sequences do not turn the file into ANSI.
        Write(bytes);
        ZString text;
        ASSERT_TRUE(LoadDocumentFile(Path().c_str(), text, nullptr, nullptr));
        // Must come after Write, as the file needs its zero bytes while the expected text has
        // none. E6 00 9D B1 is thus expected as E6 9D B1, the single character U+6771.
        std::erase(bytes, '\0');
        // One unit per byte is room enough, since UTF-8 never gives more UTF-16 units than it has
        // bytes; four bytes make at most a pair. The string is then cut to the count the
        // conversion returns.
        ZString whole(bytes.size(), ZEB_T('\0'));
        whole.resize(static_cast<size_t>(MultiByteToWide(
            kCodePageUtf8, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()),
            whole.data(), static_cast<int32_t>(whole.size()))));
        EXPECT_TRUE(text == whole);
    }
}

}  // namespace
}  // namespace zeb
