// Existing documents: the main part is kept as a pugixml tree, read for its
// tables once, and changed in place for text boxes. Every other part of the
// package is carried over to a saved copy byte for byte.
//
// Parts are read with the prefixes Word and LibreOffice write (w:, wp:, wps:,
// a:, v:, mc:).

#include "platform/word/package.h"
#include "platform/word/word.h"

#include <QStringConverter>
#include <QStringDecoder>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string_view>

namespace kz::word {

namespace {

// A null pugixml node has an empty name, so a missing node matches no element name and callers
// need no check of their own.
bool is(const pugi::xml_node &n, const char *name) { return std::strcmp(n.name(), name) == 0; }

QString fromUtf8(const std::string &s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Elements whose content is no text of the paragraph that holds them.
bool skipped(const pugi::xml_node &n)
{
    // Three groups are kept out: property blocks, text that tracked changes have deleted or moved
    // away, and drawings, whose boxes hold text of their own. mc:Fallback repeats what mc:Choice
    // already says.
    static const char *const names[] = {"w:pPr",     "w:rPr",     "w:del",   "w:moveFrom",    "w:delText",
                                        "w:instrText", "w:drawing", "w:pict",  "w:object",      "mc:Fallback",
                                        "w:txbxContent", "w:fldData", "w:tcPr", "w:trPr",        "w:tblPr",
                                        "w:tblGrid", "w:sectPr"};
    for (const char *name : names)
        if (is(n, name))
            return true;
    return false;
}

// Appends to out without clearing it. Elements not named here, such as runs, hyperlinks and
// insertions, are descended into, so text is found at whatever level it is wrapped.
void inlineText(const pugi::xml_node &node, std::string &out)
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element || skipped(c))
            continue;
        const char *name = c.name();
        if (std::strcmp(name, "w:t") == 0) {
            out += c.text().get();
        } else if (std::strcmp(name, "w:tab") == 0 && is(node, "w:r")) {
            // Only a tab directly inside a run is a character. The same element name inside w:tabs
            // defines a tab stop.
            out += '\t';
        } else if (std::strcmp(name, "w:br") == 0 || std::strcmp(name, "w:cr") == 0) {
            // A missing w:type reads as an empty string, so a plain line break gives '\v', and so
            // does a column break. Only a page break gives '\f'.
            out += std::strcmp(c.attribute("w:type").value(), "page") == 0 ? '\f' : '\v';
        } else if (std::strcmp(name, "w:noBreakHyphen") == 0) {
            // The non-breaking property is lost here: the reader gets a plain ASCII hyphen.
            out += '-';
        } else if (std::strcmp(name, "mc:AlternateContent") == 0) {
            // Only the first choice is read. The alternatives describe the same content, so
            // reading more than one would repeat its text.
            if (pugi::xml_node choice = c.child("mc:Choice"))
                inlineText(choice, out);
        } else {
            inlineText(c, out);
        }
    }
}

// Paragraph texts of a block container (cell, text box), nested tables
// flattened into it, joined by "\r".
void blockParagraphs(const pugi::xml_node &node, std::string &out, bool &first)
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element || skipped(c))
            continue;
        // The separator goes before each paragraph but the first. A cell with "A" and a nested
        // table holding "B" gives "A\rB", and two empty paragraphs give "\r".
        if (is(c, "w:p")) {
            if (!first)
                out += '\r';
            first = false;
            inlineText(c, out);
        } else {
            // Tables, rows, cells and content controls land here. They share the caller's first
            // flag, so the separator is right across nesting levels too.
            blockParagraphs(c, out, first);
        }
    }
}

// A null container gives an empty string, since a null node has no children. A caller cannot tell
// that from a container whose only paragraph is empty.
std::string joinedText(const pugi::xml_node &container)
{
    std::string s;
    bool first = true;
    blockParagraphs(container, s, first);
    return s;
}

// These elements may stand around paragraphs, tables, rows or cells without being a level of the
// table structure, so forChildren looks through them.
bool wrapper(const pugi::xml_node &n)
{
    return is(n, "w:sdt") || is(n, "w:sdtContent") || is(n, "w:customXml") || is(n, "w:smartTag");
}

// Calls f in document order for children called name, also those inside wrappers. It does not look
// inside a match or inside other elements, so a table nested in a cell is not reported as a table
// of the body.
template <typename F>
void forChildren(const pugi::xml_node &parent, const char *name, F f)
{
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        if (is(c, name))
            f(c);
        else if (wrapper(c))
            forChildren(c, name, f);
    }
}

// Content types of the main part of a Word document (ASCII lower case).
bool mainContentType(const std::string &type)
{
    // The comparison is exact, so the caller must lower the case first, as open() does with
    // asciiLower. Templates count as documents, with or without macros.
    static const char *const types[] = {
        "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml",
        "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml",
        "application/vnd.ms-word.document.macroenabled.main+xml",
        "application/vnd.ms-word.template.macroenabledtemplate.main+xml"};
    for (const char *t : types)
        if (type == t)
            return true;
    return false;
}

// Whether a text of the parsed tree is whole UTF-8: no byte outside a
// character, no overlong form, no half of a surrogate pair, nothing past
// U+10FFFF. pugixml copies the bytes of a UTF-8 part as they are and writes
// a character reference to a surrogate or past Unicode as such bytes, which
// would reach the user as "???".
bool wholeUtf8(const char *text)
{
    // Unsigned bytes are needed here: where char is signed, bytes from 0x80 up would be negative
    // and fail the range tests below.
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    while (*p) {
        const unsigned c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        // The lead byte sets the length. C0 and C1 could only start overlong forms, F5 and above
        // lie past U+10FFFF, and 80 to BF are continuation bytes, so they all give 0 and are
        // refused.
        const int len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (len == 0)
            return false;
        // The shift leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four. For E4 B8 AD, cp goes 0x4, 0x138, 0x4E2D.
        char32_t cp = c & (0x7Fu >> len);
        for (int k = 1; k < len; ++k) {
            if ((p[k] & 0xC0) != 0x80)  // also the terminating NUL
                return false;
            cp = (cp << 6) | (p[k] & 0x3Fu);
        }
        // Two-byte forms need no test here, because a lead byte of C2 or more already gives at
        // least U+0080.
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        p += len;
    }
    return true;
}

// Whether XML text holds a character reference to NUL ("&#0;", "&#x00;"):
// pugixml ends the text there, so whatever follows would be lost unseen.
bool nulReference(std::string_view xml)
{
    // Looks for "&#", an optional x, one or more zeros and ";". In "&#x00;" both zeros are passed
    // and ";" follows, so it matches. In "&#10;" the scan stops at 1, and "&#;" has no digit, so
    // neither does.
    for (std::size_t i = xml.find("&#"); i != std::string_view::npos; i = xml.find("&#", i + 2)) {
        std::size_t j = i + 2;
        if (j < xml.size() && (xml[j] == 'x' || xml[j] == 'X'))
            ++j;
        const std::size_t digits = j;
        while (j < xml.size() && xml[j] == '0')
            ++j;
        if (j > digits && j < xml.size() && xml[j] == ';')
            return true;
    }
    return false;
}

// The same for a part in another encoding than UTF-8 (UTF-16 or UTF-32,
// which pugixml reads too), looked at as UTF-8.
bool nulReferenceInPart(const std::string &data)
{
    const QByteArrayView bytes(data.data(), static_cast<qsizetype>(data.size()));
    // The '<' that starts an XML part lets Qt recognise UTF-16 or UTF-32 even without a byte order
    // mark. If nothing is recognised, the bytes are searched as they are.
    const auto encoding = QStringConverter::encodingForData(bytes, u'<');
    if (!encoding || *encoding == QStringConverter::Utf8)
        return nulReference(data);
    QStringDecoder decode(*encoding);
    const QByteArray utf8 = QString(decode(bytes)).toUtf8();
    return nulReference(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

// Parses a part of the package. The walks of this file recurse along the
// element nesting, and so does pugixml when it removes a node, so a part
// nested deeper than kMaxDepth is refused here, before anything walks it
// (pugixml's own parsing, traversal and freeing do not recurse). With
// wholeText, a part whose texts or attribute values pugixml could not read
// as the characters they are (a NUL, half a character, bytes that are no
// UTF-8, none of which XML allows) is refused too: its texts are what the
// reader hands out.
enum class Parsed { Ok, Bad, TooDeep, BadText };

Parsed parsePart(pugi::xml_document &doc, const std::string &data, unsigned options = pugi::parse_default,
                 bool wholeText = false)
{
    // This must look at the raw bytes before parsing. In the tree the text would simply end at the
    // NUL and show no trace of it.
    if (wholeText && nulReferenceInPart(data))
        return Parsed::BadText;
    // load_buffer works on its own copy, so the caller may release data once this returns.
    // Whatever the part's encoding, the tree holds UTF-8.
    if (!doc.load_buffer(data.data(), data.size(), options))
        return Parsed::Bad;
    struct Walk : pugi::xml_tree_walker {
        bool wholeText = false;
        bool tooDeep = false;
        bool badText = false;
        bool for_each(pugi::xml_node &n) override
        {
            // depth() counts from 0 for the root element.
            tooDeep = n.type() == pugi::node_element && depth() >= detail::kMaxDepth;
            if (wholeText && !tooDeep) {
                // For text nodes the value is the text, and for elements it is empty, so one test
                // serves both. Attributes are then checked until the first bad one.
                badText = !wholeUtf8(n.value());
                for (pugi::xml_attribute a = n.first_attribute(); a && !badText; a = a.next_attribute())
                    badText = !wholeUtf8(a.value());
            }
            // Returning false ends the traversal, so the flags keep the result of the node that
            // failed.
            return !tooDeep && !badText;
        }
    } walker;
    walker.wholeText = wholeText;
    doc.traverse(walker);
    if (walker.tooDeep || walker.badText) {
        // The tree is emptied, so a caller that goes on after a refusal finds no nodes rather than
        // a document it must not walk.
        doc.reset();
        return walker.tooDeep ? Parsed::TooDeep : Parsed::BadText;
    }
    return Parsed::Ok;
}

// ---- lengths and VML styles ----

double emuToPt(const char *text) { return std::strtod(text, nullptr) / 12700.0; }

std::string emuText(double pt) { return std::to_string(std::llround(pt * 12700.0)); }

std::string ptText(double pt)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.2f", pt);
    std::string s = buf;
    // Stripping zeros stops at the decimal point, so zeros of the whole part survive: "100.00"
    // becomes "100." and then "100pt", and "12.50" becomes "12.5pt".
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s + "pt";
}

// strtod leaves end at the first character after the number, and the rest is the unit. "2.54cm"
// gives 72, and "96px" gives 72 as well. Text without a number gives 0.
double cssLengthPt(const std::string &v)
{
    char *end = nullptr;
    double n = std::strtod(v.c_str(), &end);
    std::string unit = end ? std::string(end) : std::string();
    unit.erase(std::remove(unit.begin(), unit.end(), ' '), unit.end());
    if (unit == "pt") return n;
    if (unit == "in") return n * 72;
    if (unit == "cm") return n * 72 / 2.54;
    if (unit == "mm") return n * 72 / 25.4;
    if (unit == "pc") return n * 12;
    if (unit == "emu") return n / 12700;
    return n * 0.75;  // px, or no unit
}

using Style = std::vector<std::pair<std::string, std::string>>;

// Text of nothing but white space must return early, because there is no first character to cut
// from.
std::string trimmed(std::string s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Splits at ';' and then at the first ':', so a value may contain further colons. Items without a
// colon are dropped. The result is a list and not a map, so properties unknown to this code are
// written back in their old order by styleText.
Style parseStyle(const char *css)
{
    Style st;
    std::stringstream ss{std::string(css)};
    std::string item;
    while (std::getline(ss, item, ';')) {
        auto colon = item.find(':');
        if (colon == std::string::npos)
            continue;
        st.emplace_back(trimmed(item.substr(0, colon)), trimmed(item.substr(colon + 1)));
    }
    return st;
}

std::string styleText(const Style &st)
{
    std::string s;
    for (const auto &[k, v] : st) {
        if (!s.empty())
            s += ';';
        s += k + ':' + v;
    }
    return s;
}

// The pointer goes into st and is valid only until st is changed. Keys are compared exactly, case
// included.
const std::string *styleGet(const Style &st, const std::string &key)
{
    for (const auto &kv : st)
        if (kv.first == key)
            return &kv.second;
    return nullptr;
}

// Changes the first entry of that key, the one styleGet reads, and leaves its place in the list. A
// new key goes to the end.
void styleSet(Style &st, const std::string &key, const std::string &value)
{
    for (auto &kv : st)
        if (kv.first == key) {
            kv.second = value;
            return;
        }
    st.emplace_back(key, value);
}

void styleErase(Style &st, const std::string &key)
{
    // Unlike styleSet this covers every entry of the key, so a repeated one cannot take effect
    // after the removal.
    st.erase(std::remove_if(st.begin(), st.end(), [&](const auto &kv) { return kv.first == key; }), st.end());
}

// ---- run properties in schema order ----

int rPrOrder(const char *name)
{
    // The position in this list is the rank that rPrChild compares, so an entry put in the wrong
    // place would make it write elements out of order.
    static const char *const order[] = {
        "w:ins",     "w:del",     "w:moveFrom", "w:moveTo",  "w:rStyle",   "w:rFonts", "w:b",       "w:bCs",
        "w:i",       "w:iCs",     "w:caps",     "w:smallCaps", "w:strike", "w:dstrike", "w:outline", "w:shadow",
        "w:emboss",  "w:imprint", "w:noProof",  "w:snapToGrid", "w:vanish", "w:webHidden", "w:color", "w:spacing",
        "w:w",       "w:kern",    "w:position", "w:sz",      "w:szCs",     "w:highlight", "w:u",     "w:effect",
        "w:bdr",     "w:shd",     "w:fitText",  "w:vertAlign", "w:rtl",    "w:cs",     "w:em",      "w:lang",
        "w:eastAsianLayout", "w:specVanish", "w:oMath"};
    for (std::size_t i = 0; i < sizeof order / sizeof *order; ++i)
        if (std::strcmp(order[i], name) == 0)
            return static_cast<int>(i);
    // Unknown names rank after all known ones. That suits w:rPrChange, which must stay last:
    // whatever is added goes before it.
    return 1000;
}

// The child `name` of rPr, created at its place in the schema's order.
pugi::xml_node rPrChild(pugi::xml_node rPr, const char *name)
{
    if (pugi::xml_node n = rPr.child(name))
        return n;
    const int mine = rPrOrder(name);
    // Inserts before the first child of a higher rank. For w:sz (27) in an rPr holding w:b (6) and
    // w:u (30), w:b is passed and w:sz goes before w:u.
    for (pugi::xml_node c = rPr.first_child(); c; c = c.next_sibling())
        if (rPrOrder(c.name()) > mine)
            return rPr.insert_child_before(name, c);
    return rPr.append_child(name);
}

// rPr of a run (first child) or of a paragraph mark (last child of pPr, but
// before a w:sectPr or w:pPrChange that may follow it).
pugi::xml_node ensureRunPr(pugi::xml_node run)
{
    if (pugi::xml_node r = run.child("w:rPr"))
        return r;
    return run.prepend_child("w:rPr");
}

pugi::xml_node ensureMarkPr(pugi::xml_node p)
{
    // Paragraph properties must come before the runs, so a new pPr is prepended and not appended.
    pugi::xml_node pPr = p.child("w:pPr");
    if (!pPr)
        pPr = p.prepend_child("w:pPr");
    if (pugi::xml_node r = pPr.child("w:rPr"))
        return r;
    // The schema puts w:sectPr before w:pPrChange, so w:sectPr is tried first. With both present,
    // w:rPr has to stand before the two of them.
    for (const char *after : {"w:sectPr", "w:pPrChange"})
        if (pugi::xml_node n = pPr.child(after))
            return pPr.insert_child_before("w:rPr", n);
    return pPr.append_child("w:rPr");
}

// Turns the control characters that inlineText produces for tabs and line breaks back into
// elements: "a\tb" becomes w:t "a", w:tab, w:t "b". The caller adds any w:rPr first, as it must
// precede the text.
void appendRunText(pugi::xml_node run, const std::string &text)
{
    std::size_t start = 0;
    // Writes text from start up to end. An empty piece, as between two tabs, creates no w:t.
    // Without xml:space="preserve", spaces at either end of a piece could be dropped on reading.
    auto flush = [&](std::size_t end) {
        if (end > start) {
            pugi::xml_node t = run.append_child("w:t");
            t.append_attribute("xml:space") = "preserve";
            t.text().set(text.substr(start, end - start).c_str());
        }
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\t' || text[i] == '\v') {
            flush(i);
            run.append_child(text[i] == '\t' ? "w:tab" : "w:br");
            start = i + 1;
        }
    }
    flush(text.size());
}

}  // namespace

// ---------------------------------------------------------------------------

bool ReadTable::hasCell(int row, int col) const
{
    // Rows and columns count from 1. Rows may differ in length, so the column is checked against
    // its own row and not against the widest one. A cell covered by a vertical merge counts as
    // absent.
    if (row < 1 || row > rows())
        return false;
    const auto &r = cells_[static_cast<std::size_t>(row - 1)];
    return col >= 1 && col <= static_cast<int>(r.size()) && !r[static_cast<std::size_t>(col - 1)].covered;
}

QString ReadTable::cellText(int row, int col) const
{
    // The check also guards the unchecked indexing below it.
    if (!hasCell(row, col))
        throw Error(Error::Kind::NoSuchCell, QStringLiteral("表格中没有第%1行第%2列的单元格。").arg(row).arg(col));
    return cells_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)].text;
}

// One text box of the main text, as handles into the owner's tree. A box kept by findBoxes has
// wsp, vshape or both, and anchor is set exactly when wsp is. Values are read from the DrawingML
// form if there is one, while changes go to both, so that they stay equal whichever a program
// shows.
struct TextBox::Impl {
    // This pointer survives a move of the OpenedDocument, since only the unique_ptr to its Impl
    // changes hands and the Impl stays where it is.
    OpenedDocument::Impl *owner = nullptr;
    pugi::xml_node anchor;  // wp:anchor of the DrawingML form
    pugi::xml_node wsp;     // wps:wsp
    pugi::xml_node vshape;  // the VML form (alone, or the fallback)

    pugi::xml_node primaryContent() const
    {
        if (wsp)
            return wsp.child("wps:txbx").child("w:txbxContent");
        return vshape.child("v:textbox").child("w:txbxContent");
    }
    // Lists the content of each form that has one, DrawingML first. It may be empty, as a shape
    // can lack a w:txbxContent.
    std::vector<pugi::xml_node> contents() const
    {
        std::vector<pugi::xml_node> out;
        if (wsp)
            if (pugi::xml_node c = wsp.child("wps:txbx").child("w:txbxContent"))
                out.push_back(c);
        if (vshape)
            if (pugi::xml_node c = vshape.child("v:textbox").child("w:txbxContent"))
                out.push_back(c);
        return out;
    }
    Style vmlStyle() const { return parseStyle(vshape.attribute("style").value()); }
    void setVmlStyle(const Style &st)
    {
        pugi::xml_attribute a = vshape.attribute("style");
        if (!a)
            a = vshape.append_attribute("style");
        a.set_value(styleText(st).c_str());
    }
    // Reads key and falls back to alt only when key is absent. With neither in the style the
    // length is 0.
    double vmlLength(const char *key, const char *alt = nullptr) const
    {
        const Style st = vmlStyle();
        const std::string *v = styleGet(st, key);
        if (!v && alt)
            v = styleGet(st, alt);
        return v ? cssLengthPt(*v) : 0;
    }
    void setPosition(bool horizontal, double pt);
    void setSize(bool horizontal, double pt);
};

// State behind an opened document. The boxes hold handles into doc and pointers to this object, so
// all three live and die together. After open() the entry at mainIndex has no data of its own, and
// doc is the only copy of that part.
struct OpenedDocument::Impl {
    QString path;
    ReadLimits limits;
    std::vector<detail::ZipEntry> entries;
    std::size_t mainIndex = 0;
    pugi::xml_document doc;
    std::vector<ReadTable> tables;
    bool boxesFound = false;
    std::vector<std::unique_ptr<TextBox::Impl>> boxes;

    // Styles, read when a font size is first asked for.
    bool stylesRead = false;
    // In half points, so 20 is 10 pt. It is the answer when the styles part is absent, unreadable
    // or names no size.
    int defaultHalfPoints = 20;
    std::string defaultParaStyle;
    // A size of 0 means that the style sets none and its base has to be asked.
    std::map<std::string, std::pair<int, std::string>> styles;  // id -> (sz, basedOn)

    void readTables();
    void findBoxes(pugi::xml_node node);
    void readStyles();
    int styleHalfPoints(std::string id);
};

void OpenedDocument::Impl::readTables()
{
    // Every table, row and cell costs memory whatever its text, so they all
    // count against one budget.
    std::size_t used = 0;
    // Each table, row and cell costs one unit, so a table of 2 rows and 3 columns costs 1 + 2 + 6
    // = 9. The count runs on over all tables, and it is raised before memory is taken for the
    // item.
    auto spend = [&] {
        if (++used > limits.tableCells)
            throw Error(Error::Kind::TooLarge,
                        QStringLiteral("文档“%1”中的表格太大（超过%2个单元格），无法读取。")
                            .arg(detail::fileName(path))
                            .arg(limits.tableCells));
    };
    pugi::xml_node body = doc.child("w:document").child("w:body");
    // Tables nested in cells do not become entries of their own: their text is already part of the
    // cell that holds them.
    forChildren(body, "w:tbl", [&](pugi::xml_node tbl) {
        spend();
        ReadTable t;
        forChildren(tbl, "w:tr", [&](pugi::xml_node tr) {
            spend();
            // The reference stays valid while the cells are read, because no further row is added
            // to t until this row is done.
            auto &row = t.cells_.emplace_back();
            forChildren(tr, "w:tc", [&](pugi::xml_node tc) {
                spend();
                ReadTable::Slot s;
                pugi::xml_node vm = tc.child("w:tcPr").child("w:vMerge");
                // A vMerge with "restart" starts a merged cell. One with another value, or with
                // none, continues the cell above and is covered. It still takes a slot, so the
                // cells after it keep their column numbers.
                s.covered = vm && std::strcmp(vm.attribute("w:val").value(), "restart") != 0;
                if (!s.covered)
                    s.text = fromUtf8(joinedText(tc));
                row.push_back(std::move(s));
            });
            // Rows may be uneven, so the table is as wide as its longest row. Width is counted in
            // cell elements.
            t.columns_ = std::max(t.columns_, static_cast<int>(row.size()));
        });
        tables.push_back(std::move(t));
    });
}

// Walks the whole main text, tables included, and adds boxes in document order. It must run only
// once, since a second run would append each box again.
void OpenedDocument::Impl::findBoxes(pugi::xml_node node)
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        if (is(c, "mc:AlternateContent") || is(c, "w:drawing") || is(c, "w:pict")) {
            auto box = std::make_unique<TextBox::Impl>();
            box->owner = this;
            pugi::xml_node drawing = is(c, "w:drawing") ? c : pugi::xml_node();
            pugi::xml_node pict = is(c, "w:pict") ? c : pugi::xml_node();
            if (is(c, "mc:AlternateContent")) {
                // The first choice that holds a drawing is used. The VML fallback is kept beside
                // it as a second form of the same box, so that later changes reach both.
                for (pugi::xml_node ch = c.child("mc:Choice"); ch; ch = ch.next_sibling("mc:Choice"))
                    if (!drawing)
                        drawing = ch.child("w:drawing");
                pict = c.child("mc:Fallback").child("w:pict");
                if (!drawing && !pict)
                    pict = c.child("mc:Choice").child("w:pict");
            }
            if (drawing) {
                pugi::xml_node anchor = drawing.child("wp:anchor");
                // Asking a null node for a child gives another null node, so the chain needs no
                // checks. An inline drawing has no wp:anchor and ends up null here.
                pugi::xml_node wsp = anchor.child("a:graphic").child("a:graphicData").child("wps:wsp");
                // Word marks its text boxes txBox="1"; LibreOffice saves its
                // text boxes as plain rectangles holding text, so those count
                // too, or a template edited there would lose its variables.
                const bool txBox = std::strcmp(wsp.child("wps:cNvSpPr").attribute("txBox").value(), "1") == 0;
                pugi::xml_node geom = wsp.child("wps:spPr").child("a:prstGeom");
                // Only the plain rectangle counts without the txBox mark. A shape with no geometry
                // at all is taken as one, a shape with a custom outline is not.
                const bool rect = !wsp.child("wps:spPr").child("a:custGeom") &&
                                  (!geom || std::strcmp(geom.attribute("prst").value(), "rect") == 0);
                if (anchor && wsp && wsp.child("wps:txbx") && (txBox || rect)) {
                    box->anchor = anchor;
                    box->wsp = wsp;
                }
            }
            if (pict) {
                // The first child with a v:textbox decides, whether it qualifies or not. Children
                // without one, such as shape type definitions, are passed over.
                for (pugi::xml_node s = pict.first_child(); s; s = s.next_sibling()) {
                    if (!s.child("v:textbox"))
                        continue;
                    const bool textBox = std::strcmp(s.attribute("type").value(), "#_x0000_t202") == 0 ||
                                         std::strcmp(s.attribute("o:spt").value(), "202") == 0 || is(s, "v:rect");
                    const Style st = parseStyle(s.attribute("style").value());
                    // Only a shape placed with position:absolute floats. One that runs in line
                    // with the text has no position for setLeft and setTop to change.
                    const std::string *pos = styleGet(st, "position");
                    if (textBox && pos && *pos == "absolute")
                        box->vshape = s;
                    break;
                }
                // The fallback of a DrawingML shape that is no text box is
                // not one either.
                if (drawing && !box->wsp)
                    box->vshape = pugi::xml_node();
            }
            if (box->wsp || box->vshape)
                boxes.push_back(std::move(box));
            continue;  // nothing inside a shape is a shape of the main text
        }
        findBoxes(c);
    }
}

void OpenedDocument::Impl::readStyles()
{
    // Set before anything can fail, so a missing or damaged styles part is tried once and not
    // again on each size asked for. In that case the defaults stand.
    stylesRead = true;
    // The styles part sits beside the main part in every document we know.
    std::string dir = detail::partKey(entries[mainIndex].name);
    // "word/document.xml" leaves "word/". For a name without a slash, rfind gives npos, and adding
    // 1 wraps to 0, so the directory is empty.
    dir = dir.substr(0, dir.rfind('/') + 1);
    const detail::ZipEntry *part = nullptr;
    for (const auto &e : entries)
        if (detail::partKey(e.name) == dir + "styles.xml")
            part = &e;
    if (!part)
        return;
    pugi::xml_document st;
    // Unlike in open(), a part that cannot be parsed is no error: only font sizes depend on it,
    // and they fall back to the default.
    if (parsePart(st, part->data) != Parsed::Ok)
        return;
    pugi::xml_node root = st.child("w:styles");
    pugi::xml_node sz = root.child("w:docDefaults").child("w:rPrDefault").child("w:rPr").child("w:sz");
    // A w:sz without a value keeps the present default, and zero or a negative number is raised to
    // 1, so the default is always positive.
    if (sz)
        defaultHalfPoints = std::max(1, sz.attribute("w:val").as_int(defaultHalfPoints));
    for (pugi::xml_node s = root.child("w:style"); s; s = s.next_sibling("w:style")) {
        const std::string id = s.attribute("w:styleId").value();
        const int half = s.child("w:rPr").child("w:sz").attribute("w:val").as_int(0);
        styles[id] = {half, s.child("w:basedOn").attribute("w:val").value()};
        if (std::strcmp(s.attribute("w:type").value(), "paragraph") == 0 && s.attribute("w:default").as_bool())
            defaultParaStyle = id;
    }
}

// Follows basedOn until a style sets a size. A style with 0 based on one with 28 gives 28, which
// is 14 pt. An empty id stands for the default paragraph style.
int OpenedDocument::Impl::styleHalfPoints(std::string id)
{
    if (!stylesRead)
        readStyles();
    if (id.empty())
        id = defaultParaStyle;
    // Styles in a damaged file may be based on each other in a circle. The limit of 32 steps ends
    // that, and the default size is returned.
    for (int guard = 0; guard < 32 && !id.empty(); ++guard) {
        auto it = styles.find(id);
        if (it == styles.end())
            break;
        if (it->second.first > 0)
            return it->second.first;
        id = it->second.second;
    }
    return defaultHalfPoints;
}

OpenedDocument::OpenedDocument() : d(std::make_unique<Impl>()) {}
OpenedDocument::~OpenedDocument() = default;
// Text boxes already handed out stay usable after a move and then belong to the new object,
// because the Impl itself does not move.
OpenedDocument::OpenedDocument(OpenedDocument &&) noexcept = default;
OpenedDocument &OpenedDocument::operator=(OpenedDocument &&) noexcept = default;

// Reads the package, settles which part is the main one, parses it and reads its tables. Any
// failure throws, so a caller never receives a half-read document.
OpenedDocument OpenedDocument::open(const QString &path, const ReadLimits &limits)
{
    OpenedDocument od;
    Impl &m = *od.d;
    m.path = path;
    m.limits = limits;
    m.entries = detail::readPackage(path, limits);
    const QString name = detail::fileName(path);
    auto missing = [&] {
        return Error(Error::Kind::MissingPart,
                     QStringLiteral("“%1”缺少Word文档的组成部分，不是有效的Word文档（.docx）。").arg(name));
    };
    auto damaged = [&] {
        return Error(Error::Kind::Damaged, QStringLiteral("文档“%1”已损坏，无法读取。").arg(name));
    };
    auto parse = [&](pugi::xml_document &doc, const detail::ZipEntry &e, unsigned options, bool wholeText = false) {
        switch (parsePart(doc, e.data, options, wholeText)) {
        case Parsed::Ok: return;
        case Parsed::Bad: throw damaged();
        case Parsed::TooDeep:
            throw Error(Error::Kind::TooLarge, QStringLiteral("文档“%1”的内容嵌套太深（超过%2层），无法读取。")
                                                   .arg(name)
                                                   .arg(detail::kMaxDepth));
        case Parsed::BadText:
            throw Error(Error::Kind::Damaged,
                        QStringLiteral("文档“%1”含有无法读取的字符（空字符、半个字符或乱码），已损坏，无法读取。").arg(name));
        }
    };
    // Part names are unique in this form (readPackage refuses the rest).
    std::map<std::string, std::size_t> byKey;
    for (std::size_t i = 0; i < m.entries.size(); ++i)
        byKey.emplace(detail::partKey(m.entries[i].name), i);
    // The pointers lead into m.entries. They hold because entries are neither added nor removed
    // after readPackage.
    auto find = [&](const std::string &key) -> const detail::ZipEntry * {
        auto it = byKey.find(key);
        return it == byKey.end() ? nullptr : &m.entries[it->second];
    };

    const detail::ZipEntry *types = find("[content_types].xml");
    if (!types)
        throw missing();
    pugi::xml_document ct;
    parse(ct, *types, pugi::parse_default);

    // The main part is the package's officeDocument relationship. Every part
    // that claims to be one, by relationship or by content type, is counted:
    // with two, a saved copy would carry our changes in one while Word reads
    // the other.
    std::set<std::string> claims;
    // A package without this part is not refused here: the content types alone can still name the
    // main part.
    if (const detail::ZipEntry *rels = find("_rels/.rels")) {
        pugi::xml_document r;
        parse(r, *rels, pugi::parse_default);
        for (pugi::xml_node rel = r.child("Relationships").child("Relationship"); rel;
             rel = rel.next_sibling("Relationship")) {
            const std::string_view type = rel.attribute("Type").value();
            // Only the end of the type is compared, so the transitional and the strict namespace
            // both match. An external target is no part of this package.
            if (type.ends_with("/officeDocument") && std::strcmp(rel.attribute("TargetMode").value(), "External") != 0)
                claims.insert(detail::partKey(rel.attribute("Target").value()));
        }
    }
    // emplace keeps the first entry of a repeated key and ignores later ones.
    std::map<std::string, std::string> defaults, overrides;
    for (pugi::xml_node n = ct.child("Types").first_child(); n; n = n.next_sibling()) {
        if (is(n, "Default"))
            defaults.emplace(detail::asciiLower(n.attribute("Extension").value()),
                             detail::asciiLower(n.attribute("ContentType").value()));
        else if (is(n, "Override"))
            overrides.emplace(detail::partKey(n.attribute("PartName").value()),
                              detail::asciiLower(n.attribute("ContentType").value()));
    }
    for (const auto &[key, index] : byKey) {
        auto it = overrides.find(key);
        const std::size_t slash = key.rfind('/');
        const std::size_t dot = key.rfind('.');
        // A dot counts only in the last segment of the name: "word/document.xml" gives "xml", but
        // "a.b/c" gives an empty extension.
        const std::string ext = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                                    ? std::string()
                                    : key.substr(dot + 1);
        // An Override for the part itself wins over the Default of its extension.
        const std::string *type = nullptr;
        if (it != overrides.end())
            type = &it->second;
        else if (auto d = defaults.find(ext); d != defaults.end())
            type = &d->second;
        if (type && mainContentType(*type))
            claims.insert(key);
    }
    // The set holds each part once, so a part claimed by both its relationship and its content
    // type is still a single claim.
    if (claims.empty())
        claims.insert("word/document.xml");  // where every producer puts it
    if (claims.size() > 1)
        throw Error(Error::Kind::Damaged,
                    QStringLiteral("文档“%1”含有不止一个正文部分，无法确定应读取哪一个。").arg(name));

    const detail::ZipEntry *main = find(*claims.begin());
    if (!main)
        throw missing();
    // main points into the entries vector, so the difference of the pointers is its index.
    m.mainIndex = static_cast<std::size_t>(main - m.entries.data());
    // The declaration is kept so that saving writes it back. White space is kept where it is an
    // element's only content: without that, a run holding a single space would lose it and two
    // words would join. Only this part has its characters checked, as it supplies the texts.
    parse(m.doc, *main, pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single, true);
    if (!m.doc.child("w:document").child("w:body"))
        throw missing();
    // The tree holds the part now; a saved copy writes it from there.
    std::string().swap(m.entries[m.mainIndex].data);
    m.readTables();
    return od;
}

const std::vector<ReadTable> &OpenedDocument::tables() const { return d->tables; }

// The search runs on the first call. Later calls hand out the same boxes, so changes made through
// one TextBox show in another for the same box. None of them may be used after the document is
// gone.
std::vector<TextBox> OpenedDocument::textBoxes()
{
    if (!d->boxesFound) {
        d->boxesFound = true;
        d->findBoxes(d->doc.child("w:document").child("w:body"));
    }
    std::vector<TextBox> out;
    for (auto &b : d->boxes)
        out.push_back(TextBox(b.get()));
    return out;
}

void OpenedDocument::saveAs(const QString &path)
{
    // pugixml delivers the output in pieces, so each call has to append.
    struct Writer : pugi::xml_writer {
        std::string s;
        void write(const void *data, size_t size) override { s.append(static_cast<const char *>(data), size); }
    } w;
    // Raw format adds no line breaks or indentation to the part.
    d->doc.save(w, "", pugi::format_raw, pugi::encoding_utf8);
    // Works on a copy of the entries, so the main part's entry in d stays empty and the document
    // can be changed and saved again.
    std::vector<detail::ZipEntry> entries = d->entries;
    entries[d->mainIndex].data = std::move(w.s);
    detail::writePackage(path, entries);
}

// ---------------------------------------------------------------------------
// Text boxes

QString TextBox::text() const { return fromUtf8(joinedText(d->primaryContent())); }

// Only ordinary spaces are cut from the ends. Tabs, line breaks and "\r" between paragraphs stay
// part of the name, and a box of nothing but spaces has an empty one.
QString TextBox::name() const
{
    QString t = text();
    qsizetype b = 0, e = t.size();
    while (b < e && t[b] == u' ')
        ++b;
    while (e > b && t[e - 1] == u' ')
        --e;
    return t.mid(b, e - b);
}

// In points from whatever the shape is positioned against, which need not be the page. A DrawingML
// box placed by alignment has no offset and gives 0.
double TextBox::left() const
{
    if (d->anchor) {
        pugi::xml_node off = d->anchor.child("wp:positionH").child("wp:posOffset");
        return off ? emuToPt(off.text().get()) : 0;
    }
    return d->vmlLength("margin-left", "left");
}

double TextBox::top() const
{
    if (d->anchor) {
        pugi::xml_node off = d->anchor.child("wp:positionV").child("wp:posOffset");
        return off ? emuToPt(off.text().get()) : 0;
    }
    // The same two keys, in the same order of preference, as setPosition uses for writing.
    return d->vmlLength("margin-top", "top");
}

// Taken from the anchor's extent and not from the shape's own a:ext. setSize writes both.
double TextBox::width() const
{
    if (d->anchor)
        return emuToPt(d->anchor.child("wp:extent").attribute("cx").value());
    return d->vmlLength("width");
}

double TextBox::height() const
{
    if (d->anchor)
        return emuToPt(d->anchor.child("wp:extent").attribute("cy").value());
    return d->vmlLength("height");
}

// Looks at the first paragraph only: first the size on its run, then, if there is no run, the size
// on the paragraph mark, and last the paragraph's style. Sizes are stored in half points, so a
// w:sz of 21 gives 10.5.
double TextBox::fontSize() const
{
    pugi::xml_node content = d->primaryContent();
    pugi::xml_node p = content.find_node([](pugi::xml_node n) { return is(n, "w:p"); });
    if (!p)
        return d->owner->styleHalfPoints(std::string()) / 2.0;
    // A run with text is preferred, since the first run may hold only a tab or a drawing.
    pugi::xml_node run = p.find_node([](pugi::xml_node n) { return is(n, "w:r") && n.child("w:t"); });
    if (!run)
        run = p.find_node([](pugi::xml_node n) { return is(n, "w:r"); });
    if (run)
        if (pugi::xml_node sz = run.child("w:rPr").child("w:sz"))
            return sz.attribute("w:val").as_int() / 2.0;
    // The size of the paragraph mark does not apply to the text of a run, so it counts only in a
    // paragraph without runs.
    if (pugi::xml_node sz = p.child("w:pPr").child("w:rPr").child("w:sz"); sz && !run)
        return sz.attribute("w:val").as_int() / 2.0;
    return d->owner->styleHalfPoints(p.child("w:pPr").child("w:pStyle").attribute("w:val").value()) / 2.0;
}

// Each form of the box gets one new paragraph per line. The first old paragraph gives the
// paragraph properties, and its first run with text gives the run properties, so mixed formatting
// inside the old text is not kept.
void TextBox::setText(const QString &text)
{
    const std::vector<std::string> lines = detail::paragraphsOf(text);
    for (pugi::xml_node content : d->contents()) {
        pugi::xml_node p0 = content.find_node([](pugi::xml_node n) { return is(n, "w:p"); });
        pugi::xml_node pPr = p0.child("w:pPr");
        pugi::xml_node r0;
        if (p0) {
            r0 = p0.find_node([](pugi::xml_node n) { return is(n, "w:r") && n.child("w:t"); });
            if (!r0)
                r0 = p0.find_node([](pugi::xml_node n) { return is(n, "w:r"); });
        }
        // A run without w:rPr means plain text, so the paragraph mark's properties are used only
        // when there is no run at all.
        pugi::xml_node rPr = r0 ? r0.child("w:rPr") : pPr.child("w:rPr");
        // Noted before the new paragraphs are appended, so the removal at the end takes the old
        // nodes alone.
        std::vector<pugi::xml_node> old;
        for (pugi::xml_node c = content.first_child(); c; c = c.next_sibling())
            old.push_back(c);
        for (const std::string &line : lines) {
            pugi::xml_node p = content.append_child("w:p");
            if (pPr)
                p.append_copy(pPr);
            // An empty line remains as a paragraph without a run, which keeps its height in the
            // box.
            if (line.empty())
                continue;
            pugi::xml_node r = p.append_child("w:r");
            if (rPr) {
                pugi::xml_node copy = r.append_copy(rPr);
                copy.set_name("w:rPr");
                // Revision marks of the paragraph mark are no run properties.
                for (const char *rev : {"w:ins", "w:del", "w:moveFrom", "w:moveTo", "w:rPrChange"})
                    while (pugi::xml_node n = copy.child(rev))
                        copy.remove_child(n);
            }
            appendRunText(r, line);
        }
        // Must come last: pPr and rPr are handles into these old nodes, and each new paragraph
        // copies from them.
        for (pugi::xml_node n : old)
            content.remove_child(n);
    }
}

// Sets the offset in each form the box has. What the offset is measured from stays as it was, so a
// value read by left() or top() can be written back unchanged.
void TextBox::Impl::setPosition(bool horizontal, double pt)
{
    if (anchor) {
        pugi::xml_node pos = anchor.child(horizontal ? "wp:positionH" : "wp:positionV");
        if (!pos) {
            // The anchor's children have a fixed order, with simplePos, positionH and positionV
            // one after the other.
            pos = anchor.insert_child_after(horizontal ? "wp:positionH" : "wp:positionV",
                                            horizontal ? anchor.child("wp:simplePos")
                                                       : anchor.child("wp:positionH"));
            pos.append_attribute("relativeFrom") = horizontal ? "column" : "paragraph";
        }
        // An alignment or a percentage stands in place of an offset, not beside it, so it has to
        // go before posOffset is written.
        for (const char *old : {"wp:align", "wp14:pctPosHOffset", "wp14:pctPosVOffset"})
            while (pugi::xml_node n = pos.child(old))
                pos.remove_child(n);
        pugi::xml_node off = pos.child("wp:posOffset");
        if (!off)
            off = pos.append_child("wp:posOffset");
        off.text().set(emuText(pt).c_str());
    }
    if (vshape) {
        Style st = vmlStyle();
        const std::string key = horizontal ? "margin-left" : "margin-top";
        const std::string alt = horizontal ? "left" : "top";
        // Writes to the key that vmlLength will read: "left" or "top" only if the style has that
        // one and lacks the margin, otherwise the margin.
        if (!styleGet(st, key) && styleGet(st, alt))
            styleSet(st, alt, ptText(pt));
        else
            styleSet(st, key, ptText(pt));
        // An alignment left in the style would compete with the offset just written.
        styleErase(st, horizontal ? "mso-position-horizontal" : "mso-position-vertical");
        setVmlStyle(st);
    }
}

void TextBox::Impl::setSize(bool horizontal, double pt)
{
    if (anchor) {
        pugi::xml_node extent = anchor.child("wp:extent");
        const char *attr = horizontal ? "cx" : "cy";
        if (!extent.attribute(attr))
            extent.append_attribute(attr);
        extent.attribute(attr).set_value(emuText(pt).c_str());
        // The shape repeats its size in its own transform, which has to agree with the anchor's
        // extent. A shape without a transform is left without one.
        pugi::xml_node ext = wsp.child("wps:spPr").child("a:xfrm").child("a:ext");
        if (ext) {
            if (!ext.attribute(attr))
                ext.append_attribute(attr);
            ext.attribute(attr).set_value(emuText(pt).c_str());
        }
        // A size relative to the page would win over the one just set.
        if (pugi::xml_node rel = anchor.child(horizontal ? "wp14:sizeRelH" : "wp14:sizeRelV"))
            anchor.remove_child(rel);
    }
    if (vshape) {
        Style st = vmlStyle();
        styleSet(st, horizontal ? "width" : "height", ptText(pt));
        // As with the relative sizes above, a percentage would override the fixed length.
        styleErase(st, horizontal ? "mso-width-percent" : "mso-height-percent");
        setVmlStyle(st);
    }
}

void TextBox::setLeft(double points) { d->setPosition(true, points); }
void TextBox::setTop(double points) { d->setPosition(false, points); }
void TextBox::setWidth(double points) { d->setSize(true, points); }
void TextBox::setHeight(double points) { d->setSize(false, points); }

namespace {

// Unlike forChildren this goes through all elements, and also inside a match, so runs of boxes
// nested in a run are found. Parents come before their children.
void collect(pugi::xml_node node, const char *name, std::vector<pugi::xml_node> &out)
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        if (is(c, name))
            out.push_back(c);
        collect(c, name, out);
    }
}

// Every run and every paragraph mark of the box's text, in all its forms.
// Formatting gives each of them property elements of its own, and boxes nest,
// so a box of a million empty paragraphs would cost gigabytes: a box holds a
// few lines of a form, and one with more than kMaxBoxParts is refused.
std::vector<pugi::xml_node> allRunProperties(const TextBox::Impl &box)
{
    std::vector<pugi::xml_node> props;
    for (pugi::xml_node content : box.contents()) {
        std::vector<pugi::xml_node> runs, paras;
        collect(content, "w:r", runs);
        collect(content, "w:p", paras);
        // The sum includes the elements already gathered from the other form, and it is checked
        // before this form is given any new ones.
        if (props.size() + runs.size() + paras.size() > detail::kMaxBoxParts)
            throw Error(Error::Kind::TooLarge,
                        QStringLiteral("文档中的文本框内容太多（超过%1段），无法修改。").arg(detail::kMaxBoxParts));
        for (pugi::xml_node r : runs)
            props.push_back(ensureRunPr(r));
        // Marks are formatted too, because the height of an empty paragraph comes from its mark.
        for (pugi::xml_node p : paras)
            props.push_back(ensureMarkPr(p));
    }
    return props;
}

void setVal(pugi::xml_node n, const char *value)
{
    pugi::xml_attribute a = n.attribute("w:val");
    if (!a)
        a = n.append_attribute("w:val");
    a.set_value(value);
}

}  // namespace

void TextBox::setFontSize(double points)
{
    // A size of zero or less is ignored and the box keeps its sizes.
    if (points <= 0)
        return;
    // Rounded to the nearest half point, the finest step the format has: 10.5 gives "21", and 10.3
    // gives 20.6 and so "21" as well.
    const std::string half = std::to_string(std::lround(points * 2));
    for (pugi::xml_node rPr : allRunProperties(*d)) {
        setVal(rPrChild(rPr, "w:sz"), half.c_str());
        // Complex scripts such as Arabic take their size from w:szCs and would otherwise keep the
        // old one.
        setVal(rPrChild(rPr, "w:szCs"), half.c_str());
    }
}

void TextBox::setFontColor(std::uint32_t rgb)
{
    char hex[8];
    // The mask drops anything above 24 bits, so there are exactly six digits and the buffer holds
    // them with the NUL. Leading zeros are kept: 0xFF00 gives "00FF00".
    std::snprintf(hex, sizeof hex, "%06X", rgb & 0xFFFFFFu);
    for (pugi::xml_node rPr : allRunProperties(*d)) {
        pugi::xml_node c = rPrChild(rPr, "w:color");
        // A theme colour takes precedence over w:val, so the new colour would not show while these
        // remain.
        for (const char *theme : {"w:themeColor", "w:themeTint", "w:themeShade"})
            c.remove_attribute(theme);
        setVal(c, hex);
    }
}

void TextBox::removeFill()
{
    if (d->wsp) {
        pugi::xml_node spPr = d->wsp.child("wps:spPr");
        if (!spPr)
            spPr = d->wsp.insert_child_after("wps:spPr", d->wsp.child("wps:cNvSpPr"));
        // The shape may have only one fill element, so each kind is removed first, an existing
        // a:noFill included.
        for (const char *fill : {"a:noFill", "a:solidFill", "a:gradFill", "a:blipFill", "a:pattFill", "a:grpFill"})
            while (pugi::xml_node n = spPr.child(fill))
                spPr.remove_child(n);
        // The fill follows the geometry in spPr.
        pugi::xml_node after;
        // The loop ends with the last of these that is present, so the new element goes after the
        // geometry, or after a:xfrm if there is none. With neither it becomes the first child.
        for (const char *prev : {"a:xfrm", "a:custGeom", "a:prstGeom"})
            if (pugi::xml_node n = spPr.child(prev))
                after = n;
        if (after)
            spPr.insert_child_after("a:noFill", after);
        else
            spPr.prepend_child("a:noFill");
    }
    if (d->vshape) {
        pugi::xml_attribute a = d->vshape.attribute("filled");
        if (!a)
            a = d->vshape.append_attribute("filled");
        a.set_value("f");
        // A v:fill child has a switch of its own, so it is turned off along with the attribute on
        // the shape. None is created if it is missing.
        if (pugi::xml_node fill = d->vshape.child("v:fill")) {
            pugi::xml_attribute on = fill.attribute("on");
            if (!on)
                on = fill.append_attribute("on");
            on.set_value("f");
        }
    }
}

void TextBox::bringToFront()
{
    // One scale for both forms, as Word keeps z-index equal to relativeHeight.
    long long top = 0;
    // Starts from the root of the main part, so shapes that are no text boxes count as well and
    // the box ends up above them too.
    pugi::xml_node root = d->owner->doc.document_element();
    std::vector<pugi::xml_node> anchors, shapes;
    collect(root, "wp:anchor", anchors);
    for (pugi::xml_node a : anchors)
        top = std::max(top, a.attribute("relativeHeight").as_llong());
    for (const char *kind : {"v:shape", "v:rect", "v:roundrect", "v:oval", "v:line", "v:group", "v:image"})
        collect(root, kind, shapes);
    for (pugi::xml_node s : shapes) {
        const Style st = parseStyle(s.attribute("style").value());
        // Negative values, which place a shape behind the text, never raise top, because it starts
        // at 0.
        if (const std::string *z = styleGet(st, "z-index"))
            top = std::max(top, std::atoll(z->c_str()));
    }
    // Limited to the largest unsigned 32-bit number, which is what relativeHeight can hold. Below
    // that limit the result is one more than the highest shape, this box included.
    const std::string next = std::to_string(std::min(top + 1, 4294967295LL));
    if (d->anchor) {
        // Setting a missing attribute does nothing, and the next lines then add it.
        d->anchor.attribute("relativeHeight").set_value(next.c_str());
        if (!d->anchor.attribute("relativeHeight"))
            d->anchor.append_attribute("relativeHeight") = next.c_str();
        // A shape marked as behind the text stays there whatever its height, so the mark is
        // cleared. A missing mark is left missing.
        if (pugi::xml_attribute behind = d->anchor.attribute("behindDoc"))
            behind.set_value("0");
    }
    if (d->vshape) {
        Style st = d->vmlStyle();
        styleSet(st, "z-index", next);
        d->setVmlStyle(st);
    }
}

}  // namespace kz::word
