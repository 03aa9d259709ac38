// Floating text boxes of existing documents: our certificate templates, and
// boxes written by Word in its two forms (DrawingML with a VML fallback, or
// VML alone).
#include "wordtest.h"

#include <QFileInfo>

#include <map>
#include <set>

namespace textbox_test {
namespace {

using namespace kz::word;
using namespace kz::word::test;

// Matched against name(), which is the box's text without the blanks at its ends, so a box counts
// only when one of these is its whole text. 班级+姓名 is an entry of its own, not a pair of two.
const std::set<QString> kVariables = {
    q("运动会名称"), q("主办单位"), q("年级组别"), q("比赛名"), q("年级"), q("班级"), q("姓名"),
    q("成绩"), q("名次数字"), q("日期"), q("班级+姓名"), q("名次"), q("比赛"), q("性别")};

// Returns a copy of the first box with that name. The copy still works on the same box of the
// document: changes made through it show up in the saved file. Without a match the test is marked
// failed but runs on with the first box, so `boxes` must not be empty.
TextBox byName(std::vector<TextBox> &boxes, const QString &name)
{
    for (TextBox &b : boxes)
        if (b.name() == name)
            return b;
    ADD_FAILURE() << "no box " << name.toStdString();
    return boxes.front();
}

// Wraps `body` in the smallest package these tests need, with three parts and an empty
// content-type list, and returns its path. `body` goes in as raw XML, and the namespace prefixes
// it uses are the ones declared here.
QString withHead(const std::string &body)
{
    const QString path = tempFile("boxes.docx");
    const std::string doc =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
        "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
        "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
        "xmlns:wp14=\"http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\" "
        "xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\"><w:body>" +
        body + "<w:sectPr/></w:body></w:document>";
    // Sizes are in half-points: the default 21 is 10.5 pt and Mid's 44 is 22 pt. Big has no size
    // of its own and stands before the style it is based on, so finding its size must not depend
    // on the order of the styles.
    const std::string styles =
        "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:docDefaults>"
        "<w:rPrDefault><w:rPr><w:sz w:val=\"21\"/></w:rPr></w:rPrDefault></w:docDefaults>"
        "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"a\"><w:name w:val=\"Normal\"/></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Big\"><w:basedOn w:val=\"Mid\"/></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Mid\"><w:rPr><w:sz w:val=\"44\"/></w:rPr></w:style></w:styles>";
    detail::writePackage(path, {{"[Content_Types].xml", "<Types/>"},
                                {"word/document.xml", doc},
                                {"word/styles.xml", styles}});
    return path;
}

// Both arguments are pasted in unescaped: `text` must already be valid XML content, and `pPr` is
// the markup inside the paragraph properties.
std::string para(const std::string &text, const std::string &pPr = "")
{
    return "<w:p><w:pPr>" + pPr + "</w:pPr><w:r><w:t>" + text + "</w:t></w:r></w:p>";
}

// Our own templates: every box is a variable, the explanation or fixed text;
// the date box already lies within the bounds printing keeps it in.
TEST(WordTemplates, AwardsHoldTheVariablesAndADateBox)
{
    for (const char *file : {"Awards1.docx", "Awards2.docx"}) {
        SCOPED_TRACE(file);
        const QString path = kz::test::programDir() + "/" + file;
        // ASSERT leaves the whole test function, so if the first template is missing the second is
        // not looked at either.
        ASSERT_TRUE(QFileInfo::exists(path));
        OpenedDocument doc = OpenedDocument::open(path);
        std::vector<TextBox> boxes = doc.textBoxes();
        int dates = 0, notes = 0, variables = 0;
        for (const TextBox &b : boxes) {
            if (b.name() == q("日期")) {
                ++dates;
                EXPECT_GE(b.width(), 36);
                EXPECT_LE(b.width(), 80);
                EXPECT_GE(b.height(), 200);
                EXPECT_LE(b.height(), 300);
                EXPECT_GE(b.left(), 0);
                EXPECT_LE(b.left(), 360);
                EXPECT_GE(b.top(), 0);
                EXPECT_LE(b.top(), 410);
                EXPECT_GE(b.fontSize(), 12);
                EXPECT_LE(b.fontSize(), 40);
            }
            // The explanation is known by how its text begins, since more text follows the word
            // and its name is therefore no fixed string.
            if (b.text().startsWith(q("说明")))
                ++notes;
            // The date box is counted here as well, because 日期 is in the set; the minimum of six
            // below includes it.
            if (kVariables.count(b.name()))
                ++variables;
            EXPECT_GT(b.fontSize(), 0);
        }
        EXPECT_EQ(dates, 1);
        EXPECT_EQ(notes, 1);
        EXPECT_GE(variables, 6);
        EXPECT_TRUE(doc.tables().empty());
    }
}

// A certificate as printing fills it in: texts, the date box moved and
// resized, fills off, colour and size set, brought to the front; the copy
// reads back the same in both forms of every box.
TEST(WordTemplates, FilledCopyReadsBack)
{
    OpenedDocument doc = OpenedDocument::open(kz::test::programDir() + "/Awards1.docx");
    std::vector<TextBox> boxes = doc.textBoxes();
    const std::size_t count = boxes.size();
    // A box's name follows its text, so each box is looked up by its variable before the text is
    // replaced. The setter is called on a temporary copy, and the change still reaches the
    // document.
    byName(boxes, q("班级+姓名")).setText(q("初二(3)班 张三"));
    byName(boxes, q("名次")).setText(q("第 一 名"));
    // Held in a variable because the next line replaces the text that the lookup by 日期 depends on.
    TextBox date = byName(boxes, q("日期"));
    date.setText(q("2009年1月5日"));
    date.setTop(160.5);
    date.setLeft(0);
    date.setWidth(80);
    date.setHeight(200);
    date.setFontSize(12);
    date.setFontColor(0x000000);
    date.bringToFront();
    for (TextBox &b : boxes) {
        b.removeFill();
        // The explanation is emptied, not deleted: the reopened copy must have as many boxes as
        // the template.
        if (b.text().startsWith(q("说明")))
            b.setText(QString());
    }
    const QString copy = tempFile("certificate.docx");
    doc.saveAs(copy);

    OpenedDocument back = OpenedDocument::open(copy);
    std::vector<TextBox> again = back.textBoxes();
    ASSERT_EQ(again.size(), count);
    // After the save the box is found under its new text, since the variable's name is gone from
    // it.
    TextBox d = byName(again, q("2009年1月5日"));
    EXPECT_NEAR(d.top(), 160.5, 0.01);
    EXPECT_NEAR(d.left(), 0, 0.01);
    EXPECT_NEAR(d.width(), 80, 0.01);
    EXPECT_NEAR(d.height(), 200, 0.01);
    EXPECT_EQ(d.fontSize(), 12);
    // The returned boxes are not used; the lookup itself is the check, because byName reports a
    // failure when nothing matches.
    byName(again, q("初二(3)班 张三"));
    byName(again, q("第 一 名"));

    pugi::xml_document x = part(copy);
    // The DrawingML form and its VML fallback say the same.
    for (pugi::xpath_node alt : x.select_nodes("//mc:AlternateContent")) {
        // paraText gathers every w:t below the node it gets, so it serves for the whole content of
        // a box too, with several paragraphs joined without a separator.
        pugi::xml_node choice = alt.node().select_node(".//wps:txbx/w:txbxContent").node();
        pugi::xml_node fallback = alt.node().select_node(".//v:textbox/w:txbxContent").node();
        EXPECT_EQ(paraText(choice), paraText(fallback));
        // A shape has one fill element in DrawingML, so noFill has to take the place of solidFill,
        // not stand beside it. VML says the same with filled="f" on the shape.
        EXPECT_TRUE(alt.node().select_node(".//wps:spPr/a:noFill"));
        EXPECT_FALSE(alt.node().select_node(".//wps:spPr/a:solidFill"));
        EXPECT_EQ(alt.node().select_node(".//v:shape").node().attribute("filled").value(), std::string("f"));
        // rfind with position 0 can match only at the very start, so this tests "does not begin
        // with".
        EXPECT_NE(paraText(choice).rfind("说明", 0), 0u);  // the explanation is empty now
    }
    // The comparison holds if a single w:t equals the whole date, so the new text must not be
    // split over several runs. The assertion on the result also shows that the loop above had at
    // least one box to check.
    pugi::xml_node dateAlt =
        x.select_node("//mc:AlternateContent[.//w:t='2009年1月5日']").node();
    ASSERT_TRUE(dateAlt);
    const std::string style = dateAlt.select_node(".//v:shape").node().attribute("style").value();
    EXPECT_NE(style.find("margin-top:160.5pt"), std::string::npos) << style;
    EXPECT_NE(style.find("height:200pt"), std::string::npos) << style;
    // Colour is checked in the DrawingML form and size in the fallback, so the setters must reach
    // the runs of both. Black is written with all six digits, and 12 pt is 24 half-points.
    EXPECT_EQ(attr(dateAlt, ".//wps:txbx//w:r/w:rPr/w:color"), "000000");
    EXPECT_EQ(attr(dateAlt, ".//v:textbox//w:r/w:rPr/w:sz"), "24");
    // In front of all others.
    const long long mine = dateAlt.select_node(".//wp:anchor").node().attribute("relativeHeight").as_llong();
    for (pugi::xpath_node a : x.select_nodes("//wp:anchor")) {
        // The date's own anchor is left out, as it could not be less than itself; for the others a
        // tie would fail too.
        if (a.node() != dateAlt.select_node(".//wp:anchor").node()) {
            EXPECT_LT(a.node().attribute("relativeHeight").as_llong(), mine);
        }
    }
    // The template itself is untouched.
    OpenedDocument original = OpenedDocument::open(kz::test::programDir() + "/Awards1.docx");
    std::vector<TextBox> orig = original.textBoxes();
    byName(orig, q("日期"));
}

// Names are the text less blanks at both ends; a box with more than a
// variable's name is none; only floating text boxes count.
TEST(WordTextBoxes, VmlBoxesAsOlderWordWritesThem)
{
    // Builds a bare w:pict shape without AlternateContent. `attrs` decides whether it counts:
    // shape type 202, given through `type` or `o:spt`, makes it a text box, and position:absolute
    // makes it floating.
    auto shape = [](const std::string &attrs, const std::string &text) {
        return "<w:p><w:r><w:pict><v:shape " + attrs + "><v:textbox><w:txbxContent>" + para(text) +
               "</w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>";
    };
    // Of the five shapes the first, second and fifth count, and they become boxes[0], [1] and [2]
    // in document order.
    const QString path = withHead(
        shape("type=\"#_x0000_t202\" style=\"position:absolute;margin-left:1in;margin-top:2cm;width:144pt;"
              "height:50mm;z-index:5;mso-position-horizontal:center\" fillcolor=\"yellow\"",
              "  姓名  ") +
        shape("type=\"#_x0000_t202\" style=\"position:absolute;left:10pt;top:20pt;width:30pt;height:40pt\"",
              "姓名x") +
        shape("style=\"position:absolute;width:10pt;height:10pt\"", "不是文本框") +   // a shape of its own outline
        shape("type=\"#_x0000_t202\" style=\"width:10pt;height:10pt\"", "嵌入型") +  // inline, not floating
        shape("o:spt=\"202\" style=\"position:absolute;margin-left:0;margin-top:0;width:20pt;height:20pt\"",
              "说明：这里写说明"));
    OpenedDocument doc = OpenedDocument::open(path);
    std::vector<TextBox> boxes = doc.textBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text(), q("  姓名  "));
    EXPECT_EQ(boxes[0].name(), q("姓名"));
    // Lengths in any VML unit come back in points: 1in is 72, 2cm is 2 / 2.54 * 72 = 56.693, and
    // 50mm is 50 / 25.4 * 72 = 141.732. The stated margin is returned although the shape is also
    // centred.
    EXPECT_NEAR(boxes[0].left(), 72, 1e-9);
    EXPECT_NEAR(boxes[0].top(), 56.693, 1e-3);
    EXPECT_NEAR(boxes[0].width(), 144, 1e-9);
    EXPECT_NEAR(boxes[0].height(), 141.732, 1e-3);
    EXPECT_EQ(boxes[0].fontSize(), 10.5);  // the document default
    EXPECT_EQ(boxes[1].name(), q("姓名x"));
    // This shape gives its place as left and top instead of margin-left and margin-top; both
    // spellings must be read.
    EXPECT_NEAR(boxes[1].left(), 10, 1e-9);
    EXPECT_NEAR(boxes[1].top(), 20, 1e-9);
    EXPECT_TRUE(boxes[2].text().startsWith(q("说明")));

    boxes[0].setLeft(36);
    boxes[0].setWidth(80);
    boxes[0].removeFill();
    boxes[0].bringToFront();
    // The line end splits the text into two paragraphs, which read back joined by a single \r.
    boxes[0].setText(q("张三\r\n李四"));
    boxes[1].setTop(99);
    const QString copy = tempFile("vml-copy.docx");
    doc.saveAs(copy);
    OpenedDocument back = OpenedDocument::open(copy);
    std::vector<TextBox> again = back.textBoxes();
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[0].text(), q("张三\r李四"));
    EXPECT_NEAR(again[0].left(), 36, 1e-9);
    EXPECT_NEAR(again[0].width(), 80, 1e-9);
    EXPECT_NEAR(again[1].top(), 99, 1e-9);
    pugi::xml_document x = part(copy);
    pugi::xml_node first = x.select_node("//v:shape").node();
    const std::string style = first.attribute("style").value();
    // The colon in the search text limits it to this one property, so a longer name starting the
    // same way would not match. If the property stayed, Word would go on centring the box and
    // ignore the new left.
    EXPECT_EQ(style.find("mso-position-horizontal:"), std::string::npos) << style;  // no longer centred
    // The highest z-index in the document was this shape's own 5, so coming to the front gives 5 +
    // 1.
    EXPECT_NE(style.find("z-index:6"), std::string::npos) << style;
    EXPECT_STREQ(first.attribute("filled").value(), "f");
    // This query also finds the shapes that are no text boxes, but those come after the second
    // one, so index 1 is still boxes[1].
    const std::string second = x.select_nodes("//v:shape")[1].node().attribute("style").value();
    EXPECT_NE(second.find("top:99pt"), std::string::npos) << second;
}

// A DrawingML box placed by alignment and sized relative to the page, with a
// white fill and its size from a paragraph style.
TEST(WordTextBoxes, DrawingMlBoxAlignedAndStyled)
{
    // DrawingML measures in EMU, 12700 to the point: the offset 254000 is 20 pt, and the extent
    // 1270000 by 635000 is 100 by 50 pt. The width stands in wp:extent, in a:ext and, as half the
    // page, in wp14:sizeRelH, so a new width has to deal with all three.
    const std::string box =
        "<w:p><w:r><w:drawing><wp:anchor simplePos=\"0\" relativeHeight=\"7\" behindDoc=\"1\" locked=\"0\" "
        "layoutInCell=\"1\" allowOverlap=\"1\"><wp:simplePos x=\"0\" y=\"0\"/>"
        "<wp:positionH relativeFrom=\"margin\"><wp:align>center</wp:align></wp:positionH>"
        "<wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>254000</wp:posOffset></wp:positionV>"
        "<wp:extent cx=\"1270000\" cy=\"635000\"/><wp:wrapNone/><wp:docPr id=\"1\" name=\"x\"/>"
        "<a:graphic><a:graphicData uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\">"
        "<wps:wsp><wps:cNvSpPr txBox=\"1\"/><wps:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1270000\" "
        "cy=\"635000\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr "
        "val=\"FFFFFF\"/></a:solidFill></wps:spPr><wps:txbx><w:txbxContent>" +
        para("比赛", "<w:pStyle w:val=\"Big\"/>") +
        "</w:txbxContent></wps:txbx><wps:bodyPr/></wps:wsp></a:graphicData></a:graphic>"
        "<wp14:sizeRelH relativeFrom=\"page\"><wp14:pctWidth>50000</wp14:pctWidth></wp14:sizeRelH>"
        "</wp:anchor></w:drawing></w:r></w:p>";
    // It lacks txBox="1" and is not listed, yet its relativeHeight of 9 still matters when the
    // real box is brought to the front.
    const std::string picture =  // an oval holding text is no text box
        "<w:p><w:r><w:drawing><wp:anchor relativeHeight=\"9\"><a:graphic><a:graphicData><wps:wsp><wps:cNvSpPr/>"
        "<wps:spPr><a:prstGeom prst=\"ellipse\"/></wps:spPr><wps:txbx><w:txbxContent>" + para("形状") + "</w:txbxContent></wps:txbx></wps:wsp></a:graphicData>"
        "</a:graphic></wp:anchor></w:drawing></w:r></w:p>";
    // The text box goes first so that the first wp:anchor in the saved copy is its own.
    const QString path = withHead(box + picture);
    OpenedDocument doc = OpenedDocument::open(path);
    std::vector<TextBox> boxes = doc.textBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    TextBox b = boxes[0];
    EXPECT_EQ(b.name(), q("比赛"));
    EXPECT_EQ(b.left(), 0);  // placed by alignment
    EXPECT_NEAR(b.top(), 20, 1e-9);
    // Taken from the extent, 1270000 / 12700, and not from the relative width.
    EXPECT_NEAR(b.width(), 100, 1e-9);
    EXPECT_NEAR(b.height(), 50, 1e-9);
    EXPECT_EQ(b.fontSize(), 22);  // Big is based on Mid, which sets 22 pt

    b.setLeft(15);
    b.setWidth(120);
    b.removeFill();
    b.bringToFront();
    b.setFontSize(40);
    // Getters show a change at once, before any save, and the size set on the run wins over the 22
    // pt of the style.
    EXPECT_EQ(b.fontSize(), 40);
    EXPECT_NEAR(b.left(), 15, 1e-9);
    const QString copy = tempFile("dml-copy.docx");
    doc.saveAs(copy);
    pugi::xml_document x = part(copy);
    pugi::xml_node anchor = x.select_node("//wp:anchor").node();
    // An alignment and an offset exclude each other in wp:positionH, so setting left replaces the
    // first with the second: 15 * 12700 = 190500.
    EXPECT_FALSE(anchor.select_node("wp:positionH/wp:align"));
    EXPECT_EQ(std::string(anchor.select_node("wp:positionH/wp:posOffset").node().text().get()), "190500");
    // 120 * 12700 = 1524000, written to the anchor and to the shape's own transform so that the
    // two agree.
    EXPECT_EQ(attr(anchor, "wp:extent", "cx"), "1524000");
    EXPECT_EQ(attr(anchor, ".//a:xfrm/a:ext", "cx"), "1524000");
    // Left in place, the relative width would override the new extent in Word versions that know
    // it.
    EXPECT_FALSE(anchor.child("wp14:sizeRelH"));
    EXPECT_TRUE(anchor.select_node(".//wps:spPr/a:noFill"));
    EXPECT_FALSE(anchor.select_node(".//wps:spPr/a:solidFill"));
    // One more than the oval's 9: shapes that are no text boxes count when the front is sought.
    EXPECT_STREQ(anchor.attribute("relativeHeight").value(), "10");
    // With behindDoc still set the box would stay behind the body text, however high its
    // relativeHeight.
    EXPECT_STREQ(anchor.attribute("behindDoc").value(), "0");
    // The run got sz after the fonts it may carry, in the schema's order.
    EXPECT_EQ(attr(anchor, ".//w:r/w:rPr/w:sz"), "80");
    // Complex scripts have their own size element, which is set along with w:sz; 40 pt is 80
    // half-points.
    EXPECT_EQ(attr(anchor, ".//w:r/w:rPr/w:szCs"), "80");
}

// Boxes our writer makes: filled and framed, or neither.
TEST(WordTextBoxes, WrittenBoxesRoundTrip)
{
    Document doc;
    TextBoxSpec a;
    // Holds markup characters, which must be escaped when written and come back unchanged.
    a.text = q("甲 & <乙>");
    a.left = 10;
    a.top = 20;
    a.width = 50;
    a.height = 250;
    a.fontSize = 14;
    a.vertical = true;
    a.filled = true;
    a.outlined = true;
    doc.addTextBox(a);
    doc.insertAfter(q("正文\r\n"));
    // A copy of the first specification, so place, size, vertical text and frame carry over; only
    // the text and the fill differ.
    TextBoxSpec b = a;
    b.text = q("第二个");
    b.filled = false;
    doc.addTextBox(b);
    const QString path = tempFile("written-boxes.docx");
    doc.save(path);

    OpenedDocument back = OpenedDocument::open(path);
    std::vector<TextBox> boxes = back.textBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text(), q("甲 & <乙>"));
    EXPECT_NEAR(boxes[0].left(), 10, 1e-9);
    EXPECT_NEAR(boxes[0].top(), 20, 1e-9);
    EXPECT_NEAR(boxes[0].width(), 50, 1e-9);
    EXPECT_NEAR(boxes[0].height(), 250, 1e-9);
    EXPECT_EQ(boxes[0].fontSize(), 14);
    EXPECT_EQ(boxes[1].name(), q("第二个"));
    pugi::xml_document x = part(path);
    // The parser has already resolved the escapes, so the query compares with the plain
    // characters. Each box is picked by its text, which ties the fill to the right specification.
    EXPECT_TRUE(x.select_node("//wps:wsp[.//w:t='甲 & <乙>']/wps:spPr/a:solidFill"));
    EXPECT_TRUE(x.select_node("//wps:wsp[.//w:t='第二个']/wps:spPr/a:noFill"));
    // attr looks at the first match only, which is the first box written; eaVert is the value for
    // East Asian vertical text.
    EXPECT_EQ(attr(x, "//wps:bodyPr", "vert"), "eaVert");
}

}  // namespace
}  // namespace textbox_test
