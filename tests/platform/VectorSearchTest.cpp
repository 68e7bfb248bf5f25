// The unit searches on every path the build and the machine give them (SSE2 blocks, AVX2 blocks past
// the first few, or unit by unit): each length, limit and position at every alignment against the
// vector blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "platform/VectorSearch.h"

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#include <unistd.h>
#define ZEB_TEST_GUARD_PAGE 1
#endif

namespace zeb {
namespace {

const size_t kLengths[] = {0, 1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 257, 1000};

TEST(TextLength, StopsAtTheNulOrTheLimit) {
    for (size_t length : kLengths) {
        // Every alignment of the text against 32-byte blocks.
        for (size_t shift = 0; shift < 16; ++shift) {
            ZString buffer(shift, ZChar('x'));
            buffer.append(length, ZChar('a'));
            const ZChar* text = buffer.c_str() + shift;
            SCOPED_TRACE(std::to_string(length) + " units at +" + std::to_string(shift));
            EXPECT_EQ(TextLength(text), length);
            for (size_t limit : {size_t{0}, size_t{1}, length / 2, length, length + 1, size_t{5000}}) {
                SCOPED_TRACE("limit " + std::to_string(limit));
                EXPECT_EQ(TextLengthWithin(text, limit), std::min(length, limit));
            }
        }
    }
}

TEST(FindUnitWithin, FindsTheFirstOfThreeUnitsInTheSpan) {
    for (size_t length : kLengths) {
        for (size_t shift = 0; shift < 16; ++shift) {
            // A span of 'a' with a target at each place in turn, and one target just past its end.
            for (size_t at = 0; at <= length; ++at) {
                ZString buffer(shift, ZChar('x'));
                buffer.append(length, ZChar('a'));
                buffer.push_back(ZChar('c'));
                if (at < length)
                    buffer[shift + at] = at % 3 == 0 ? ZChar(0) : at % 3 == 1 ? ZChar('b') : ZChar('c');
                const ZChar* text = buffer.c_str() + shift;
                SCOPED_TRACE(std::to_string(length) + " units at +" + std::to_string(shift) + ", target at " +
                             std::to_string(at));
                ASSERT_EQ(FindUnitWithin(text, 0, static_cast<int32_t>(length), 0, 'b', 'c'),
                          static_cast<int32_t>(at));
                if (at > 0 && at < length) {
                    EXPECT_EQ(FindUnitWithin(text, static_cast<int32_t>(at) + 1, static_cast<int32_t>(length),
                                             0, 'b', 'c'),
                              static_cast<int32_t>(length));
                }
            }
        }
    }
}

TEST(AssignText, CopiesTextsOfEveryLength) {
    for (size_t length : {size_t{0}, size_t{5}, size_t{2047}, size_t{2048}, size_t{2049}, size_t{10000}}) {
        ZString source(length, ZChar('q'));
        for (size_t i = 0; i < length; i += 97)
            source[i] = static_cast<ZChar>(0x100 + i % 500);
        ZString out;
        ASSERT_TRUE(AssignText(out, source.c_str(), 1 << 20));
        EXPECT_EQ(out, source);
        EXPECT_GE(out.capacity(), length);
        if (length > 0) {
            EXPECT_FALSE(AssignText(out, source.c_str(), length - 1));
        }
    }
}

// Successive searches through one window against the first matching unit: forward in small and large
// steps, back again, to the NUL; the texts padded as the scanner's are, at every alignment, and with the
// NUL as the last unit before an unreadable page, where no read may touch that page.
TEST(UnitWindow, FindsTheNextOfItsUnitsFromEveryStart) {
    const ZString units = ZEB_T("ab=>\"'c");
    const ZStringView searched = ZEB_T("=>\"'");
    std::mt19937 random(7);
    auto check = [&](const ZChar* text, size_t length) {
        const auto expected = [&](size_t from) {
            while (from < length && searched.find(text[from]) == ZStringView::npos)
                ++from;
            return static_cast<int32_t>(from);
        };
        for (int walk = 0; walk < 20; ++walk) {
            UnitWindow window(ZEB_T('>'), ZEB_T('='), ZEB_T('"'), ZEB_T('\''));
            for (size_t from = 0; from <= length;) {
                const int32_t found = window.Next(text, static_cast<int32_t>(from));
                ASSERT_EQ(found, expected(from)) << "from " << from;
                const size_t step = random() % 4 == 0 ? 1 + random() % 20 : 1;
                if (random() % 8 == 0 && from > step) {
                    from -= step;
                } else {
                    from = std::max(from + step, static_cast<size_t>(found) + (random() % 2));
                }
            }
        }
    };
    for (size_t length : {size_t{0}, size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{40}, size_t{300}}) {
        ZString body;
        for (size_t i = 0; i < length; ++i)
            body.push_back(units[random() % (i % 3 == 0 ? units.size() : 2)]);
        for (size_t shift = 0; shift < 16; ++shift) {
            SCOPED_TRACE(std::to_string(length) + " units at +" + std::to_string(shift));
            ZString buffer(shift, ZChar('x'));
            buffer.reserve(shift + length + kTextPadding);
            buffer += body;
            check(buffer.c_str() + shift, length);
        }
#ifdef ZEB_TEST_GUARD_PAGE
        SCOPED_TRACE(std::to_string(length) + " units before an unreadable page");
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        char* memory = static_cast<char*>(
            mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        ASSERT_NE(memory, MAP_FAILED);
        ASSERT_EQ(mprotect(memory + page, page, PROT_NONE), 0);
        ZChar* text = reinterpret_cast<ZChar*>(memory + page) - (length + 1);
        std::copy(body.begin(), body.end(), text);
        text[length] = 0;
        check(text, length);
        munmap(memory, 2 * page);
#endif
    }
}

}  // namespace
}  // namespace zeb
