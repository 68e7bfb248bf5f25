// The system's conversions against the committed dump they were taken from: a change in the system's
// tables, or in the dump, shows here first.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/codepages/CodePageDump.h"

namespace zeb {
namespace {

// Rebuilds the dump and compares it with the committed text as one string, so a match needs no
// splitting. On a mismatch this helper cuts both texts into lines, which are paired by index;
// unequal pairs are reported one by one, and a last failure gives both line counts.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

TEST(CommittedDump, SystemConversionsGiveItExactly) {
    // Binary mode keeps the line ends as stored, so a CRLF in the file counts as a difference.
    std::ifstream file(ZEB_TEST_DATA_DIR "/codepages-windows.txt", std::ios::binary);
    ASSERT_TRUE(file) << "cannot open " ZEB_TEST_DATA_DIR "/codepages-windows.txt";
    std::ostringstream committed;
    committed << file.rdbuf();
    const std::string dump = DumpCodePages();
    if (dump == committed.str()) return;

    const std::vector<std::string> expected = LinesOf(committed.str());
    const std::vector<std::string> actual = LinesOf(dump);
    int shown = 0;
    // One inserted line shifts the pairs after it, hence the limit of 20 reports.
    for (size_t i = 0; i < std::max(expected.size(), actual.size()) && shown < 20; ++i) {
        const std::string was = i < expected.size() ? expected[i] : "(no line)";
        const std::string now = i < actual.size() ? actual[i] : "(no line)";
        if (was == now) continue;
        ADD_FAILURE() << "line " << i + 1 << "\n committed: " << was.substr(0, 300)
                      << "\n now:       " << now.substr(0, 300);
        ++shown;
    }
    // Outside the loop because the texts can differ with no unequal line, as when only the final
    // '\n' is missing.
    ADD_FAILURE() << "the dump differs from the committed one (" << expected.size() << " lines, now "
                  << actual.size() << "); refresh it with dump_codepages if the change is meant";
}

}  // namespace
}  // namespace zeb
