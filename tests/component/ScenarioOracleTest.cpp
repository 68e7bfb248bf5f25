// The host scenario run in process: after every editing slot the object's patched element table
// must equal a fresh parse of its text.
#include <gtest/gtest.h>

#include "component/CPimXml.h"
#include "tests/support/ProjectScenario.h"
#include "tests/support/TableOracle.h"

namespace {

TEST(ScenarioOracle, TableMatchesFreshParseAfterEveryEdit) {
    IZEBXml* xml = nullptr;
    ASSERT_EQ(CreateZEBXml(&xml), S_OK);
    zeb::MarkupDocument& document = static_cast<zeb::CPimXml*>(xml)->Document();
    int edits = 0;
    auto afterEdit = [&](const char* step) {
        SCOPED_TRACE(step);
        ++edits;
        EXPECT_TABLE_MATCHES_FRESH_PARSE(document);
    };
    scenario::BuildProject(xml, afterEdit);
    scenario::ReadProject(xml);
    scenario::ChangeProject(xml, afterEdit);
    EXPECT_EQ(edits, 10);
    xml->Release();
}

}  // namespace
