// Walks both tables in document order and compares every element record field by field.
#include "tests/support/TableOracle.h"

#include <sstream>
#include <unordered_map>
#include <vector>

#include "markup/Parser.h"

namespace zeb::test {

namespace {

// Elements in document order, found by the links; guards against cycles in a broken table.
std::vector<int32_t> DocumentOrder(const MarkupDocument& document, std::string& problem) {
    std::vector<int32_t> order;
    // Holds the elements whose next sibling is still to be followed, innermost last. For A with
    // child B and sibling C, A and B are pushed, B is popped without a sibling, then A leads to C:
    // the order is A, B, C.
    std::vector<int32_t> stack;
    const int32_t limit = document.Table().Count();
    // Record 0 stands for the whole document and is not listed itself. As a link, 0 means that
    // there is none.
    int32_t next = document.Record(0).firstChild;
    while (next != 0 || !stack.empty()) {
        if (next == 0) {
            next = document.Record(stack.back()).nextSibling;
            stack.pop_back();
            continue;
        }
        // The range is checked before the record is read. A cycle stays within the range, so the
        // number of visits is limited too: once more elements are listed than the table has
        // records, some record was met twice.
        if (next < 0 || next >= limit || static_cast<int32_t>(order.size()) > limit) {
            problem = "links leave the table at record " + std::to_string(next);
            return order;
        }
        order.push_back(next);
        stack.push_back(next);
        next = document.Record(next).firstChild;
    }
    return order;
}

// The whole text as a copy: the oracle leaves a gap where it is, so that the edits after it meet it.
ZString CopyOfText(const MarkupDocument& document) {
    return document.CopyText(0, static_cast<uint32_t>(document.TextLength()));
}

}  // namespace

// A broken table is not reported here: the caller gets the elements reached before the bad link.
std::vector<int32_t> TreeElements(const MarkupDocument& document) {
    std::string problem;
    return DocumentOrder(document, problem);
}

// Parses a copy of the current text into a new document and takes its table as the expected one,
// so an edited table has to equal what a full parse would build.
std::string DescribeTableDifference(const MarkupDocument& document) {
    MarkupDocument fresh;
    SetDocumentText(fresh, CopyOfText(document).c_str());
    return DescribeTableDifference(document, fresh);
}

// Returns the first difference found, or an empty string when the tables agree. The checks build
// on each other: equal texts make offsets comparable, intact links make the walks complete, and
// equal counts let one index run through both lists.
std::string DescribeTableDifference(const MarkupDocument& document, const MarkupDocument& fresh) {
    if (CopyOfText(document) != CopyOfText(fresh)) return "the texts differ";
    std::string problem;
    const std::vector<int32_t> edited = DocumentOrder(document, problem);
    if (!problem.empty()) return "edited table: " + problem;
    const std::vector<int32_t> parsed = DocumentOrder(fresh, problem);
    if (!problem.empty()) return "fresh table: " + problem;

    std::ostringstream out;
    // The walk leaves record 0 out, so its length is checked here, against the fresh table and
    // against the text itself.
    if (document.Length(0) != fresh.Length(0) || document.Length(0) != document.TextLength()) {
        out << "root length " << document.Length(0) << ", fresh " << fresh.Length(0) << ", text "
            << document.TextLength();
        return out.str();
    }
    if (edited.size() != parsed.size()) {
        out << edited.size() << " elements, fresh parse has " << parsed.size();
        return out.str();
    }
    // The same element may have different record numbers in the two tables, so links cannot be
    // compared directly. These maps turn a record number into its place in document order.
    std::unordered_map<int32_t, int32_t> editedPlace, parsedPlace;
    // Record 0 gets -1, which covers both a parent link to the root and a missing child or
    // sibling.
    editedPlace[0] = parsedPlace[0] = -1;
    for (size_t i = 0; i < edited.size(); ++i) {
        editedPlace[edited[i]] = static_cast<int32_t>(i);
        parsedPlace[parsed[i]] = static_cast<int32_t>(i);
    }
    auto place = [](const std::unordered_map<int32_t, int32_t>& places, int32_t index) {
        auto found = places.find(index);
        // A link to a record the walk never reached gives -2, which no real place and no missing
        // link can equal.
        return found != places.end() ? found->second : -2;
    };
    for (size_t i = 0; i < edited.size(); ++i) {
        const int32_t a = edited[i];
        const int32_t b = parsed[i];
        // The offsets as every reader sees them, through the accessors.
        const ElementRecord& x = document.Record(a);
        const ElementRecord& y = fresh.Record(b);
        // Signed 64 bits hold unsigned 32-bit offsets and the negative places alike.
        struct Field {
            const char* name;
            int64_t edited, fresh;
        };
        // The walk follows only firstChild and nextSibling, so wrong parent and previousSibling
        // links come to light only here. A first child's previousSibling is expected to name the
        // last sibling, as the parser sets it.
        const Field fields[] = {
            {"start", document.Start(a), fresh.Start(b)},
            {"length", document.Length(a), fresh.Length(b)},
            {"startTagLength", document.StartTagLength(a), fresh.StartTagLength(b)},
            {"endTagLength", document.EndTagLength(a), fresh.EndTagLength(b)},
            {"flags", x.flags, y.flags},
            {"parent", place(editedPlace, x.parent), place(parsedPlace, y.parent)},
            {"firstChild", place(editedPlace, x.firstChild), place(parsedPlace, y.firstChild)},
            {"nextSibling", place(editedPlace, x.nextSibling), place(parsedPlace, y.nextSibling)},
            {"previousSibling", place(editedPlace, x.previousSibling), place(parsedPlace, y.previousSibling)},
        };
        for (const Field& field : fields) {
            if (field.edited != field.fresh) {
                out << "element " << i << " (record " << a << "): " << field.name << " " << field.edited
                    << ", fresh parse " << field.fresh;
                return out.str();
            }
        }
    }
    return std::string();
}

}  // namespace zeb::test
