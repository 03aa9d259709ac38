// The seed corpus, built in code every run: nothing is downloaded.

#include "fuzzword.h"

#include "platform/word/package.h"
#include "platform/word/word.h"

namespace fuzzword {

namespace {

using namespace kz::word;

// The literals here are UTF-8, so the Chinese text needs this conversion to reach Qt strings
// intact.
QString q(const char *utf8) { return QString::fromUtf8(utf8); }

// Takes the package from a file the writer really saved, so these seeds hold the parts exactly as
// the writer lays them out. scratch must be a writable folder, and name must differ between
// callers if the files are to be kept apart.
Package packageOf(Document &doc, const std::string &scratch, const char *name)
{
    const QString path = QString::fromStdString(scratch + "/" + name);
    doc.save(path);
    Package p;
    for (auto &e : detail::readPackage(path))
        p.push_back(makePart(std::move(e.name), std::move(e.data)));
    return p;
}

// Covers what the writer can do to tables in one document: merges in each direction, a removed
// border, set sizes, text direction, a page break and a table of extreme width.
Package writerTables(const std::string &scratch)
{
    Document doc;
    doc.setPage({210, 297, 20, 20, 25, 25});
    doc.setPageHeader(q("校运动会 报名表"));
    doc.addPageNumbers();
    doc.lastParagraph().setFontName(q("黑体")).setFontSize(16).setBold(true).setAlignment(Align::Center);
    doc.insertAfter(q("初二(3)班\r\n"));
    doc.lastParagraph().setFontName(q("宋体")).setFontSize(10.5).setBold(false).setAlignment(Align::Distribute);
    Table t = doc.addTable(6, 5, TableBehavior::Word9, AutoFit::Content);
    // The number tells the cell: row 3, column 4 holds 34 after the name. The last column also
    // gets a paragraph end, a tab and a vertical tab, so cell text with control characters is
    // written too.
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 5; ++c)
            t.cell(r, c).setText(q("张三") + QString::number(r * 10 + c) + (c == 5 ? q("\r\n备注\t甲\v乙") : QString()));
    // One merge along a row, one down a column and one over a 2 × 2 block. The text was set first,
    // so cells with content are joined. The calls after this address cell (6, 1), in a row no
    // merge touches.
    t.cell(1, 1).merge(t.cell(1, 3));
    t.cell(2, 5).merge(t.cell(5, 5));
    t.cell(3, 1).merge(t.cell(4, 2));
    t.cell(6, 1).removeBorder(Border::Left);
    t.setColumnWidth(1, 2.5);
    t.setRowHeight(2, 1.2);
    t.setTextDirection(TextDirection::Downward);
    doc.insertPageBreak();
    // 63 is the most columns Word allows in a table, so cell (2, 63) below is the last one
    // possible.
    Table u = doc.addTable(2, 63, TableBehavior::Word8, AutoFit::Fixed);
    u.cell(2, 63).setText(q("末"));
    doc.insertAfter(q("结束\r\n"));
    return packageOf(doc, scratch, "tables.docx");
}

Package writerBoxes(const std::string &scratch)
{
    Document doc;
    doc.setPageBorder(PageBorder{});
    TextBoxSpec a;
    a.text = q(" 姓名 ");
    a.left = 120;
    a.top = 200;
    a.fontName = q("宋体");
    a.fontSize = 22;
    a.bold = true;
    doc.addTextBox(a);
    // A copy of the first box, so it lies at the same position with the same font; only what is
    // set below differs. The third box further down keeps the defaults of its type.
    TextBoxSpec b = a;
    b.text = q("项目\r\n名次");
    b.vertical = true;
    b.filled = true;
    b.outlined = true;
    b.align = Align::Center;
    b.color = 0xC00000;
    doc.addTextBox(b);
    doc.insertAfter(q("证书正文\r\n"));
    TextBoxSpec c;
    c.text = q("日期");
    doc.addTextBox(c);
    return packageOf(doc, scratch, "boxes.docx");
}

// 400 × 12 gives 4800 filled cells. The column stays below 100, so each text is unique: row 400,
// column 12 holds 40012.
Package writerBigTable(const std::string &scratch)
{
    Document doc;
    Table t = doc.addTable(400, 12);
    for (int r = 1; r <= 400; ++r)
        for (int c = 1; c <= 12; ++c)
            t.cell(r, c).setText(QString::number(r * 100 + c));
    return packageOf(doc, scratch, "big.docx");
}

// Declared once on the root element, so the body fragments below can use any of these prefixes
// without declaring them. A fragment with a new prefix needs it added here.
const char *const kNs =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\" "
    "xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// Kept apart from contentTypes() because the "two overrides" seed needs the same type for a second
// part.
const std::string kMainType = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";

// more is put inside Types after the override of document.xml, so it must be whole elements.
std::string contentTypes(const std::string &more = "")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
           "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Override PartName=\"/word/document.xml\" ContentType=\"" +
           kMainType + "\"/>" + more + "</Types>";
}

// Every target gets the type of a main document, numbered rId1, rId2 and so on. Two targets
// therefore give a reader two candidates for the main part.
std::string rels(const std::vector<std::string> &targets)
{
    std::string s = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (std::size_t i = 0; i < targets.size(); ++i)
        s += "<Relationship Id=\"rId" + std::to_string(i + 1) +
             "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"" +
             targets[i] + "\"/>";
    return s + "</Relationships>";
}

// body goes in as it is, so it must already be well-formed XML. The page size is A4 in twentieths
// of a point: 11906 / 20 is about 595 pt, or 210 mm.
std::string documentXml(const std::string &body)
{
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document ") + kNs +
           "><w:body>" + body + "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:body></w:document>";
}

// The order of the parts matters: buildSeeds() replaces content types at index 0 and relationships
// at index 1. The styles part gets neither an override nor a relationship, so only its name tells
// what it is.
Package handMade(const std::string &body, const std::string &styles = "")
{
    Package p{makePart("[Content_Types].xml", contentTypes()), makePart("_rels/.rels", rels({"word/document.xml"})),
              makePart("word/document.xml", documentXml(body))};
    if (!styles.empty())
        p.push_back(makePart("word/styles.xml", styles));
    return p;
}

std::string p(const std::string &runs) { return "<w:p>" + runs + "</w:p>"; }
// The text is not escaped here; callers pass entities ready made. xml:space keeps outer blanks, as
// in " 张 三 ", from being dropped.
std::string r(const std::string &text) { return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>"; }
// The properties element is written even when empty, and before the content, where the format
// wants it.
std::string tc(const std::string &content, const std::string &tcPr = "")
{
    return "<w:tc><w:tcPr>" + tcPr + "</w:tcPr>" + content + "</w:tc>";
}

// The same text stands twice, as a DrawingML shape in Choice and as VML in Fallback, so a reader
// that took both branches would see it doubled. The EMU sizes divide by 12700 to points: the
// offset is 100 pt, the box 200 by 50 pt. The fallback mixes pt, mm, in and px to exercise unit
// reading. The size of 30 belongs to the paragraph mark only; the run takes its size from the
// style Big.
std::string drawingBox(const std::string &text, bool txBox, const std::string &geometry)
{
    return "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing>"
           "<wp:anchor relativeHeight=\"251659264\" behindDoc=\"1\"><wp:simplePos x=\"0\" y=\"0\"/>"
           "<wp:positionH relativeFrom=\"page\"><wp:posOffset>1270000</wp:posOffset></wp:positionH>"
           "<wp:positionV relativeFrom=\"page\"><wp:align>center</wp:align></wp:positionV>"
           "<wp:extent cx=\"2540000\" cy=\"635000\"/><a:graphic><a:graphicData><wps:wsp>"
           "<wps:cNvSpPr" + std::string(txBox ? " txBox=\"1\"" : "") + "/><wps:spPr><a:xfrm><a:ext cx=\"2540000\" cy=\"635000\"/></a:xfrm>" +
           geometry + "<a:solidFill/></wps:spPr><wps:txbx><w:txbxContent>" +
           p("<w:pPr><w:pStyle w:val=\"Big\"/><w:rPr><w:sz w:val=\"30\"/></w:rPr></w:pPr>" + r(text)) +
           "</w:txbxContent></wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice>"
           "<mc:Fallback><w:pict><v:shape type=\"#_x0000_t202\" filled=\"t\" "
           "style=\"position:absolute;margin-left:100pt;margin-top:20mm;width:2in;height:50px;z-index:5;"
           "mso-position-vertical:center\"><v:fill on=\"t\"/><v:textbox><w:txbxContent>" +
           p(r(text)) + "</w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback></mc:AlternateContent></w:r>";
}

// Normal and Loop are based on each other, so a reader that follows basedOn without a stop would
// never end. Sizes are in half points: the default 21 is 10.5 pt and Big is 22 pt.
const std::string kStyles =
    "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:docDefaults>"
    "<w:rPrDefault><w:rPr><w:sz w:val=\"21\"/></w:rPr></w:rPrDefault></w:docDefaults>"
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:basedOn w:val=\"Loop\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Loop\"><w:basedOn w:val=\"Normal\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Big\"><w:rPr><w:sz w:val=\"44\"/></w:rPr></w:style></w:styles>";

Package handSample()
{
    // The first cell mixes a link, deleted text and character references, which read as "&A中". The
    // second has a page field, where 7 is the result and PAGE only the instruction. The third
    // starts a vertical merge and holds a text box.
    const std::string row1 =
        "<w:tr>" +
        tc(p("<w:hyperlink r:id=\"x\">" + r("初二") + "</w:hyperlink><w:del><w:r><w:delText>删</w:delText></w:r></w:del>" +
             r("(3)班&amp;&#x41;&#20013;"))) +
        tc(p("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>"
             "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + r("7") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>") +
           p(r("a") + "<w:r><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t><w:br w:type=\"page\"/><w:noBreakHyphen/></w:r>")) +
        tc(p(r(" 张 三 ") + drawingBox("框内", true, "<a:prstGeom prst=\"rect\"/>")), "<w:vMerge w:val=\"restart\"/>") +
        "</w:tr>";
    // Its third cell has a vMerge without a value, which continues the merge begun in row 1; the
    // second has its paragraph inside a content control.
    const std::string row2 = "<w:tr>" + tc(p("")) +
                             tc("<w:sdt><w:sdtContent>" + p(r("包住")) + "</w:sdtContent></w:sdt>") +
                             tc(p(""), "<w:vMerge/>") + "</w:tr>";
    const std::string nested = "<w:tbl><w:tr>" + tc(p(r("内"))) + "</w:tr></w:tbl>";
    // A table inside a cell, followed by rows of unequal length: one cell in the first row, two in
    // the second, where part of the text sits in customXml and smartTag wrappers.
    const std::string table2 = "<w:tbl><w:tr>" + tc(p(r("外")) + nested + p("")) + "</w:tr><w:tr>" + tc(p(r("x"))) +
                               tc(p(r("y")) + "<w:customXml><w:smartTag>" + p(r("z")) + "</w:smartTag></w:customXml>") +
                               "</w:tr></w:tbl>";
    // The first table as a whole sits in a content control. The CDATA at the end looks like a tag
    // but is plain characters, placed directly in a paragraph with no run around it.
    return handMade(p(r("标题") + drawingBox(" 名次 ", false, "")) + "<w:sdt><w:sdtContent><w:tbl>" + row1 + row2 +
                        "</w:tbl></w:sdtContent></w:sdt>" + p(drawingBox("圆", true, "<a:prstGeom prst=\"ellipse\"/>")) +
                        table2 + p("<![CDATA[<not a tag>]]>"),
                    kStyles);
}

Package vmlBoxes()
{
    auto shape = [](const std::string &kind, const std::string &attrs, const std::string &style, const std::string &text) {
        return "<w:r><w:pict><" + kind + " " + attrs + " style=\"" + style + "\"><v:textbox><w:txbxContent>" +
               p("<w:r><w:rPr><w:sz w:val=\"28\"/><w:color w:val=\"FF0000\" w:themeColor=\"accent1\"/></w:rPr>"
                 "<w:t>" + text + "</w:t></w:r>") +
               "</w:txbxContent></v:textbox></" + kind + "></w:pict></w:r>";
    };
    // The four shapes go from plain to broken. The second has a width near the largest double, so
    // scaling it overflows, a height that is not a number and a z-index beyond 32 bits. The third
    // is marked as a text box by o:spt rather than type and is not absolute. The last has empty
    // declarations, blanks around a colon and a height without a value.
    return handMade(p(shape("v:shape", "type=\"#_x0000_t202\"", "position:absolute;left:10pt;top:1in;width:90pt;height:3cm", "甲") +
                      shape("v:rect", "", "position:absolute;margin-left:-5pt;width:1e308pt;height:nanpt;z-index:99999999999", "乙") +
                      shape("v:shape", "o:spt=\"202\"", "position:relative;width:10pt", "丙") +
                      shape("v:shape", "type=\"#_x0000_t202\"", ";;:;position : absolute ;height:", "丁")),
                    kStyles);
}

// Content controls around a table, so that its text sits `levels` deep.
Package deep(int levels)
{
    // Eight levels are fixed: document, body, tbl, tr, tc, p, r and t. Each control adds two, so
    // 100000 gives 49996 pairs and the text sits exactly 100000 deep. An odd number comes out one
    // level less; 8 or below adds no controls.
    const int pairs = std::max(0, (levels - 8) / 2);
    std::string body;
    for (int i = 0; i < pairs; ++i)
        body += "<w:sdt><w:sdtContent>";
    body += "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>深</w:t></w:r></w:p></w:tc></w:tr></w:tbl>";
    for (int i = 0; i < pairs; ++i)
        body += "</w:sdtContent></w:sdt>";
    return handMade(body);
}

// The text ends up levels + 11 deep: eight elements down to txbxContent, the wrappers, then p, r
// and t.
Package deepBoxText(int levels)
{
    std::string inner = p(r("深框"));
    for (int i = 0; i < levels; ++i)
        inner = "<w:customXml>" + inner + "</w:customXml>";
    return handMade(p("<w:r><w:pict><v:shape type=\"#_x0000_t202\" style=\"position:absolute\"><v:textbox><w:txbxContent>" +
                      inner + "</w:txbxContent></v:textbox></v:shape></w:pict></w:r>"));
}

// Takes the package by value, so the shared base stays as it was, and adds the part last, where
// claiming() looks for it.
Package withPart(Package p, Part extra)
{
    p.push_back(std::move(extra));
    return p;
}

// Changes only the stated size of the last part, not its data, so it has to wrap withPart() and
// needs a package that is not empty.
Package claiming(Package p, std::uint32_t claim)
{
    p.back().claim = claim;
    return p;
}

}  // namespace

std::vector<Seed> buildSeeds(const std::string &scratch)
{
    // The small base for the container seeds: its document is harmlessly short, so what each of
    // them tests is the package around it.
    const Package plain = handMade(p(r("正文")));
    std::vector<Seed> seeds;
    seeds.push_back({"writer tables", writerTables(scratch), 60});
    seeds.push_back({"writer boxes", writerBoxes(scratch), 60});
    seeds.push_back({"writer big table", writerBigTable(scratch), 4});
    seeds.push_back({"hand sample", handSample(), 80});
    seeds.push_back({"vml boxes", vmlBoxes(), 40});
    seeds.push_back({"deep at the limit", deep(detail::kMaxDepth), 10});
    // Two levels more is exactly one content control more than the seed above, so the pair stands
    // on both sides of the limit.
    seeds.push_back({"deep beyond the limit", deep(detail::kMaxDepth + 2), 5});
    seeds.push_back({"very deep", deep(100000), 2});
    // With 11 levels of its own, 12 less than the limit puts the text one level short of it.
    seeds.push_back({"deep box text", deepBoxText(detail::kMaxDepth - 12), 10});
    {
        std::string rows;
        // 8000 rows of 63 cells are 504000 cells. Each takes only 19 bytes, so the XML stays near
        // 9.7 MB while the cell count is huge.
        for (int i = 0; i < 8000; ++i) {
            rows += "<w:tr>";
            for (int c = 0; c < 63; ++c)
                rows += "<w:tc><w:p/></w:tc>";
            rows += "</w:tr>";
        }
        seeds.push_back({"table over the budget", handMade("<w:tbl>" + rows + "</w:tbl>"), 1});
    }
    seeds.push_back({"part at the limit",
                     withPart(plain, makePart("word/media/a.bin", std::string(detail::kMaxPartBytes, '\0'))), 1});
    // One byte more than the seed before it, so a comparison that is off by one shows in one of
    // the two.
    seeds.push_back({"part over the limit",
                     withPart(plain, makePart("word/media/a.bin", std::string(detail::kMaxPartBytes + 1, '\0'))), 2});
    // The part states 2^31 - 1 bytes but holds four, so memory reserved on the word of the claim
    // would be far too much.
    seeds.push_back({"claims 2 GiB", claiming(withPart(plain, makePart("word/media/a.bin", "tiny")), 0x7FFFFFFF), 5});
    // The other way round: 4 MiB of data behind a claim of 1000 bytes, for a reader that trusts
    // the claim while inflating.
    seeds.push_back(
        {"inflates beyond its claim",
         claiming(withPart(plain, makePart("word/media/a.bin", std::string(std::size_t(4) << 20, 'A'))), 1000), 3});
    {
        Package many = plain;
        // Stops at one entry above the limit. The running size makes each name different, so the
        // count alone is at issue and not a repeated name.
        while (many.size() <= detail::kMaxEntries)
            many.push_back(makePart("word/media/" + std::to_string(many.size()), ""));
        seeds.push_back({"too many entries", many, 1});
    }
    // The two parts hold different text, 正文 and 二, so it can be told which of them a reader took.
    seeds.push_back({"same name twice", withPart(plain, makePart("word/document.xml", documentXml(p(r("二"))))), 10});
    {
        Package two = plain;
        two[1] = makePart("_rels/.rels", rels({"word/document.xml", "/word/other.xml"}));
        two.push_back(makePart("word/other.xml", documentXml(p(r("二")))));
        seeds.push_back({"two relationships", two, 10});
        // The seed above holds its own copy, so the package can be reused: the relationships go
        // back to one target, and the doubt about the main part moves to the content types.
        // other.xml stays in from before.
        two[1] = makePart("_rels/.rels", rels({"word/document.xml"}));
        two[0] = makePart("[Content_Types].xml",
                          contentTypes("<Override PartName=\"/word/other.xml\" ContentType=\"" + kMainType + "\"/>"));
        seeds.push_back({"two overrides", two, 10});
    }
    // The least that still has a document part: no relationships, no types listed, and the prefix
    // w never declared.
    seeds.push_back({"minimal", {makePart("[Content_Types].xml", "<Types/>"),
                                 makePart("word/document.xml", "<w:document><w:body/></w:document>")}, 20});
    return seeds;
}

}  // namespace fuzzword
