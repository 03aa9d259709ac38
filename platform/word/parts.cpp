/*
 * Builds the fixed XML parts of a new document as strings, without keeping state or touching the
 * disk. The parts refer to each other by name: packageRels leads to word/document.xml, and
 * documentRels leads from there to the styles, the settings and the optional header and footer.
 * contentTypes declares the same parts, so it must get the same two flags as documentRels, and the
 * package must hold every part they name. A renamed part or style id has to change in all these
 * places.
 */
#include "platform/word/parts.h"

namespace kz::word::detail {

// Attributes only, to be placed inside a root element's start tag after a space, as
// pageNumberFooter does. Adjacent literals join without a gap, so each line but the last ends in a
// space. A prefix used in a part but not declared makes its XML malformed.
const char *const kNamespaces =
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
    "xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:v=\"urn:schemas-microsoft-com:vml\" "
    "xmlns:w10=\"urn:schemas-microsoft-com:office:word\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:wp14=\"http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing\" "
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\" "
    "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"";

namespace {
// Ends in a dot, and each use adds the rest of the type, such as "styles+xml".
const char *const kMain = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
}

// The defaults go by file extension and the overrides by part. Without its override,
// word/document.xml would count as plain application/xml and not as the main document. Part names
// here start with a slash, unlike the relationship targets below.
std::string contentTypes(bool header, bool footer)
{
    std::string s = std::string(kPartHead) +
                    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                    "<Override PartName=\"/word/document.xml\" ContentType=\"" +
                    kMain + "document.main+xml\"/>" + "<Override PartName=\"/word/styles.xml\" ContentType=\"" +
                    kMain + "styles+xml\"/>" + "<Override PartName=\"/word/settings.xml\" ContentType=\"" + kMain +
                    "settings+xml\"/>";
    // Written only on request, since an override should name a part that exists. The explicit
    // std::string is needed because two character pointers cannot be added.
    if (header)
        s += std::string("<Override PartName=\"/word/header1.xml\" ContentType=\"") + kMain + "header+xml\"/>";
    if (footer)
        s += std::string("<Override PartName=\"/word/footer1.xml\" ContentType=\"") + kMain + "footer+xml\"/>";
    s += "</Types>";
    return s;
}

// The entry point of the package: a reader finds the main document through this relationship type,
// not through a fixed path. The target is relative to the package root.
std::string packageRels()
{
    return std::string(kPartHead) +
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" "
           "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
           "Target=\"word/document.xml\"/></Relationships>";
}

// Targets are relative to the folder of word/document.xml, so "styles.xml" means the
// /word/styles.xml declared in contentTypes.
std::string documentRels(bool header, bool footer)
{
    const std::string base = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    std::string s = std::string(kPartHead) +
                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rIdStyles\" Type=\"" +
                    base + "styles\" Target=\"styles.xml\"/><Relationship Id=\"rIdSettings\" Type=\"" + base +
                    "settings\" Target=\"settings.xml\"/>";
    // The document body refers to the header and footer by these ids, so it may use rIdHeader1 or
    // rIdFooter1 only when the matching flag was set.
    if (header)
        s += "<Relationship Id=\"rIdHeader1\" Type=\"" + base + "header\" Target=\"header1.xml\"/>";
    if (footer)
        s += "<Relationship Id=\"rIdFooter1\" Type=\"" + base + "footer\" Target=\"footer1.xml\"/>";
    s += "</Relationships>";
    return s;
}

// Word's defaults for a Chinese document: 宋体 五号 (10.5 pt), justified
// Normal, cells with 0.19 cm side margins, header with its rule below.
std::string stylesXml()
{
    // Font sizes are in half-points, so 21 is 10.5 pt and 18 is 9 pt. Widths and tab positions are
    // in twentieths of a point: 108 is 5.4 pt or 0.19 cm, and the centre tab at 4153 is half of
    // the right tab at 8306. Styles marked as default apply to content that names no style. The
    // schema fixes the order of child elements, so new ones must go in their proper place.
    return std::string(kPartHead) +
           "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
           "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\" "
           "w:eastAsia=\"宋体\" w:cs=\"Times New Roman\"/><w:kern w:val=\"2\"/><w:sz w:val=\"21\"/>"
           "<w:szCs w:val=\"24\"/><w:lang w:val=\"en-US\" w:eastAsia=\"zh-CN\" w:bidi=\"ar-SA\"/></w:rPr>"
           "</w:rPrDefault><w:pPrDefault/></w:docDefaults>"
           "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
           "<w:qFormat/><w:pPr><w:widowControl w:val=\"0\"/><w:jc w:val=\"both\"/></w:pPr></w:style>"
           "<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"DefaultParagraphFont\">"
           "<w:name w:val=\"Default Paragraph Font\"/><w:uiPriority w:val=\"1\"/><w:semiHidden/></w:style>"
           "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\"><w:name w:val=\"Normal Table\"/>"
           "<w:semiHidden/><w:tblPr><w:tblInd w:w=\"0\" w:type=\"dxa\"/><w:tblCellMar>"
           "<w:top w:w=\"0\" w:type=\"dxa\"/><w:left w:w=\"108\" w:type=\"dxa\"/>"
           "<w:bottom w:w=\"0\" w:type=\"dxa\"/><w:right w:w=\"108\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr></w:style>"
           "<w:style w:type=\"numbering\" w:default=\"1\" w:styleId=\"NoList\"><w:name w:val=\"No List\"/>"
           "<w:semiHidden/></w:style>"
           "<w:style w:type=\"paragraph\" w:styleId=\"Header\"><w:name w:val=\"header\"/><w:basedOn w:val=\"Normal\"/>"
           "<w:pPr><w:pBdr><w:bottom w:val=\"single\" w:sz=\"6\" w:space=\"1\" w:color=\"auto\"/></w:pBdr>"
           "<w:tabs><w:tab w:val=\"center\" w:pos=\"4153\"/><w:tab w:val=\"right\" w:pos=\"8306\"/></w:tabs>"
           "<w:snapToGrid w:val=\"0\"/><w:jc w:val=\"center\"/></w:pPr><w:rPr><w:sz w:val=\"18\"/>"
           "<w:szCs w:val=\"18\"/></w:rPr></w:style>"
           "<w:style w:type=\"paragraph\" w:styleId=\"Footer\"><w:name w:val=\"footer\"/><w:basedOn w:val=\"Normal\"/>"
           "<w:pPr><w:tabs><w:tab w:val=\"center\" w:pos=\"4153\"/><w:tab w:val=\"right\" w:pos=\"8306\"/></w:tabs>"
           "<w:snapToGrid w:val=\"0\"/><w:jc w:val=\"left\"/></w:pPr><w:rPr><w:sz w:val=\"18\"/>"
           "<w:szCs w:val=\"18\"/></w:rPr></w:style>"
           "</w:styles>";
}

std::string settingsXml(bool proofingMarksHidden)
{
    // The flag hides the spelling and grammar marks in this document only, and its two elements
    // must stay at this place in the schema's order. The tab stop of 420 is 21 pt, two characters
    // at the default 10.5 pt. Without the compatibilityMode entry, Word would open the document in
    // compatibility mode.
    return std::string(kPartHead) +
           "<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
           "<w:zoom w:percent=\"100\"/><w:bordersDoNotSurroundHeader/><w:bordersDoNotSurroundFooter/>" +
           std::string(proofingMarksHidden ? "<w:hideSpellingErrors/><w:hideGrammaticalErrors/>" : "") +
           "<w:defaultTabStop w:val=\"420\"/><w:drawingGridVerticalSpacing w:val=\"156\"/>"
           "<w:characterSpacingControl w:val=\"compressPunctuation\"/>"
           "<w:compat><w:spaceForUL/><w:balanceSingleByteDoubleByteWidth/><w:doNotLeaveBackslashAlone/>"
           "<w:ulTrailSpace/><w:doNotExpandShiftReturn/><w:adjustLineHeightInTable/><w:useFELayout/>"
           "<w:compatSetting w:name=\"compatibilityMode\" w:uri=\"http://schemas.microsoft.com/office/word\" "
           "w:val=\"15\"/></w:compat></w:settings>";
}

std::string pageNumberFooter()
{
    // A field is spread over runs: begin, the instruction, separate, the stored result, end. All
    // the markers are needed for Word to see a field; the "1" is only the stored result, which
    // Word replaces with the real page number. The Footer style must exist in stylesXml, and the
    // centring here overrides its left alignment.
    return std::string(kPartHead) + "<w:ftr " + kNamespaces +
           "><w:p><w:pPr><w:pStyle w:val=\"Footer\"/><w:jc w:val=\"center\"/></w:pPr>"
           "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
           "<w:r><w:instrText xml:space=\"preserve\"> PAGE </w:instrText></w:r>"
           "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
           "<w:r><w:t>1</w:t></w:r>"
           "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p></w:ftr>";
}

}  // namespace kz::word::detail
