// The parser with its first repair paths: each unended close re-walks the children earlier closes
// moved, and each end tag compares with every open name. Kept unchanged as the reference.
#include "tests/support/ReferenceParser.h"

#include <cstring>
#include <limits>
#include <vector>

#include "markup/Parser.h"
#include "markup/ResultLog.h"

namespace zeb::test {

namespace {

// An open start tag's name: a span of the scanned text.
struct OpenName {
    int32_t start;
    int32_t length;
};

class ElementsParse {
  public:
    ElementsParse(DocumentChange& change, int32_t parent, TokenScanner& scanner)
        : change_(change),
          document_(change.Document()),
          table_(change.Table()),
          parent_(parent),
          scanner_(scanner) {
        open_.resize(8);
    }

    int32_t Run();

  private:
    void StartTag();
    void EndTag();
    void CopyNodeResults();
    void CloseUnended(size_t bound, int32_t expectedAt);
    void AppendChild(int32_t parent, int32_t child);
    bool EndMatches(const OpenName& open, const ZChar* name, int32_t length) const;
    void MarkIllFormed() { table_.At(parent_).flags |= IllFormedFlag; }
    // The table's SetEndTagLength, inline when the length fits the packed field.
    void SetEndTagLength(ElementRecord& record, int32_t index, uint32_t length) {
        if (length < ElementTable::kEndTagMask) {
            record.tagLengths =
                (record.tagLengths & ElementTable::kStartTagMask) | (length << ElementTable::kEndTagShift);
        } else {
            table_.SetEndTagLength(index, length);
        }
    }

    DocumentChange& change_;
    MarkupDocument& document_;
    ElementTable& table_;
    const int32_t parent_;
    TokenScanner& scanner_;
    std::vector<OpenName> open_;  // open start tags, innermost last: the first `depth_` entries
    size_t depth_ = 0;
    int32_t innermost_ = 0;  // the innermost open element; the parse parent when none is open
    int32_t first_ = 0;
    MarkupNode node_;
};

int32_t ElementsParse::Run() {
    innermost_ = parent_;
    scanner_.position = 0;
    for (;;) {
        // Text, white space, CDATA, processing instructions and comments get no record.
        switch (NextMarkup(scanner_, node_)) {
            case NodeStartTag:
                StartTag();
                break;
            case NodeEndTag:
                EndTag();
                break;
            case NodeError:
                MarkIllFormed();
                CopyNodeResults();
                break;
            case NodeDoctype:
                // Errors of markup nested in the declaration arrive with it.
                if (!node_.results.empty()) {
                    MarkIllFormed();
                    CopyNodeResults();
                }
                break;
            case NodeEnd:
                CloseUnended(0, scanner_.position);
                return first_;
            default:
                break;
        }
    }
}

void ElementsParse::StartTag() {
    const int32_t record = change_.TakeRecord();
    if (first_ == 0) first_ = record;
    AppendChild(innermost_, record);
    ElementRecord& element = table_.At(record);
    element.firstChild = 0;
    element.start = static_cast<uint32_t>(node_.start);
    element.length = static_cast<uint32_t>(node_.length);
    table_.SetTagLengths(record, static_cast<uint32_t>(node_.length), 0);
    if ((node_.nodeFlags & EmptyElementTag) == 0) {
        if (depth_ == open_.size()) open_.resize(2 * depth_);
        open_[depth_++] = {scanner_.tokenStart, scanner_.tokenEnd - scanner_.tokenStart + 1};
        innermost_ = record;
    }
}

void ElementsParse::EndTag() {
    const ZChar* name = scanner_.text + scanner_.tokenStart;
    const int32_t length = scanner_.tokenEnd - scanner_.tokenStart + 1;
    int32_t candidate = innermost_;
    for (size_t k = depth_; k > 0; --k) {
        if (EndMatches(open_[k - 1], name, length)) {
            ElementRecord& match = table_.At(candidate);
            match.length = static_cast<uint32_t>(node_.start + node_.length) - match.start;
            SetEndTagLength(match, candidate, static_cast<uint32_t>(node_.length));
            if (depth_ > k) CloseUnended(k, scanner_.tokenStart - 1);
            innermost_ = table_.At(candidate).parent;
            depth_ = k - 1;
            return;
        }
        candidate = table_.At(candidate).parent;
    }
    MarkIllFormed();
    const ZString tagName = TokenText(scanner_);
    AppendResult(document_.resultLog, ResultRecord::LoneEndTag,
                 {.value = tagName.c_str(), .number = node_.start});
}

// An end tag closes an open start tag when it equals the whole name, or a leading part of it that a
// name-end unit follows.
bool ElementsParse::EndMatches(const OpenName& open, const ZChar* name, int32_t length) const {
    if (length > open.length) return false;
    const ZChar* openName = scanner_.text + open.start;
    if (length == open.length && (scanner_.scanFlags & IgnoreCase) == 0) {
        // CompareNames without case folding is plain equality; four units at a time.
        int32_t i = 0;
        for (; i + 4 <= length; i += 4) {
            uint64_t x;
            uint64_t y;
            std::memcpy(&x, name + i, sizeof x);
            std::memcpy(&y, openName + i, sizeof y);
            if (x != y) return false;
        }
        for (; i < length; ++i) {
            if (name[i] != openName[i]) return false;
        }
        return true;
    }
    if (CompareNames(name, openName, length, (scanner_.scanFlags & IgnoreCase) != 0) != 0) return false;
    return length == open.length || EndsName(openName[length]);
}

// Each record of the node's results goes to the log once, while the log has room.
void ElementsParse::CopyNodeResults() {
    ZString& log = document_.resultLog;
    const ZString& results = node_.results;
    size_t begin = 0;
    while (begin < results.size()) {
        size_t end = results.find(ZEB_T("/>"), begin);
        end = end == ZString::npos ? results.size() : end + 2;
        if (log.size() < kResultLogLimit) log.append(results, begin, end - begin);
        begin = end;
    }
    node_.results.clear();
}

// Closes the open start tags above `bound` as unended: each becomes an empty element, and its former
// children move out to follow it as siblings under its parent.
void ElementsParse::CloseUnended(size_t bound, int32_t expectedAt) {
    if (depth_ <= bound) return;
    MarkIllFormed();
    while (depth_ > bound) {
        const int32_t unended = innermost_;
        ElementRecord& element = table_.At(unended);
        const uint32_t startTag = table_.StartTagLength(unended);
        table_.SetEndTagLength(unended, 0);
        element.flags |= UnendedFlag;
        element.length = startTag;
        const int32_t moved = element.firstChild;
        element.firstChild = 0;
        const int32_t outer = element.parent;
        if (moved != 0) {
            // An open element is always the last child of its parent, so the moved children end the list.
            const int32_t lastMoved = table_.At(moved).previousSibling;
            for (int32_t child = moved; child != 0; child = table_.At(child).nextSibling) {
                table_.At(child).parent = outer;
            }
            ElementRecord& firstMoved = table_.At(moved);
            firstMoved.flags &= ~FirstChildFlag;
            firstMoved.previousSibling = unended;
            element.nextSibling = moved;
            table_.At(table_.At(outer).firstChild).previousSibling = lastMoved;
        }
        const OpenName& open = open_[depth_ - 1];
        const ZString tagName(scanner_.text + open.start, open.length);
        AppendResult(
            document_.resultLog, ResultRecord::UnendedStartTag,
            {.value = tagName.c_str(), .number = static_cast<int32_t>(element.start), .number2 = expectedAt});
        innermost_ = outer;
        --depth_;
    }
}

void ElementsParse::AppendChild(int32_t parent, int32_t child) {
    ElementRecord& record = table_.At(child);
    record.parent = parent;
    record.nextSibling = 0;
    ElementRecord& owner = table_.At(parent);
    if (owner.firstChild == 0) {
        owner.firstChild = child;
        record.previousSibling = child;
        record.flags = FirstChildFlag;
    } else {
        ElementRecord& first = table_.At(owner.firstChild);
        const int32_t last = first.previousSibling;
        table_.At(last).nextSibling = child;
        record.previousSibling = last;
        first.previousSibling = child;
        record.flags = 0;
    }
}

}  // namespace

int32_t ReferenceParseElements(DocumentChange& change, int32_t parent, TokenScanner& scanner) {
    return ElementsParse(change, parent, scanner).Run();
}

bool ReferenceParseDocument(MarkupDocument& document) {
    DocumentChange change(document, DocumentChange::Replacement);
    document.cursor.ResetAll();
    change.PadText();
    const int32_t length = static_cast<int32_t>(document.Text().size());
    change.RestartRecords();
    const int32_t wanted = length / 64 + 8;
    if (document.Table().Count() < wanted) GrowElementTable(change.Table(), wanted);
    change.Record(0) = ElementRecord{};
    if (length > 0) {
        TokenScanner scanner;
        scanner.text = document.Text().c_str();
        scanner.scanFlags = document.docFlags;
        const int32_t first = ReferenceParseElements(change, 0, scanner);
        ElementRecord& root = change.Record(0);
        root.length = static_cast<uint32_t>(length);
        if (first > 0) {
            root.firstChild = first;
            if (document.Record(first).nextSibling != 0) {
                AppendResult(document.resultLog, ResultRecord::RootHasSibling);
            }
        } else {
            AppendResult(document.resultLog, ResultRecord::NoRootElement);
        }
    }
    document.cursor.ResetAll();
    ResetShifts(document);
    change.Commit();
    return HasSingleWellFormedRoot(document);
}

}  // namespace zeb::test
