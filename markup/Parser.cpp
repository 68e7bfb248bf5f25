// The parser: one pass of the node tokenizer, a stack of open tag names, and repair of the tree where
// end tags do not match. The stack lives on the heap, so nesting depth is bounded only by memory; the
// repairs stay linear however deep it grows.
#include "markup/Parser.h"

#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>

#include "markup/ResultLog.h"

namespace zeb {

namespace {

// An open start tag's name, a span of the scanned text, its element, and that element's parent and the
// parent's first child once the element was appended, which its end tag makes the innermost open
// element and its first child again.
struct OpenName {
    int32_t start;
    int32_t length;
    int32_t record;
    int32_t parent;
    int32_t parentFirst;
};

// End tags usually close the innermost open tag, so only a search that passes this many open names
// without a match turns to the index of open names.
constexpr size_t kDirectSearch = 8;

// How far ahead of the record being filled the parse fetches records for writing.
constexpr int32_t kRecordsAhead = 64;

constexpr uint64_t kKeySeed = 0x9E3779B97F4A7C15u;

// One unit into a name key, folded as CompareNames folds: ASCII letters to upper case until a unit
// above 0x7F has passed (a unit above 0x7F only ever matches itself, so it ends folding on both sides).
inline uint64_t NextKey(uint64_t key, ZChar unit, bool& folding) {
    uint32_t value = unit;
    if (folding) {
        if (value > 0x7F) {
            folding = false;
        } else if (value >= 'a' && value <= 'z') {
            value -= 'a' - 'A';
        }
    }
    key = (key ^ value) * 0x100000001B3u;
    return key ^ (key >> 29);
}

// Whether an end tag's name closes an open element's: the same name, or a leading part of it that a
// name-end unit follows; compared as the scan flags say (IgnoreCase folds ASCII letters).
bool EndClosesName(const ZChar* name, int32_t length, const ZChar* openName, int32_t openLength,
                   uint32_t scanFlags);

// The tokenizer notes markup that the text ended inside as the last record of that node, unless the
// node's records are full. Only the nested errors of a document type declaration fill them, and a
// declaration that closes arrives as NodeDoctype: a full error node at the end is an open declaration.
bool EndsInsideMarkup(const TokenScanner& scanner, const MarkupNode& node) {
    if (scanner.text[scanner.position] != 0) return false;
    const ZString& results = node.results;
    if (results.size() >= kResultLogLimit) return true;
    const size_t last = results.rfind(ZEB_T('<'));
    if (last == ZString::npos) return false;
    const ZStringView name = ResultRecordInfoOf(ResultRecord::UnterminatedTagSyntax).name;
    return results.compare(last + 1, name.size(), name) == 0 && EndsName(results[last + 1 + name.size()]);
}

class ElementsParse {
  public:
    ElementsParse(DocumentChange& change, int32_t parent, TokenScanner& scanner, ParseEnding* ending)
        : change_(change),
          document_(change.Document()),
          table_(change.Table()),
          parent_(parent),
          scanner_(scanner),
          ending_(ending) {
        open_.resize(8);
    }

    int32_t Run();

  private:
    void StartTag();
    void EndTag();
    void CopyNodeResults();
    void CloseUnended(size_t bound, int32_t expectedAt);
    void AppendChild(int32_t child);
    bool EndMatches(const OpenName& open, const ZChar* name, int32_t length) const;
    size_t FindOpenName(const ZChar* name, int32_t length);
    template <typename Visit>
    void ForEachKey(const OpenName& open, Visit visit) const;
    void IndexOpenNames();
    void DropIndexAbove(size_t depth);
    void MarkIllFormed() { table_.At(parent_).flags |= IllFormedFlag; }
    // Whether a result record still goes into the log: past its limit, none is written, so none is made.
    bool LogHasRoom() const { return document_.resultLog.size() < kResultLogLimit; }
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
    ParseEnding* const ending_;
    std::vector<OpenName> open_;  // open start tags, innermost last: the first `depth_` entries
    size_t depth_ = 0;
    int32_t innermost_ = 0;  // the innermost open element; the parse parent when none is open
    // The first and last child of innermost_ (0: none), so that appending reads no record.
    int32_t innermostFirst_ = 0;
    int32_t innermostLast_ = 0;
    int32_t first_ = 0;
    MarkupNode node_;
    // Open names by the keys an end name can match (see ForEachKey): entries 0 to indexed_ - 1 of
    // open_, each bucket in stack order. Built only when an end tag searches deeper than kDirectSearch.
    std::unordered_map<uint64_t, std::vector<uint32_t>> index_;
    size_t indexed_ = 0;
};

int32_t ElementsParse::Run() {
    innermost_ = parent_;
    innermostFirst_ = table_.At(parent_).firstChild;
    innermostLast_ = innermostFirst_ != 0 ? table_.At(innermostFirst_).previousSibling : 0;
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
                if (ending_ != nullptr && EndsInsideMarkup(scanner_, node_)) ending_->insideMarkup = true;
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
                if (ending_ != nullptr) ending_->elementsOpen = depth_ > 0;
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
    // Records are written in turn, two to a cache line: the line a few dozen records ahead is fetched
    // now, which the memory serves faster than the write's own miss would be.
    if (ZEB_LIKELY(record + kRecordsAhead < table_.Count()))
        __builtin_prefetch(&table_.At(record + kRecordsAhead), 1);
    // The length as the position minus the start: the scanner has just stored start and length one by
    // one, and a load of both at once would wait for those stores to retire.
    const uint32_t start = static_cast<uint32_t>(node_.start);
    const uint32_t length = static_cast<uint32_t>(scanner_.position) - start;
    // The record is written whole, at once: a new record's line is seldom in the cache yet, and one
    // write of it holds fewer stores waiting for that line than a write of each field.
    ElementRecord& element = table_.At(record);
    element = ElementRecord{.start = start,
                            .length = length,
                            .tagLengths = length < ElementTable::kStartTagMask ? length : 0,
                            .flags = innermostFirst_ == 0 ? uint32_t{FirstChildFlag} : 0,
                            .parent = innermost_,
                            .firstChild = 0,
                            .nextSibling = 0,
                            .previousSibling = innermostFirst_ == 0 ? record : innermostLast_};
    if (ZEB_UNLIKELY(length >= ElementTable::kStartTagMask)) table_.SetTagLengths(record, length, 0);
    AppendChild(record);
    if ((node_.nodeFlags & EmptyElementTag) == 0) {
        if (depth_ == open_.size()) open_.resize(2 * depth_);
        open_[depth_++] = {scanner_.tokenStart, scanner_.tokenEnd - scanner_.tokenStart + 1, record,
                           innermost_, innermostFirst_};
        innermost_ = record;
        innermostFirst_ = innermostLast_ = 0;
    }
}

void ElementsParse::EndTag() {
    const ZChar* name = scanner_.text + scanner_.tokenStart;
    const int32_t length = scanner_.tokenEnd - scanner_.tokenStart + 1;
    const size_t k = FindOpenName(name, length);
    if (k != 0) {
        const OpenName& open = open_[k - 1];
        const int32_t matched = open.record;
        ElementRecord& match = table_.At(matched);
        match.length = static_cast<uint32_t>(node_.start + node_.length) - match.start;
        SetEndTagLength(match, matched, static_cast<uint32_t>(node_.length));
        if (depth_ > k) CloseUnended(k, scanner_.tokenStart - 1);
        // An open element is the last child of its parent, and stays so when it closes; the parent's
        // first child is still the one it had when the element opened.
        innermost_ = open.parent;
        innermostFirst_ = open.parentFirst;
        innermostLast_ = matched;
        depth_ = k - 1;
        if (indexed_ > depth_) DropIndexAbove(depth_);  // the index exists only after a lone end tag
        return;
    }
    MarkIllFormed();
    if (ending_ != nullptr && !ending_->closesAround) {
        for (const ZString& around : ending_->around) {
            if (EndClosesName(name, length, around.data(), static_cast<int32_t>(around.size()),
                              scanner_.scanFlags)) {
                ending_->closesAround = true;
                break;
            }
        }
    }
    if (LogHasRoom()) {
        const ZString tagName = TokenText(scanner_);
        AppendResult(document_.resultLog, ResultRecord::LoneEndTag,
                     {.value = tagName.c_str(), .number = node_.start});
    }
}

// The innermost open entry (1 to depth_) that the end name closes, or 0.
size_t ElementsParse::FindOpenName(const ZChar* name, int32_t length) {
    const size_t direct = depth_ > kDirectSearch ? depth_ - kDirectSearch : 0;
    for (size_t k = depth_; k > direct; --k) {
        if (EndMatches(open_[k - 1], name, length)) return k;
    }
    if (direct == 0 || length < 0) return 0;
    IndexOpenNames();
    // The end name's key, as ForEachKey computes the keys of open names.
    const bool fold = (scanner_.scanFlags & IgnoreCase) != 0;
    uint64_t key = kKeySeed;
    bool folding = fold;
    for (int32_t i = 0; i < length; ++i)
        key = NextKey(key, name[i], folding);
    const auto bucket = index_.find(key);
    if (bucket == index_.end()) return 0;
    // Every open name the end name matches has this key; a colliding key is rejected by EndMatches.
    const std::vector<uint32_t>& entries = bucket->second;
    for (size_t i = entries.size(); i > 0; --i) {
        const uint32_t entry = entries[i - 1];
        if (entry < direct && EndMatches(open_[entry], name, length)) return entry + 1;
    }
    return 0;
}

// Calls visit(key) for each length L of a leading part of the open name that an end name of length L
// can match: the whole name, and each L where a name-end unit follows. The key hashes the units as the
// name comparison sees them: with IgnoreCase, ASCII letters fold to upper case until a unit above 0x7F
// has passed, so names that compare equal have equal keys.
template <typename Visit>
void ElementsParse::ForEachKey(const OpenName& open, Visit visit) const {
    const ZChar* units = scanner_.text + open.start;
    bool folding = (scanner_.scanFlags & IgnoreCase) != 0;
    uint64_t key = kKeySeed;
    for (int32_t i = 0; i < open.length; ++i) {
        if (EndsName(units[i])) visit(key);
        key = NextKey(key, units[i], folding);
    }
    visit(key);
}

void ElementsParse::IndexOpenNames() {
    for (; indexed_ < depth_; ++indexed_) {
        const uint32_t entry = static_cast<uint32_t>(indexed_);
        ForEachKey(open_[indexed_], [&](uint64_t key) { index_[key].push_back(entry); });
    }
}

// Entries leave the stack innermost first, so each is the last of every bucket it was put in.
void ElementsParse::DropIndexAbove(size_t depth) {
    for (; indexed_ > depth; --indexed_) {
        ForEachKey(open_[indexed_ - 1], [&](uint64_t key) { index_[key].pop_back(); });
    }
}

// An end tag closes an open start tag when it equals the whole name, or a leading part of it that a
// name-end unit follows.
bool ElementsParse::EndMatches(const OpenName& open, const ZChar* name, int32_t length) const {
    return EndClosesName(name, length, scanner_.text + open.start, open.length, scanner_.scanFlags);
}

bool EndClosesName(const ZChar* name, int32_t length, const ZChar* openName, int32_t openLength,
                   uint32_t scanFlags) {
    if (length > openLength) return false;
    if (length == openLength && (scanFlags & IgnoreCase) == 0) {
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
    if (CompareNames(name, openName, length, (scanFlags & IgnoreCase) != 0) != 0) return false;
    return length == openLength || EndsName(openName[length]);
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
    // Every element moved here ends up a child of the outermost closed element's parent, following it:
    // the links are chained per close, and each moved element is given that parent when it first moves.
    const int32_t lastParent = table_.At(open_[bound].record).parent;
    int32_t closed = 0;  // the element closed last: the last child of the one closed next
    while (depth_ > bound) {
        const int32_t unended = innermost_;
        ElementRecord& element = table_.At(unended);
        const uint32_t startTag = table_.StartTagLength(unended);
        SetEndTagLength(element, unended, 0);
        element.flags |= UnendedFlag;
        element.length = startTag;
        const int32_t moved = element.firstChild;
        element.firstChild = 0;
        const int32_t outer = element.parent;
        if (moved != 0) {
            // An open element is always the last child of its parent, so the moved children end the list.
            const int32_t lastMoved = table_.At(moved).previousSibling;
            ElementRecord& firstMoved = table_.At(moved);
            firstMoved.flags &= ~FirstChildFlag;
            firstMoved.previousSibling = unended;
            element.nextSibling = moved;
            table_.At(table_.At(outer).firstChild).previousSibling = lastMoved;
            // Its own children move for the first time: up to the one closed last, behind which follow
            // those moved before.
            for (int32_t child = moved;; child = table_.At(child).nextSibling) {
                table_.At(child).parent = lastParent;
                if (child == closed || child == lastMoved) break;
            }
        }
        if (LogHasRoom()) {
            const OpenName& open = open_[depth_ - 1];
            const ZString tagName(scanner_.text + open.start, open.length);
            AppendResult(document_.resultLog, ResultRecord::UnendedStartTag,
                         {.value = tagName.c_str(),
                          .number = static_cast<int32_t>(element.start),
                          .number2 = expectedAt});
        }
        closed = unended;
        innermost_ = outer;
        --depth_;
    }
    DropIndexAbove(depth_);
}

// Links the record just written as the last child of the innermost open element.
void ElementsParse::AppendChild(int32_t child) {
    if (innermostFirst_ == 0) {
        table_.At(innermost_).firstChild = child;
        innermostFirst_ = child;
    } else {
        table_.At(innermostLast_).nextSibling = child;
        table_.At(innermostFirst_).previousSibling = child;
    }
    innermostLast_ = child;
}

}  // namespace

int32_t ParseElements(DocumentChange& change, int32_t parent, TokenScanner& scanner, ParseEnding* ending) {
    return ElementsParse(change, parent, scanner, ending).Run();
}

bool HasSingleWellFormedRoot(const MarkupDocument& document) {
    if (document.Table().Count() == 0) return false;
    const ElementRecord& root = document.Record(0);
    if ((root.flags & IllFormedFlag) != 0 || root.firstChild == 0) return false;
    return document.Record(root.firstChild).nextSibling == 0;
}

bool ParseDocument(DocumentChange& change) {
    MarkupDocument& document = change.Document();
    document.cursor.ResetAll();
    change.PadText();
    const int32_t length = static_cast<int32_t>(document.TextLength());
    change.RestartRecords();
    const int32_t wanted = length / 64 + 8;
    if (change.Table().Count() < wanted) GrowElementTable(change.Table(), wanted);
    change.Record(0) = ElementRecord{};
    if (length > 0) {
        TokenScanner scanner;
        scanner.text = document.TextFrom(0);
        scanner.scanFlags = document.docFlags;
        const int32_t first = ParseElements(change, 0, scanner);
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
    return HasSingleWellFormedRoot(document);
}

bool ParseDocument(MarkupDocument& document) {
    DocumentChange change(document, DocumentChange::Replacement);
    const bool wellFormed = ParseDocument(change);
    change.Commit();
    return wellFormed;
}

bool SetDocumentText(MarkupDocument& document, const ZChar* text) {
    DocumentChange change(document, DocumentChange::Replacement);
    // The text is measured as it is copied.
    if (text == nullptr ||
        !AssignText(change.WholeText(), text, static_cast<size_t>(std::numeric_limits<int32_t>::max()))) {
        // The empty document's table, made before the old one goes.
        ElementTable empty;
        GrowElementTable(empty, 8);
        change.SwapTable(empty);
        ZString().swap(change.WholeText());
    }
    document.resultLog.clear();
    const bool wellFormed = ParseDocument(change);
    change.Commit();
    return wellFormed;
}

}  // namespace zeb
