// The editing oracle: after any edit, the patched element table must describe the text exactly as a
// fresh parse of that text does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "markup/MarkupDocument.h"

namespace zeb::test {

// Compares the elements reachable from record 0, in document order, with those of a fresh parse of
// the same text: offsets, tag lengths, flags and links (as positions in document order), and the root
// record's length and first child. Returns a description of the first difference, or "" when equal.
std::string DescribeTableDifference(const MarkupDocument& document);

// The elements reachable from record 0, in document order.
std::vector<int32_t> TreeElements(const MarkupDocument& document);

// The same comparison between two documents that hold the same text, with `other` in the place of the
// fresh parse.
std::string DescribeTableDifference(const MarkupDocument& document, const MarkupDocument& other);

#define EXPECT_TABLE_MATCHES_FRESH_PARSE(document) \
    EXPECT_EQ(::zeb::test::DescribeTableDifference(document), std::string())

}  // namespace zeb::test
