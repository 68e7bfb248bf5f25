// A direct writer of result records: it builds each record by string operations, without the engine's
// parse and edits. The tests hold the engine's writer against it.
#include "tests/support/DirectResultWriter.h"

#include "markup/ResultLog.h"

#include "markup/Escaping.h"
#include "markup/TokenScanner.h"
#include "platform/WideFormat.h"
#include "tests/support/TestText.h"

namespace zeb::test {

namespace {

// Past this size records are dropped, which keeps every rewrite of the log cheap.
constexpr size_t kLogLimit = 1000;

const ZChar* ValueAttributeName(uint32_t flags) {
    if (flags & RecordType) return ZEB_T("type");
    if (flags & RecordEncoding) return ZEB_T("encoding");
    if (flags & RecordMsg) return ZEB_T("msg");
    return ZEB_T("tagname");
}

const ZChar* NumberAttributeName(uint32_t flags) {
    if (flags & RecordN) return ZEB_T("n");
    if (flags & RecordCount) return ZEB_T("count");
    if (flags & RecordLength) return ZEB_T("length");
    return ZEB_T("offset");
}

ZString Decimal(int32_t number) {
    ZChar buffer[12];
    const size_t length = FormatDecimal(buffer, 12, number);
    return ZString(buffer, length);
}

// Offset of the '<' of the first top-level start tag named `name`, or -1.
int32_t FindTopLevelRecord(const ZString& log, const ZChar* name) {
    const ZString padded = zeb::test::Padded(log);
    TokenScanner scanner{0, -1, 0, padded.c_str(), 0};
    MarkupNode node;
    int32_t depth = 0;
    for (;;) {
        const int32_t kind = NextNode(scanner, node);
        if (kind == NodeEnd) return -1;
        if (kind == NodeStartTag) {
            if (depth == 0 && TokenEquals(scanner, name)) return node.start;
            if (!(node.nodeFlags & EmptyElementTag)) ++depth;
        } else if (kind == NodeEndTag && depth > 0) {
            --depth;
        }
        node.results.clear();
    }
}

// Gives the attribute of the record at `recordStart` the already escaped `value`: an existing value is
// replaced together with its quotes, a missing attribute is added after the record's last token.
void SetRecordAttribute(ZString& log, int32_t recordStart, const ZChar* attribute, const ZString& value) {
    TokenScanner scanner{0, -1, recordStart + 1, log.c_str(), 0};
    if (FindAttribute(scanner, attribute, 0, nullptr)) {
        size_t from = static_cast<size_t>(scanner.tokenStart);
        size_t to = static_cast<size_t>(scanner.tokenEnd + 1);
        if (scanner.scanFlags & QuotedToken) {
            --from;
            if (log[to] == log[from]) ++to;
        }
        log.replace(from, to - from, ZEB_T("\"") + value + ZEB_T("\""));
    } else {
        log.insert(static_cast<size_t>(scanner.position),
                   ZEB_T(" ") + ZString(attribute) + ZEB_T("=\"") + value + ZEB_T("\""));
    }
}

}  // namespace

void AppendResultDirect(ZString& log, const ZChar* name, uint32_t flags, const ResultArgs& args) {
    if (log.size() >= kLogLimit) return;
    const bool offsetNumber = (flags & (RecordN | RecordCount | RecordLength)) == 0;
    const bool writeNumber = args.number && !(offsetNumber && *args.number == -1);
    const bool writeNumber2 = args.number2 && *args.number2 != -1;
    const ZChar* value = args.value;

    if (flags & RecordUpdate) {
        const int32_t record = FindTopLevelRecord(log, name);
        if (record < 0) return;
        if (value != nullptr)
            SetRecordAttribute(log, record, ValueAttributeName(flags), EscapeText(value, true));
        if (writeNumber) SetRecordAttribute(log, record, NumberAttributeName(flags), Decimal(*args.number));
        if (writeNumber2) SetRecordAttribute(log, record, ZEB_T("offset2"), Decimal(*args.number2));
        return;
    }

    log += ZEB_T('<');
    log += name;
    auto attribute = [&log](const ZChar* attributeName, const ZString& text) {
        log += ZEB_T(' ');
        log += attributeName;
        log += ZEB_T("=\"");
        log += text;
        log += ZEB_T('"');
    };
    if (value != nullptr) attribute(ValueAttributeName(flags), EscapeText(value, true));
    if (writeNumber) attribute(NumberAttributeName(flags), Decimal(*args.number));
    if (writeNumber2) attribute(ZEB_T("offset2"), Decimal(*args.number2));
    log += ZEB_T("/>");
}

}  // namespace zeb::test
