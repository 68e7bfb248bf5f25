// Differential parse against libxml2: for well-formed documents both parsers must find the same
// elements in the same order and nesting, the same attributes with the same values, and the same text
// in every leaf element; ours must also call each document well formed without a result record. Values
// written by the attribute setter must read back in libxml2 exactly as they were set.
//
// Where the two legitimately differ the comparison evens out exactly that, on both sides:
// - line ends: libxml2 turns CR LF and a lone CR into LF, we keep the text as written;
// - attribute values: libxml2 turns each literal tab, line feed and carriage return into a space, and
//   for an attribute that the internal subset declares with a type other than CDATA also trims and
//   collapses runs of spaces; we return the value as written, references decoded;
// - leaf texts that hold comments, processing instructions or CDATA sections: we drop the runs of white
//   space alone between such pieces of markup, libxml2 keeps them as text nodes.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "markup/ContentReader.h"
#include "markup/ElementEdit.h"
#include "markup/Parser.h"
#include "tests/support/TestText.h"

namespace zeb {
namespace {

using test::Printable;
using test::Z;

// UTF-8 to UTF-16; false on a malformed or overlong sequence, a surrogate code point or one above
// U+10FFFF.
bool Utf8ToUtf16(std::string_view in, ZString& out) {
    out.clear();
    out.reserve(in.size());
    for (size_t i = 0; i < in.size();) {
        const unsigned char lead = static_cast<unsigned char>(in[i]);
        uint32_t value;
        size_t extra;
        uint32_t least;
        if (lead < 0x80) {
            value = lead, extra = 0, least = 0;
        } else if ((lead & 0xE0) == 0xC0) {
            value = lead & 0x1F, extra = 1, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            value = lead & 0x0F, extra = 2, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            value = lead & 0x07, extra = 3, least = 0x10000;
        } else {
            return false;
        }
        if (in.size() - i <= extra) return false;
        for (size_t k = 1; k <= extra; ++k) {
            const unsigned char next = static_cast<unsigned char>(in[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            value = (value << 6) | (next & 0x3F);
        }
        if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
        if (value >= 0x10000) {
            value -= 0x10000;
            out.push_back(static_cast<ZChar>(0xD800 | (value >> 10)));
            out.push_back(static_cast<ZChar>(0xDC00 | (value & 0x3FF)));
        } else {
            out.push_back(static_cast<ZChar>(value));
        }
        i += extra + 1;
    }
    return true;
}

ZString FromLibxml(const xmlChar* text) {
    ZString out;
    if (text != nullptr) {
        EXPECT_TRUE(Utf8ToUtf16(reinterpret_cast<const char*>(text), out)) << "libxml2 handed out bad UTF-8";
    }
    return out;
}

// libxml2 strings it allocates, freed after the copy.
ZString TakeFromLibxml(xmlChar* text) {
    ZString out = FromLibxml(text);
    xmlFree(text);
    return out;
}

// CR LF and lone CR to LF.
ZString NormaliseLineEnds(const ZString& text) {
    ZString out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out.push_back('\n');
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Line ends as above, then each tab, line feed and carriage return to a space; with `collapse` also
// leading and trailing spaces dropped and runs of spaces cut to one.
ZString NormaliseAttributeValue(const ZString& value, bool collapse) {
    ZString out;
    for (ZChar c : NormaliseLineEnds(value)) {
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
        if (collapse && c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out.push_back(c);
    }
    if (collapse && !out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

bool IsBlank(const ZString& text) {
    return text.find_first_not_of(ZEB_T(" \t\r\n")) == ZString::npos;
}

// One element as either parser sees it. Attributes come as the plain ones in document order, then
// the namespace declarations in document order, since libxml2 keeps the two apart.
struct Attribute {
    ZString name;
    ZString value;
    bool collapse = false;  // declared with a type other than CDATA
};

struct ElementView {
    ZString name;
    int parent = -1;  // position in document order; -1 at the top level
    std::vector<Attribute> attributes;
    bool leaf = false;
    ZString text;  // leaves only
};

bool IsNamespaceDeclaration(const ZString& name) {
    return name == Z("xmlns") || name.compare(0, 6, Z("xmlns:")) == 0;
}

ZString QualifiedName(const xmlNs* ns, const xmlChar* local) {
    ZString name;
    if (ns != nullptr && ns->prefix != nullptr) name = FromLibxml(ns->prefix) + Z(":");
    return name + FromLibxml(local);
}

// --- libxml2's view --------------------------------------------------------------------------------

// The text of a leaf: text nodes and CDATA sections in order; with other markup in the element, text
// nodes of white space alone are left out, as our reader leaves them out.
ZString LibxmlLeafText(xmlNodePtr element) {
    bool markup = false;
    for (xmlNodePtr child = element->children; child != nullptr; child = child->next) {
        if (child->type != XML_TEXT_NODE) markup = true;
    }
    ZString text;
    for (xmlNodePtr child = element->children; child != nullptr; child = child->next) {
        if (child->type == XML_TEXT_NODE) {
            ZString piece = FromLibxml(child->content);
            if (!markup || !IsBlank(piece)) text += piece;
        } else if (child->type == XML_CDATA_SECTION_NODE) {
            text += FromLibxml(child->content);
        } else if (child->type == XML_ENTITY_REF_NODE) {
            text += TakeFromLibxml(xmlNodeGetContent(child));
        }
    }
    return text;
}

bool DeclaredNonCData(xmlDocPtr doc, xmlNodePtr element, xmlAttrPtr attribute) {
    if (doc->intSubset == nullptr) return false;
    const xmlChar* prefix = attribute->ns != nullptr ? attribute->ns->prefix : nullptr;
    const xmlChar* elementName = element->name;
    std::string qualified;
    if (element->ns != nullptr && element->ns->prefix != nullptr) {
        qualified = std::string(reinterpret_cast<const char*>(element->ns->prefix)) + ":" +
                    reinterpret_cast<const char*>(element->name);
        elementName = reinterpret_cast<const xmlChar*>(qualified.c_str());
    }
    xmlAttributePtr declaration = xmlGetDtdQAttrDesc(doc->intSubset, elementName, attribute->name, prefix);
    return declaration != nullptr && declaration->atype != XML_ATTRIBUTE_CDATA;
}

std::vector<ElementView> LibxmlView(xmlDocPtr doc) {
    std::vector<ElementView> view;
    // Depth-first over the element nodes, with each node's position as the parent of its children.
    std::vector<std::pair<xmlNodePtr, int>> stack;
    stack.push_back({xmlDocGetRootElement(doc), -1});
    while (!stack.empty()) {
        auto [node, parent] = stack.back();
        stack.pop_back();
        ElementView element;
        element.name = QualifiedName(node->ns, node->name);
        element.parent = parent;
        for (xmlAttrPtr a = node->properties; a != nullptr; a = a->next) {
            element.attributes.push_back({QualifiedName(a->ns, a->name),
                                          TakeFromLibxml(xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a))),
                                          DeclaredNonCData(doc, node, a)});
        }
        for (xmlNsPtr ns = node->nsDef; ns != nullptr; ns = ns->next) {
            ZString name = Z("xmlns");
            if (ns->prefix != nullptr) name += Z(":") + FromLibxml(ns->prefix);
            element.attributes.push_back({name, FromLibxml(ns->href), false});
        }
        element.leaf = xmlFirstElementChild(node) == nullptr;
        if (element.leaf) element.text = LibxmlLeafText(node);
        const int position = static_cast<int>(view.size());
        view.push_back(std::move(element));
        std::vector<xmlNodePtr> children;
        for (xmlNodePtr child = xmlFirstElementChild(node); child != nullptr;
             child = xmlNextElementSibling(child)) {
            children.push_back(child);
        }
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            stack.push_back({*child, position});
        }
    }
    return view;
}

// --- our view --------------------------------------------------------------------------------------

std::vector<ElementView> OurView(MarkupDocument& document, const std::vector<ElementView>& peer) {
    std::vector<ElementView> view;
    std::vector<std::pair<int32_t, int>> stack;  // record, parent position
    for (int32_t top = document.Record(0).firstChild; top != 0; top = document.Record(top).nextSibling) {
        stack.insert(stack.begin(), {top, -1});
    }
    while (!stack.empty()) {
        auto [record, parent] = stack.back();
        stack.pop_back();
        ElementView element;
        element.name = GetElementName(document, record);
        element.parent = parent;
        // Attribute reads need the cursor on the element.
        document.cursor.parent = document.Record(record).parent;
        document.cursor.main = record;
        document.cursor.child = 0;
        document.cursor.nodeKind = 1;
        std::vector<Attribute> plain, declarations;
        for (uint32_t index = 0;; ++index) {
            const ZString name = GetAttributeName(document, index);
            if (name.empty()) break;
            Attribute attribute{name, GetAttribute(document, record, name.c_str())};
            (IsNamespaceDeclaration(name) ? declarations : plain).push_back(std::move(attribute));
        }
        element.attributes = std::move(plain);
        element.attributes.insert(element.attributes.end(), declarations.begin(), declarations.end());
        // The collapse rule is libxml2's knowledge of the internal subset; ours is compared likewise.
        const size_t position = view.size();
        if (position < peer.size() && peer[position].attributes.size() == element.attributes.size()) {
            for (size_t k = 0; k < element.attributes.size(); ++k) {
                element.attributes[k].collapse = peer[position].attributes[k].collapse;
            }
        }
        element.leaf = document.Record(record).firstChild == 0;
        if (element.leaf) element.text = GetElementText(document, record);
        view.push_back(std::move(element));
        std::vector<int32_t> children;
        for (int32_t child = document.Record(record).firstChild; child != 0;
             child = document.Record(child).nextSibling) {
            children.push_back(child);
        }
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            stack.push_back({*child, static_cast<int>(position)});
        }
    }
    document.cursor.ResetAll();
    return view;
}

// --- comparison ------------------------------------------------------------------------------------

// Compares element by element; reports the first few differences with the element's place and name.
void ExpectSameView(const std::vector<ElementView>& ours, const std::vector<ElementView>& peer) {
    EXPECT_EQ(ours.size(), peer.size()) << "element count";
    int reported = 0;
    const size_t count = std::min(ours.size(), peer.size());
    for (size_t i = 0; i < count && reported < 5; ++i) {
        const ElementView& a = ours[i];
        const ElementView& b = peer[i];
        std::ostringstream where;
        where << "element " << i << " <" << Printable(b.name) << ">";
        std::vector<std::string> problems;
        if (a.name != b.name) problems.push_back("name " + Printable(a.name));
        if (a.parent != b.parent) {
            problems.push_back("parent " + std::to_string(a.parent) + ", libxml2 " +
                               std::to_string(b.parent));
        }
        if (a.attributes.size() != b.attributes.size()) {
            problems.push_back(std::to_string(a.attributes.size()) + " attributes, libxml2 " +
                               std::to_string(b.attributes.size()));
        } else {
            for (size_t k = 0; k < a.attributes.size(); ++k) {
                const Attribute& x = a.attributes[k];
                const Attribute& y = b.attributes[k];
                if (x.name != y.name) {
                    problems.push_back("attribute " + std::to_string(k) + " is " + Printable(x.name) +
                                       ", libxml2 " + Printable(y.name));
                } else if (NormaliseAttributeValue(x.value, y.collapse) !=
                           NormaliseAttributeValue(y.value, y.collapse)) {
                    problems.push_back("attribute " + Printable(x.name) + " = \"" + Printable(x.value) +
                                       "\", libxml2 \"" + Printable(y.value) + "\"");
                }
            }
        }
        if (a.leaf != b.leaf) {
            problems.push_back(a.leaf ? "a leaf, libxml2 has child elements"
                                      : "has child elements, libxml2 a leaf");
        } else if (a.leaf && NormaliseLineEnds(a.text) != NormaliseLineEnds(b.text)) {
            problems.push_back("text \"" + Printable(a.text) + "\", libxml2 \"" + Printable(b.text) + "\"");
        }
        for (const std::string& problem : problems) {
            ADD_FAILURE() << where.str() << ": " << problem;
            ++reported;
        }
    }
}

struct ParsedPeer {
    xmlDocPtr doc = nullptr;
    ParsedPeer() = default;
    ParsedPeer(const ParsedPeer&) = delete;
    ParsedPeer& operator=(const ParsedPeer&) = delete;
    ~ParsedPeer() {
        if (doc != nullptr) xmlFreeDoc(doc);
    }
};

// No network, no DTD loading, no entity substitution beyond the predefined entities, no messages.
constexpr int kPeerOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Parses the UTF-8 bytes with both parsers and compares.
void CompareDocument(const std::string& bytes, const ZString& text, const char* name) {
    xmlInitParser();
    ParsedPeer peer;
    peer.doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), name, "UTF-8", kPeerOptions);
    ASSERT_NE(peer.doc, nullptr) << name << ": libxml2 rejects it";
    ASSERT_NE(xmlDocGetRootElement(peer.doc), nullptr);

    MarkupDocument document;
    EXPECT_TRUE(SetDocumentText(document, text.c_str())) << name << ": not well formed for us";
    EXPECT_EQ(Printable(document.resultLog), "") << name;
    const std::vector<ElementView> peerView = LibxmlView(peer.doc);
    const std::vector<ElementView> ourView = OurView(document, peerView);
    ExpectSameView(ourView, peerView);
}

// --- inline documents ------------------------------------------------------------------------------

struct InlineCase {
    const char* name;
    std::string text;  // UTF-8
};

std::string DeepNesting() {
    std::string text;
    for (int i = 0; i < 60; ++i) {
        text += "<d" + std::to_string(i % 7) + " n=\"" + std::to_string(i) + "\">";
    }
    text += "deep";
    for (int i = 59; i >= 0; --i) {
        text += "</d" + std::to_string(i % 7) + ">";
    }
    return text;
}

const InlineCase kInline[] = {
    {"Nesting", "<r><a><b><c/></b><b></b></a><a/>tail<a>x</a></r>"},
    {"AttributesBothQuotesAndReferences",
     "<r><e a=\"1\" b='two' c=\"x &amp; y &lt; z &gt; w\" d='say \"hi\"' e=\"it&apos;s\" "
     "f=\"&#65;&#x42;&quot;\""
     " g=\"tab\there\" h=\"two\r\nlines\" i = \"spaced\" j=''/></r>"},
    {"Namespaces",
     "<p:r xmlns:p=\"urn:p\" xmlns=\"urn:d\"><p:a p:k=\"v\" k2=\"w\">t</p:a><b xmlns:q=\"urn:q\" "
     "q:z=\"1\"/></p:r>"},
    {"CData",
     "<r><a><![CDATA[<not> & markup]]></a><b>x<![CDATA[y]]>z</b><c><![CDATA[]]></c>"
     "<d><![CDATA[a]]><![CDATA[b]]></d></r>"},
    {"CommentsAndProcessingInstructions",
     "<?xml version=\"1.0\"?>\n<!-- head -->\n<?pi data?>\n<r><!-- c --><a>one<!--x-->two</a><?p q?>"
     "<b><!-- only --></b><c>a <!-- between --> b</c><e>x<?pi?>y</e></r>\n<!-- tail -->\n"},
    {"DocumentTypeWithInternalSubset",
     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
     "<!DOCTYPE r [\n"
     "  <!ELEMENT r (a|b)*>\n"
     "  <!ATTLIST a id ID #IMPLIED kind CDATA \"plain\" tokens NMTOKENS #IMPLIED>\n"
     "  <!ENTITY e \"a > b\">\n"
     "  <!-- a comment in the subset, with <tags> -->\n"
     "  <?pi in the subset?>\n"
     "]>\n"
     "<r><a id=\"  x1  \" kind=\" k  k \" tokens=\" t1   t2 \"/><b>&lt;&gt;</b><a/></r>"},
    {"NonAscii",
     "<r lang=\"\u00e9t\u00e9\"><\u00e9l\u00e9ment attr\u00e9=\"\u65e5\u672c\u8a9e\">\u00c0 bient\u00f4t "
     "\U0001F600</\u00e9l\u00e9ment><\u0434\u043e\u043c/></r>"},
    {"WhitespaceAndLineEnds", "<r>\r\n  <a>  padded\r\n text\r  </a>\r\n\t<b>\n</b><c> </c></r>\r\n"},
    {"DecodedReferences", "<r><a>&amp;&lt;&gt;&quot;&apos;&#169;&#x1F600;&#x20AC;</a><b>a&amp;amp;b</b></r>"},
    {"EmptyElementsBothWays", "<r><a/><a /><a></a><a\n/><a\tk=\"v\"\n/></r>"},
    {"DeepNesting", DeepNesting()},
};

void PrintTo(const InlineCase& c, std::ostream* os) {
    *os << c.name;
}

class PeerInline : public testing::TestWithParam<InlineCase> {};

TEST_P(PeerInline, SameElementsAttributesAndTexts) {
    const InlineCase& c = GetParam();
    ZString text;
    ASSERT_TRUE(Utf8ToUtf16(c.text, text));
    CompareDocument(c.text, text, c.name);
}

INSTANTIATE_TEST_SUITE_P(PeerParser, PeerInline, testing::ValuesIn(kInline),
                         [](const auto& info) { return std::string(info.param.name); });

// --- files of the machine, read in place ---------------------------------------------------------

struct FileCase {
    const char* name;
    const char* path;
};

// A fixed choice of XML files that Debian-like systems commonly carry; each one absent is skipped by
// name. Between 1 KB and 3 MB, UTF-8, no byte-order mark.
const FileCase kFiles[] = {
    {"MimeDatabase", "/usr/share/mime/packages/freedesktop.org.xml"},
    {"KeyboardRules", "/usr/share/X11/xkb/rules/base.xml"},
    {"KeyboardRulesExtras", "/usr/share/X11/xkb/rules/evdev.extras.xml"},
    {"DebuggerSyscalls", "/usr/share/gdb/syscalls/amd64-linux.xml"},
    {"BusInterface", "/usr/share/dbus-1/interfaces/org.freedesktop.PackageKit.xml"},
    {"SettingsSchema", "/usr/share/glib-2.0/schemas/org.gnome.desktop.interface.gschema.xml"},
    {"SettingsEnums", "/usr/share/glib-2.0/schemas/org.gnome.desktop.enums.xml"},
    {"ApplicationMetadata", "/usr/share/metainfo/org.freedesktop.appstream.cli.metainfo.xml"},
    {"CountryCodes", "/usr/share/xml/iso-codes/iso_3166-1.xml"},
    {"BuildTemplate", "/usr/share/cmake-3.25/Templates/MSBuild/nasm.xml"},
    {"FontConfig", "/etc/fonts/fonts.conf"},
    {"PolicyActions", "/usr/share/polkit-1/actions/org.freedesktop.packagekit.policy"},
};

// The encoding named in the XML declaration, lower-cased; empty when there is none.
std::string DeclaredEncoding(const std::string& bytes) {
    if (bytes.compare(0, 5, "<?xml") != 0) return std::string();
    const size_t end = bytes.find("?>");
    const size_t at = bytes.find("encoding", 0);
    if (end == std::string::npos || at == std::string::npos || at > end) return std::string();
    const size_t quote = bytes.find_first_of("\"'", at);
    if (quote == std::string::npos || quote > end) return std::string();
    const size_t close = bytes.find(bytes[quote], quote + 1);
    if (close == std::string::npos || close > end) return std::string();
    std::string name = bytes.substr(quote + 1, close - quote - 1);
    for (char& c : name) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return name;
}

void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.path;
}

class PeerFile : public testing::TestWithParam<FileCase> {};

TEST_P(PeerFile, SameElementsAttributesAndTexts) {
    const FileCase& c = GetParam();
    std::error_code error;
    const auto size = std::filesystem::file_size(c.path, error);
    if (error) GTEST_SKIP() << c.path << ": not on this machine";
    if (size < 1024 || size > 3 * 1024 * 1024)
        GTEST_SKIP() << c.path << ": " << size << " bytes, out of range";
    std::ifstream in(c.path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() != size) GTEST_SKIP() << c.path << ": unreadable";
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) GTEST_SKIP() << c.path << ": begins with a byte-order mark";
    const std::string encoding = DeclaredEncoding(bytes);
    if (!encoding.empty() && encoding != "utf-8" && encoding != "us-ascii") {
        GTEST_SKIP() << c.path << ": declared encoding " << encoding;
    }
    ZString text;
    if (!Utf8ToUtf16(bytes, text)) GTEST_SKIP() << c.path << ": not valid UTF-8";
    {
        ParsedPeer probe;
        probe.doc =
            xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), c.path, "UTF-8", kPeerOptions);
        if (probe.doc == nullptr) GTEST_SKIP() << c.path << ": libxml2 rejects it";
    }
    CompareDocument(bytes, text, c.path);
}

INSTANTIATE_TEST_SUITE_P(PeerParser, PeerFile, testing::ValuesIn(kFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// --- values written by the attribute setter --------------------------------------------------------

// libxml2 normalises a literal tab, line feed or carriage return in an attribute value to a space, and
// keeps one written as a character reference: values set through the setter must read back whole.
TEST(PeerAttributeSetter, LibxmlReadsTheValuesAsSet) {
    const char* const kValues[] = {"line 1\r\nline 2", "tab\there",      "\n",           "\r",
                                   "\t\t \r\r\n\n",    "a\"b'c<d>&e\tf", "&#10; as text"};
    MarkupDocument document;
    ASSERT_TRUE(SetDocumentText(document, Z("<r><e/></r>").c_str()));
    document.cursor = Cursor{1, 2, 0, 1, 0, 0};
    for (size_t i = 0; i < std::size(kValues); ++i) {
        const ZString name = Z("v" + std::to_string(i));
        ASSERT_TRUE(SetAttribute(document, 2, name.c_str(), Z(kValues[i]).c_str()));
    }
    EXPECT_TRUE(HasSingleWellFormedRoot(document));
    // The text is ASCII: its UTF-8 bytes are its units.
    const std::string bytes(document.Text().begin(), document.Text().end());
    xmlInitParser();
    ParsedPeer peer;
    peer.doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "set.xml", "UTF-8", kPeerOptions);
    ASSERT_NE(peer.doc, nullptr) << bytes;
    const xmlNodePtr element = xmlDocGetRootElement(peer.doc)->children;
    ASSERT_NE(element, nullptr);
    for (size_t i = 0; i < std::size(kValues); ++i) {
        SCOPED_TRACE(Printable(Z(kValues[i])));
        const std::string name = "v" + std::to_string(i);
        EXPECT_EQ(
            Printable(TakeFromLibxml(xmlGetProp(element, reinterpret_cast<const xmlChar*>(name.c_str())))),
            Printable(Z(kValues[i])));
        EXPECT_EQ(Printable(GetAttribute(document, 2, Z(name).c_str())), Printable(Z(kValues[i])));
    }
}

}  // namespace
}  // namespace zeb
