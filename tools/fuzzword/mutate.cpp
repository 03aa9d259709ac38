// Mutations: on the XML of a part (tokens of Word's vocabulary, ranges
// deleted, copied or repeated, nesting added, numbers pushed to extremes), on
// the package (parts renamed, doubled, dropped, given false sizes, a second
// main part), and on the zip's bytes.

#include "fuzzword.h"

#include "platform/word/package.h"

#include <pugixml.hpp>

#include <algorithm>
#include <iterator>

namespace fuzzword {

namespace {

// Start and end tags stand as separate entries, so a single insertion often unbalances the part.
// Others are bare attributes, entities or raw bytes, which may land inside a tag or in text alike.
const char *const kTokens[] = {
    "<w:tbl>", "</w:tbl>", "<w:tr>", "</w:tr>", "<w:tc>", "</w:tc>", "<w:p>", "</w:p>", "<w:p/>", "<w:r>", "</w:r>",
    "<w:t>", "</w:t>", "<w:t xml:space=\"preserve\"> x </w:t>", "<w:tcPr><w:vMerge/></w:tcPr>",
    "<w:tcPr><w:vMerge w:val=\"restart\"/></w:tcPr>", "<w:sdt><w:sdtContent>", "</w:sdtContent></w:sdt>",
    "<w:customXml>", "</w:customXml>", "<w:tab/>", "<w:br w:type=\"page\"/>", "<w:cr/>", "<w:noBreakHyphen/>",
    "<w:del>", "</w:del>", "<w:instrText>", "</w:instrText>", "<w:delText>x</w:delText>",
    "<mc:AlternateContent><mc:Choice Requires=\"wps\">", "</mc:Choice>", "<mc:Fallback>", "</mc:Fallback>",
    "</mc:AlternateContent>", "<w:drawing>", "</w:drawing>", "<wp:anchor>", "</wp:anchor>",
    "<a:graphic><a:graphicData><wps:wsp><wps:cNvSpPr txBox=\"1\"/><wps:txbx><w:txbxContent>",
    "</w:txbxContent></wps:txbx></wps:wsp></a:graphicData></a:graphic>", "<w:pict>", "</w:pict>",
    "<v:shape type=\"#_x0000_t202\" style=\"position:absolute;margin-left:10pt;width:1e308pt\">", "</v:shape>",
    "<v:textbox>", "</v:textbox>", "<w:txbxContent>", "</w:txbxContent>", "<wps:spPr>", "<a:custGeom/>",
    "<wp:positionH><wp:posOffset>99999999999999999999</wp:posOffset></wp:positionH>", "<wp:extent cx=\"-1\"/>",
    "<w:rPr><w:sz w:val=\"-2147483648\"/></w:rPr>", "<w:pPr><w:pStyle w:val=\"Loop\"/></w:pPr>",
    "<w:basedOn w:val=\"Normal\"/>", "relativeHeight=\"4294967296\"", "txBox=\"1\"", "w:val=\"restart\"",
    "&amp;", "&#0;", "&#1;", "&#x1F600;", "&#xD800;", "&#xFFFF;", "&unknown;", "<![CDATA[x]]>", "]]>", "<!-- c -->",
    "<?pi x?>", "<!DOCTYPE w [<!ENTITY a \"b\">]>", "\xEF\xBF\xBF", "\xC0\x80", "\xFF", "\xED\xA0\x80", "\r\n", "\t",
    "\v", "" /* a NUL byte */, "xmlns:w=\"x\"", "<", ">", "/>", "\"", "=", ":",
};

const char *const kNumbers[] = {"0", "-1", "1", "2", "63", "64", "511", "512", "513", "2147483647", "2147483648",
                                "4294967295", "4294967296", "9223372036854775807", "-9223372036854775808",
                                "1e308", "-1e308", "nan", "inf", "0.5", ""};

// The text and the tree mutation share these depths, and each is as likely as the next. At 70000
// levels of w:p the start tags alone take 350,000 bytes and the end tags 420,000.
const int kDepths[] = {1, 2, 8, 64, 250, 253, 254, 255, 256, 300, 500, 505, 510, 511, 512, 513, 1000, 5000, 70000};

// Bare names without brackets: mutateXml builds the tags around them itself, and mutateTree passes
// them to pugixml as element names.
const char *const kWrappers[] = {"w:sdt", "w:sdtContent", "w:customXml", "w:smartTag", "w:hyperlink", "w:ins",
                                 "w:tbl", "w:tr", "w:tc", "w:p", "w:r", "w:txbxContent", "mc:AlternateContent"};

const char *const kMainType = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";

// N is deduced from the array, so the index range follows when a table gains or loses entries. The
// result is a reference into that array, so a local table has to outlive its use.
template <typename T, std::size_t N>
const T &pick(const T (&items)[N], Rng &rng)
{
    return items[below(rng, N)];
}

// A position in `s`, mostly just before a tag.
std::size_t position(const std::string &s, Rng &rng)
{
    // The + 1 lets the end of the string be chosen too, and gives 0 for an empty string, so the
    // result can be used for an insertion in either case.
    std::size_t at = below(rng, s.size() + 1);
    if (chance(rng, 75)) {
        const std::size_t lt = s.find('<', at);
        // With no tag after the chosen point the position becomes the end of the string.
        at = lt == std::string::npos ? s.size() : lt;
    }
    return at;
}

// A range from a tag to the end of a later one.
std::pair<std::size_t, std::size_t> tagRange(const std::string &s, Rng &rng)
{
    // The end starts out equal to the start. If that is already the end of the string, the loop
    // does not run and the range is empty, which the callers erase or copy without effect.
    const std::size_t a = position(s, rng);
    std::size_t b = a;
    for (std::size_t n = 1 + below(rng, 12); n > 0 && b < s.size(); --n) {
        // The search starts one past b because b already stands behind the last '>' found. In
        // "<a><b>" from 0, the first step finds 2 and sets b to 3, the second finds 5 and sets b
        // to 6. When no '>' is left, the range runs to the end.
        const std::size_t gt = s.find('>', b + 1);
        b = gt == std::string::npos ? s.size() : gt + 1;
    }
    return {a, b};
}

// Draws a part for the content mutations, weighted by how often its pointer stands in the list.
// The pointers lead into the package, so they hold only until a part is added or removed.
Part *xmlPart(Package &p, Rng &rng)
{
    std::vector<Part *> xml, all;
    for (Part &part : p) {
        all.push_back(&part);
        const std::string key = kz::word::detail::partKey(part.name);
        // The main document goes in six times, whatever its size or content. Beside four other
        // eligible parts it is drawn in 6 of 10 cases. The rest must be under 1 MiB and contain a
        // '<'.
        if (key == "word/document.xml")
            for (int k = 0; k < 6; ++k)
                xml.push_back(&part);
        else if (part.bytes().size() < (std::size_t(1) << 20) && part.bytes().find('<') != std::string::npos)
            xml.push_back(&part);
    }
    if (!xml.empty())
        return xml[below(rng, xml.size())];
    // Without a candidate, some other part is taken, even a binary or a large one. The null result
    // is left for a package with no parts, and mutatePackage tests for it.
    return all.empty() ? nullptr : all[below(rng, all.size())];
}

void mutateXml(Part &part, const Package &donor, Rng &rng)
{
    // edit() comes before the choice of mutation: it gives this part a string of its own and drops
    // the cached compressed form and checksum. Cases that end up changing nothing still pay for
    // that.
    std::string &s = part.edit();
    // The first draw stops at case 6, so changed bytes and cuts come solely from the second one.
    // They tend to ruin the XML early and are therefore kept rare.
    switch (chance(rng, 70) ? below(rng, 7) : below(rng, 9)) {
    case 0: {  // a token of Word's vocabulary
        std::string token = pick(kTokens, rng);
        // A C string ends at its first zero byte, so a NUL token cannot come from the table and is
        // built here with an explicit length.
        if (token.empty())
            token.assign(1, '\0');
        s.insert(position(s, rng), token);
        break;
    }
    case 1: {  // a range dropped
        auto [a, b] = tagRange(s, rng);
        s.erase(a, b - a);
        break;
    }
    case 2: {  // a range copied elsewhere
        auto [a, b] = tagRange(s, rng);
        // The text is copied out before the insertion, since s changes underneath. The new
        // position may lie inside the range itself, which then ends up split around its own copy.
        const std::string range = s.substr(a, b - a);
        s.insert(position(s, rng), range);
        break;
    }
    case 3: {  // a range repeated in place: more rows, cells, tables
        auto [a, b] = tagRange(s, rng);
        const std::string range = s.substr(a, b - a);
        std::string more;
        // The size is tested before a copy is added, so the total can pass 8 MiB by at most one
        // range. Small ranges are bounded by the count instead: 20000 copies of a 100-byte row
        // come to 2,000,000 bytes.
        for (std::size_t n = 1 + below(rng, chance(rng, 10) ? 20000 : 64); n > 0 && more.size() < (8u << 20); --n)
            more += range;
        s.insert(b, more);
        break;
    }
    case 4: {  // nesting added around a stretch of the part
        const std::string tag = pick(kWrappers, rng);
        const int depth = pick(kDepths, rng);
        const std::size_t a = position(s, rng);
        // The larger of the two positions is used, so the end tags do not land before the start
        // tags. Neither position respects element borders, so the wrapped stretch may cut through
        // elements.
        const std::size_t b = std::max(a, position(s, rng));
        std::string close;
        for (int i = 0; i < depth; ++i)
            close += "</" + tag + ">";
        // The end tags go in first because b is not before a, and a therefore stays valid.
        // Inserting the start tags first would shift b: two levels of w:p add 10 bytes in front of
        // it.
        s.insert(b, close);
        std::string open;
        for (int i = 0; i < depth; ++i)
            open += "<" + tag + ">";
        s.insert(a, open);
        break;
    }
    case 5: {  // a number pushed to an extreme
        // The search begins at a random offset and may enter a number halfway: starting at the 3
        // of 1234 replaces just "34" and leaves "12" in front of the new value.
        std::size_t at = s.find_first_of("0123456789", below(rng, s.size() + 1));
        if (at == std::string::npos)
            break;
        // Digits and dots count as the number, a sign or an exponent does not. Replacing the 5 of
        // "-5" by "-1" therefore gives "--1".
        const std::size_t end = s.find_first_not_of("0123456789.", at);
        s.replace(at, (end == std::string::npos ? s.size() : end) - at, pick(kNumbers, rng));
        break;
    }
    case 6: {  // a stretch of another document
        // Parts are visited in package order and passed over at random, so earlier ones are
        // favoured. The first one accepted ends the loop, and if none is, the text stays as it
        // was.
        for (const Part &other : donor) {
            if (other.bytes().empty() || chance(rng, 50))
                continue;
            auto [a, b] = tagRange(other.bytes(), rng);
            s.insert(position(s, rng), other.bytes().substr(a, b - a));
            break;
        }
        break;
    }
    case 7: {  // bytes changed
        for (std::size_t n = 1 + below(rng, 8); n > 0 && !s.empty(); --n)
            s[below(rng, s.size())] ^= static_cast<char>(1 + below(rng, 255));
        break;
    }
    default:  // cut short
        // The new length may be anything from 0 to the present size, so the part can end up empty
        // or uncut.
        s.resize(below(rng, s.size() + 1));
        break;
    }
}

// Fragments that are whole elements, for the tree mutations.
const char *const kFragments[] = {
    "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>表</w:t></w:r></w:p></w:tc></w:tr></w:tbl>",
    "<w:tr><w:tc><w:tcPr><w:vMerge/></w:tcPr><w:p/></w:tc><w:tc><w:p><w:r><w:t>格</w:t></w:r></w:p></w:tc></w:tr>",
    "<w:tc><w:tcPr><w:vMerge w:val=\"restart\"/></w:tcPr><w:p><w:r><w:t>合并</w:t></w:r></w:p></w:tc>",
    "<w:p><w:r><w:t xml:space=\"preserve\"> 文 </w:t><w:tab/><w:br/><w:cr/></w:r></w:p>",
    "<w:r><w:fldChar w:fldCharType=\"begin\"/><w:instrText>PAGE</w:instrText></w:r>",
    "<w:sdt><w:sdtContent><w:p><w:r><w:t>控件</w:t></w:r></w:p></w:sdtContent></w:sdt>",
    "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wp:anchor><wp:extent cx=\"1\" cy=\"-1\"/>"
    "<a:graphic><a:graphicData><wps:wsp><wps:cNvSpPr txBox=\"1\"/><wps:txbx><w:txbxContent><w:p><w:r><w:t>框</w:t>"
    "</w:r></w:p></w:txbxContent></wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing>"
    "</mc:Choice><mc:Fallback><w:pict><v:shape type=\"#_x0000_t202\" style=\"position:absolute\"><v:textbox>"
    "<w:txbxContent><w:p/></w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback></mc:AlternateContent></w:r>",
    "<w:pict><v:rect style=\"position:absolute;left:1pt;top:2in;width:3cm;height:4mm\"><v:textbox><w:txbxContent>"
    "<w:p><w:pPr><w:rPr><w:sz w:val=\"9\"/></w:rPr></w:pPr></w:p></w:txbxContent></v:textbox></v:rect></w:pict>",
    "<wps:wsp><wps:spPr><a:prstGeom prst=\"rect\"/></wps:spPr><wps:txbx/></wps:wsp>",
    "<w:pPr><w:pStyle w:val=\"Big\"/><w:rPr><w:sz w:val=\"44\"/></w:rPr><w:sectPr/></w:pPr>",
    "<w:rPr><w:ins/><w:sz w:val=\"30\"/><w:color w:val=\"00FF00\" w:themeShade=\"80\"/></w:rPr>",
    "<w:del><w:r><w:delText>删</w:delText></w:r></w:del>",
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Big\"><w:basedOn w:val=\"Big\"/></w:style>",
    "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
    "wordprocessingml.document.main+xml\"/>",
    "<Relationship Id=\"rZ\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "officeDocument\" Target=\"word/document.xml\"/>",
};

// New names for an existing element. Its attributes and children stay, so a table row can turn up
// as a text box with the row's cells inside.
const char *const kNames[] = {"w:tbl", "w:tr", "w:tc", "w:p", "w:r", "w:t", "w:tcPr", "w:vMerge", "w:sdt",
                              "w:sdtContent", "w:hyperlink", "w:del", "w:instrText", "w:txbxContent", "w:drawing",
                              "w:pict", "mc:AlternateContent", "mc:Choice", "mc:Fallback", "wp:anchor", "wps:wsp",
                              "wps:txbx", "v:shape", "v:rect", "v:textbox", "w:pPr", "w:rPr", "w:sz", "w:body"};

// Names paired with awkward values. The pair is set on a random element, so an attribute also
// turns up where the vocabulary does not expect it.
const std::pair<const char *, const char *> kAttributes[] = {
    {"w:val", "restart"}, {"w:val", "-1"}, {"w:val", "99999999999"}, {"txBox", "1"}, {"type", "#_x0000_t202"},
    {"o:spt", "202"}, {"style", "position:absolute;margin-left:1e400pt;width:-5in;z-index:-99999999999999999999"},
    {"relativeHeight", "18446744073709551616"}, {"behindDoc", "1"}, {"cx", "nan"}, {"prst", "rect"},
    {"w:type", "page"}, {"w:styleId", "Big"}, {"xml:space", "preserve"}, {"Target", "/word/document.xml"},
    {"Type", "x/officeDocument"}, {"TargetMode", "External"}, {"PartName", "/WORD/DOCUMENT.XML"},
    {"ContentType", "application/vnd.ms-word.document.macroEnabled.main+xml"}};

// The elements below `root`; false for a tree deeper than `maxDepth`.
bool elementsOf(const pugi::xml_node &root, std::vector<pugi::xml_node> &out, int maxDepth = 1 << 30)
{
    // The children of root are level 1, and text nodes count as a level too: for <a>x</a> under
    // root the depth reaches 2.
    int depth = 1;
    // A walk in document order by links instead of recursion, so a deep tree costs no stack here.
    // A root without children gives an empty list and true.
    for (pugi::xml_node n = root.first_child(); n;) {
        if (n.type() == pugi::node_element)
            out.push_back(n);
        if (n.first_child()) {
            n = n.first_child();
            // The walk stops at once and leaves out partly filled, so a caller that sets a limit
            // must drop the list on false.
            if (++depth > maxDepth)
                return false;
            continue;
        }
        // Climbs from a finished branch to the nearest ancestor that has a next sibling, taking
        // one off the depth per step.
        while (n && n != root && !n.next_sibling()) {
            n = n.parent();
            --depth;
        }
        // Stopping at root matters when root is an element inside a document: going on would list
        // its following siblings as if they were below it.
        if (!n || n == root)
            break;
        n = n.next_sibling();
    }
    return true;
}

// pugixml hands over the output in pieces, so each call appends to what came before.
struct Writer : pugi::xml_writer {
    std::string s;
    void write(const void *data, size_t size) override { s.append(static_cast<const char *>(data), size); }
};

// Mutates the part as a tree, so the result stays well-formed XML and gets
// past the parser to the reader's own walks. False when it is no XML.
bool mutateTree(Part &part, const Package &donor, Rng &rng)
{
    pugi::xml_document doc;
    // Whitespace that is the sole content of an element is kept, as in <w:t> </w:t>, where the
    // default would drop it. The XML declaration is kept as a node for saving. Comments, other
    // processing instructions and a doctype are not kept, so a mutated part loses them.
    const unsigned options = pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single;
    if (part.bytes().size() > (std::size_t(8) << 20) ||
        !doc.load_buffer(part.bytes().data(), part.bytes().size(), options))
        return false;
    // pugixml removes a node recursively: a tree deeper than this would
    // overflow the harness's own small stack.
    std::vector<pugi::xml_node> all;
    // The depth test has to come before the mutations, because one of them removes nodes. A part
    // refused here is unchanged, and mutatePackage then falls back to mutateXml.
    if (!elementsOf(doc, all, 4096) || all.empty())
        return false;
    // The handles point into doc, so they are good until their node is removed. One mutation is
    // made per load, and the list is not used after it.
    pugi::xml_node n = all[below(rng, all.size())];
    switch (below(rng, 8)) {
    case 0: {  // an element repeated: more tables, rows, cells, boxes
        std::size_t times = chance(rng, 10) ? 1 + below(rng, 5000) : 1 + below(rng, 4);
        // At most some 300,000 elements added, whatever the element holds.
        std::vector<pugi::xml_node> inside;
        elementsOf(n, inside);
        // The cap divides by the element and its descendants together. With 99 descendants it is 1
        // + 300000 / 100 = 3001 copies. The leading 1 keeps one copy even when the division gives
        // 0.
        times = std::min(times, 1 + 300000 / (inside.size() + 1));
        if (n.parent())
            for (std::size_t i = 0; i < times; ++i)
                n.parent().insert_copy_after(n, n);
        break;
    }
    case 1:
        if (n.parent())
            n.parent().remove_child(n);
        break;
    case 2: {  // wrapped in layers of another element
        const char *tag = pick(kWrappers, rng);
        pugi::xml_node parent = n.parent();
        if (!parent)
            break;
        // The outer layer takes the place just before n, the further layers are chained inside it,
        // and a copy of n goes into the innermost. The original is removed last because the copy
        // is made from it.
        pugi::xml_node outer = parent.insert_child_before(tag, n);
        pugi::xml_node inner = outer;
        // Counting starts at 1 because outer is already the first layer: a depth of 1 adds none
        // here, a depth of 3 adds two.
        for (int i = 1, depth = pick(kDepths, rng); i < depth; ++i)
            inner = inner.append_child(tag);
        inner.append_copy(n);
        parent.remove_child(n);
        break;
    }
    case 3: {  // a copy of another element inside this one
        // The other element may be an ancestor or a descendant of n. Copying an ancestor puts a
        // table inside its own cell, for instance.
        const pugi::xml_node other = all[below(rng, all.size())];
        if (n != other)
            n.append_copy(other);
        break;
    }
    case 4: {  // an element of another document
        for (const Part &p : donor) {
            // Size is tested before parsing, so a large donor part costs nothing. Parts that are
            // skipped or fail to parse lead on to the next one.
            if (p.bytes().empty() || p.bytes().size() > (std::size_t(1) << 20) || chance(rng, 50))
                continue;
            pugi::xml_document other;
            if (!other.load_buffer(p.bytes().data(), p.bytes().size()))
                continue;
            std::vector<pugi::xml_node> theirs;
            // append_copy makes a deep copy owned by doc. This is needed because the donor tree is
            // gone at the end of this round of the loop.
            if (elementsOf(other, theirs, 4096) && !theirs.empty())
                n.append_copy(theirs[below(rng, theirs.size())]);
            break;
        }
        break;
    }
    case 5: {
        pugi::xml_document frag;
        // Each fragment is one whole element, so its first child is the entire fragment.
        if (frag.load_string(pick(kFragments, rng)))
            n.append_copy(frag.first_child());
        break;
    }
    case 6: {
        const auto &[name, value] = pick(kAttributes, rng);
        // An attribute already present gets the new value instead of a second entry, since a
        // doubled attribute would make the XML ill-formed.
        pugi::xml_attribute a = n.attribute(name);
        (a ? a : n.append_attribute(name)).set_value(value);
        break;
    }
    default:
        if (chance(rng, 50))
            n.set_name(pick(kNames, rng));
        else
            n.text().set(chance(rng, 50) ? "  " : "\xE6\x96\x87\t\xF0\x9F\x98\x80");
        break;
    }
    Writer w;
    // Raw output adds no indentation or line breaks, which would otherwise bring in text that no
    // mutation asked for.
    doc.save(w, "", pugi::format_raw, pugi::encoding_utf8);
    // The part is first touched here, after the tree was saved. The earlier returns of false thus
    // leave its bytes and its cached forms as they were.
    part.edit() = std::move(w.s);
    return true;
}

// Gives other spellings of the same path or a fixed name. "word/../" before "word/document.xml"
// still leads to that part once the dots are resolved, while the fixed names can collide with a
// part already there.
std::string renamed(const std::string &name, Rng &rng)
{
    switch (below(rng, 8)) {
    case 0: {
        std::string n = name;
        for (char &c : n)
            if (c >= 'a' && c <= 'z' && chance(rng, 50))
                c = static_cast<char>(c - 'a' + 'A');
        return n;
    }
    case 1: return "/" + name;
    case 2: return "./" + name;
    case 3: return "word/../" + name;
    case 4: return "word/document.xml";
    case 5: return name + "/";
    case 6: return "";
    default: return "word/other.xml";
    }
}

void mutateParts(Package &p, Rng &rng)
{
    if (p.empty())
        return;
    Part &part = p[below(rng, p.size())];
    // The draw stops at case 5 in most rounds. Growing a part is the costly case and has its own
    // small share.
    switch (chance(rng, 95) ? below(rng, 6) : 6) {
    case 0: part.name = renamed(part.name, rng); break;
    case 1: {  // a second copy, under the same or a similar name
        // The copy is made before the insertion, which may move the parts and leave the reference
        // part dangling. Both copies share one text until edit() is called on either.
        Part copy = part;
        if (chance(rng, 50))
            copy.name = renamed(copy.name, rng);
        // The place matters for doubled names: the copy may come before or after the original, so
        // a reader taking the first match and one taking the last see different parts.
        p.insert(p.begin() + static_cast<std::ptrdiff_t>(below(rng, p.size() + 1)), copy);
        break;
    }
    // This may remove the last part. Later rounds cope with that: xmlPart returns null and
    // mutateParts returns at once.
    case 2: p.erase(p.begin() + static_cast<std::ptrdiff_t>(below(rng, p.size()))); break;
    case 3: {  // a false size in the headers
        const std::uint32_t real = static_cast<std::uint32_t>(part.bytes().size());
        // The sums are unsigned, so for an empty part real - 1 wraps to 0xFFFFFFFF.
        const std::uint32_t claims[] = {0, 1, real - 1, real + 1, real / 2, 0x7FFFFFFF, 0xFFFFFFFF, 0x80000000,
                                        static_cast<std::uint32_t>(kz::word::detail::kMaxPartBytes),
                                        static_cast<std::uint32_t>(kz::word::detail::kMaxPartBytes + 1)};
        // buildZip writes the claim as the uncompressed size in both headers. The data, its
        // checksum and the compressed size stay true.
        part.claim = pick(claims, rng);
        break;
    }
    // Switches between stored and deflated. The text is unchanged, so a compressed form cached
    // earlier can be used again when the flag flips back.
    case 4: part.stored = !part.stored; break;
    case 5: {  // a second main part, by relationship or content type
        // Taken by value, since the loop below edits parts. Any part can be the target, even the
        // relationships or the content types themselves.
        const std::string target = p[below(rng, p.size())].name;
        for (Part &q : p) {
            const std::string key = kz::word::detail::partKey(q.name);
            // The new entry goes just before the last closing tag, which puts it inside the list.
            // edit() copies the text unchanged, so positions found before the call still fit.
            const std::size_t rels = q.bytes().rfind("</Relationships>");
            const std::size_t types = q.bytes().rfind("</Types>");
            if (key == "_rels/.rels" && rels != std::string::npos)
                q.edit().insert(rels, "<Relationship Id=\"rX\" Type=\"x/officeDocument\" Target=\"/" + target + "\"/>");
            else if (key == "[content_types].xml" && types != std::string::npos)
                q.edit().insert(types, chance(rng, 80) ? "<Override PartName=\"/" + target +
                                                                    "\" ContentType=\"" + kMainType + "\"/>"
                                                              : std::string("<Default Extension=\"xml\" ContentType=\"") +
                                                                    kMainType + "\"/>");
        }
        break;
    }
    default: {  // a part grown large: repeated XML or zeros
        std::string &s = part.edit();
        const std::size_t sizes[] = {std::size_t(1) << 20, std::size_t(8) << 20, kz::word::detail::kMaxPartBytes - 1,
                                     kz::word::detail::kMaxPartBytes + 1};
        const std::size_t target = pick(sizes, rng);
        const std::string unit = chance(rng, 50) ? std::string("<w:p/>") : std::string(4096, '\0');
        const std::size_t at = position(s, rng);
        std::string more;
        more.reserve(target);
        // Whole units are added, so the result may fall short of the target. For 1 MiB, 174,762
        // copies of the 6-byte paragraph give 1,048,572 bytes, while 256 zero blocks fit exactly.
        while (more.size() + unit.size() <= target)
            more += unit;
        s.insert(at, more);
        break;
    }
    }
}

}  // namespace

// Runs one to four rounds, and a later one works on the result of the earlier ones. others must
// not be empty, because a donor is drawn from it in each round that changes content.
void mutatePackage(Package &package, const std::vector<Seed> &others, Rng &rng)
{
    for (std::size_t n = 1 + below(rng, 4); n > 0; --n) {
        if (chance(rng, 85)) {
            Part *part = xmlPart(package, rng);
            const Package &donor = others[below(rng, others.size())].package;
            // The tree mutation is tried first in most rounds. The text mutation takes the rest,
            // and also steps in when mutateTree returns false for a part that is no XML, too large
            // or too deep.
            if (part && !(chance(rng, 80) && mutateTree(*part, donor, rng)))
                mutateXml(*part, donor, rng);
        } else if (chance(rng, 97) || package.size() > 1000) {
            mutateParts(package, rng);
        }
    }
}

void mutateZip(Zip &zip, Rng &rng)
{
    std::string &s = zip.bytes;
    // The test for an empty string ends the loop early, because the cases below draw an index from
    // the size.
    for (std::size_t n = 1 + below(rng, 3); n > 0 && !s.empty(); --n) {
        switch (below(rng, 5)) {
        case 0:
        case 1: {  // a header field set to a telling value
            if (zip.fields.empty())
                break;
            const Zip::Field f = zip.fields[below(rng, zip.fields.size())];
            const std::uint32_t values[] = {0, 1, 2, 0x7F, 0x80, 0xFF, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF,
                                            static_cast<std::uint32_t>(kz::word::detail::kMaxPartBytes + 1)};
            std::uint32_t v = pick(values, rng);
            if (chance(rng, 30)) {  // near the old value instead
                std::uint32_t old = 0;
                for (int k = 0; k < f.width; ++k)
                    old |= static_cast<std::uint32_t>(static_cast<unsigned char>(s[f.at + k])) << (8 * k);
                // Moves the old value by -2 to +2. The sum is unsigned, so an old value of 0 with
                // a draw of 0 gives 0xFFFFFFFE, of which a two-byte field keeps 0xFFFE.
                v = old + static_cast<std::uint32_t>(below(rng, 5)) - 2;
            }
            for (int k = 0; k < f.width; ++k)
                s[f.at + k] = static_cast<char>(v >> (8 * k));
            break;
        }
        case 2:
            // Flips exactly one bit, so the byte is sure to change.
            s[below(rng, s.size())] ^= static_cast<char>(1u << below(rng, 8));
            break;
        case 3: {  // a chunk copied over another place
            const std::size_t a = below(rng, s.size()), b = below(rng, s.size());
            // At most 64 bytes, cut so that neither source nor target runs past the end. With 100
            // bytes, a = 90 and b = 40, the limit is 10.
            const std::size_t len = std::min({below(rng, 64) + 1, s.size() - a, s.size() - b});
            std::copy_n(s.begin() + static_cast<std::ptrdiff_t>(a), len, s.begin() + static_cast<std::ptrdiff_t>(b));
            break;
        }
        default:
            s.resize(below(rng, s.size() + 1));
            break;
        }
    }
}

}  // namespace fuzzword
