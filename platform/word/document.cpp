// The writer: a small model of the document (paragraphs and tables in body
// order) that is turned into WordprocessingML in one pass when saved. The
// last paragraph is always the back of the paragraph list, so appending is
// constant time however long the document grows.

#include "platform/word/package.h"
#include "platform/word/parts.h"
#include "platform/word/word.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace kz::word {

using detail::appendEscaped;

namespace detail {

// There are 1440 twips to an inch. A4 at 210 by 297 mm gives 11905.5 and 16837.8, which round to
// the 11906 and 16838 that DocumentData starts with.
int twipsFromMm(double mm) { return static_cast<int>(std::lround(mm * 1440.0 / 25.4)); }
int twipsFromCm(double cm) { return static_cast<int>(std::lround(cm * 1440.0 / 2.54)); }
// DrawingML measures in EMU, 12700 to the point, so a box 100 pt wide becomes 1270000.
long long emuFromPt(double pt) { return std::llround(pt * 12700.0); }

// An unset field is left out of the XML when written, so the document default shows through. Sizes
// are kept in half points because w:sz counts in them: 10.5 pt is stored as 21.
struct RunFmt {
    std::string font;  // empty: the document default
    int halfPoints = 0;  // 0: the document default
    bool bold = false;
};

// One body paragraph. Only the last paragraph gains text, breaks and boxes, while format and
// alignment can still be changed later through a Paragraph handle, which finds it by its index.
struct Para {
    RunFmt fmt;
    Align align = Align::Justify;  // the Normal style's alignment
    std::string text;  // cleaned UTF-8; "\t" and "\v" inside
    int marginTab = 0;  // twips: a right tab with a hyphen leader there; 0 none
    bool pageBreak = false;  // a page break after the text
    bool endsSection = false;  // the last paragraph of a section (its sectPr here)
    bool landscape = false;    // with endsSection: that section's orientation
    std::vector<std::size_t> boxes;  // text boxes anchored here
};

// Restart marks the top cell of a vertical merge and Continue the cells below it. Continue cells
// stay in their rows because WordprocessingML needs a tc for every row a merged cell covers.
enum class VMerge : unsigned char { None, Restart, Continue };

// One tc of a row. The position in RowD::cells is the cell's column number for callers, while span
// says how many grid columns it covers, so the two drift apart once cells are merged sideways.
struct CellD {
    int span = 1;
    VMerge vm = VMerge::None;
    unsigned char noBorder = 0;  // bit (side - 1) set: no line on that side
    Align align = Align::Justify;
    VerticalAlign valign = VerticalAlign::Top;
    TextDirection dir = TextDirection::Horizontal;
    RunFmt fmt;
    // Starts with one empty paragraph and must not become an empty list, since a tc without any
    // paragraph is not valid WordprocessingML.
    std::vector<std::string> paras{std::string()};

    // Merging uses this to leave blank cells out of the joined text. A cell with two empty
    // paragraphs does not count as empty.
    bool empty() const { return paras.size() == 1 && paras[0].empty(); }
};

// The spans of a row add up to the size of the table's grid. Merging keeps that sum, because the
// joined cell takes over the spans of the cells it replaces.
struct RowD {
    std::vector<CellD> cells;
    int heightTwips = 0;
};

struct TableData {
    std::vector<int> grid;  // column widths in twips
    std::vector<RowD> rows;
    TableBehavior behavior = TableBehavior::Word8;
    AutoFit fit = AutoFit::Fixed;
    int sideMargin = 108;  // twips left and right inside every cell (Word's default)
};

// One entry of the body order. The index points into DocumentData::tables when table is true,
// otherwise into DocumentData::paras.
struct Block {
    bool table;
    std::size_t index;
};

}  // namespace detail

using namespace detail;

namespace {

// Relies on the Border values running from 1 to 4 as top, left, bottom, right. That is the order
// of sideNames in appendTable, which reads the bits back by position, so bottom, the third side,
// is 1 << 2 = 4.
unsigned char bit(Border side) { return static_cast<unsigned char>(1u << (static_cast<int>(side) - 1)); }

void appendRunFmt(std::string &out, const RunFmt &f, std::uint32_t color = 0, bool withColor = false)
{
    // With nothing set no rPr is written at all, which keeps plain paragraphs short and leaves
    // them to the style.
    if (f.font.empty() && f.halfPoints == 0 && !f.bold && !withColor)
        return;
    // The schema fixes the order of the children: fonts, bold, colour, then size. A new property
    // has to be put in at its place in that sequence.
    out += "<w:rPr>";
    if (!f.font.empty()) {
        out += "<w:rFonts w:ascii=\"";
        appendEscaped(out, f.font);
        out += "\" w:hAnsi=\"";
        appendEscaped(out, f.font);
        out += "\" w:eastAsia=\"";
        appendEscaped(out, f.font);
        out += "\"/>";
    }
    if (f.bold)
        out += "<w:b/><w:bCs/>";
    if (withColor) {
        char buf[32];
        // The mask drops anything above 24 bits, so the value always has exactly six hex digits:
        // 0xFF0000 gives FF0000 and 0 gives 000000.
        std::snprintf(buf, sizeof buf, "<w:color w:val=\"%06X\"/>", color & 0xFFFFFFu);
        out += buf;
    }
    if (f.halfPoints > 0) {
        std::string n = std::to_string(f.halfPoints);
        out += "<w:sz w:val=\"" + n + "\"/><w:szCs w:val=\"" + n + "\"/>";
    }
    out += "</w:rPr>";
}

const char *jcValue(Align a)
{
    // There is no default label, so a compiler can warn when Align gains a value. The return after
    // the switch covers values outside the enum.
    switch (a) {
    case Align::Left: return "left";
    case Align::Center: return "center";
    case Align::Justify: return "both";
    case Align::Distribute: return "distribute";
    }
    return "both";
}

// The runs of one paragraph's text: tabs and line breaks between text pieces.
void appendRuns(std::string &out, const std::string &text, const RunFmt &f, std::uint32_t color = 0,
                bool withColor = false)
{
    if (text.empty())
        return;
    // One run holds the whole text, with tabs and breaks as elements between w:t pieces. For
    // "a\tb" the loop flushes "a" at index 1, writes the tab, sets start to 2, and the last flush
    // writes "b".
    out += "<w:r>";
    appendRunFmt(out, f, color, withColor);
    std::size_t start = 0;
    auto flush = [&](std::size_t end) {
        // Two separators in a row, or one at either end, leave nothing between them, and then no
        // empty w:t is written.
        if (end > start) {
            // Without xml:space="preserve" a reader may drop spaces at the ends of a piece, which
            // matter next to a tab or break.
            out += "<w:t xml:space=\"preserve\">";
            appendEscaped(out, std::string_view(text).substr(start, end - start));
            out += "</w:t>";
        }
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\t' || text[i] == '\v') {
            flush(i);
            out += text[i] == '\t' ? "<w:tab/>" : "<w:br/>";
            start = i + 1;
        }
    }
    flush(text.size());
    out += "</w:r>";
}

// Shared by the body, table cells, text boxes and the header. The caller can pass ready-made runs
// in extraRuns, which come before the text, and a section's properties in sectPr.
void appendParagraph(std::string &out, const std::string &text, const RunFmt &f, Align align,
                     const char *style = nullptr, const std::string *extraRuns = nullptr,
                     std::uint32_t color = 0, bool withColor = false, const std::string *sectPr = nullptr,
                     int marginTab = 0)
{
    // The children of pPr have a fixed order in the schema: style, tabs, alignment, run format,
    // section. The steps below follow it and must not be swapped.
    out += "<w:p><w:pPr>";
    if (style) {
        out += "<w:pStyle w:val=\"";
        out += style;
        out += "\"/>";
    }
    if (marginTab > 0)
        out += "<w:tabs><w:tab w:val=\"right\" w:leader=\"hyphen\" w:pos=\"" + std::to_string(marginTab) + "\"/></w:tabs>";
    // Justify is the default of the Normal style, so it is expressed by leaving jc out.
    if (align != Align::Justify) {
        out += "<w:jc w:val=\"";
        out += jcValue(align);
        out += "\"/>";
    }
    // An rPr inside pPr formats the paragraph mark. It gives an empty paragraph the height of its
    // font and size, even though appendRuns writes no run for it.
    appendRunFmt(out, f, color, withColor);
    if (sectPr)
        out += *sectPr;
    out += "</w:pPr>";
    if (extraRuns)
        out += *extraRuns;
    appendRuns(out, text, f, color, withColor);
    out += "</w:p>";
}

}  // namespace

// Everything a document holds until it is saved. Paragraph, Table and Cell handles keep a plain
// pointer to this object, so they stay usable when the Document that owns it is moved, but not
// once it is destroyed.
struct detail::DocumentData {
    bool open = true;
    // The page size and margins describe the upright paper and are shared by all sections. A
    // landscape section turns them when it is written and does not store its own.
    int pageW = 11906, pageH = 16838;  // A4
    int marT = 1440, marB = 1440, marL = 1800, marR = 1800;
    bool hasHeader = false;
    std::string headerText;
    bool pageNumbers = false;
    bool proofingMarksHidden = false;
    bool hasBorder = false;
    PageBorder border;
    // paras and body start with the same single empty paragraph. From then on body ends with the
    // block of the last paragraph, so paras.back() is always there to append to.
    std::vector<Para> paras{Para()};
    // A deque, because Table and Cell handles hold pointers to the elements and adding at the back
    // of a deque does not move those already there. A vector could leave older handles dangling.
    std::deque<TableData> tables;
    std::vector<Block> body{Block{false, 0}};
    // A box's position here is its id, used for its numbers in the XML and its stacking order.
    // Entries are not removed, so the ids held in Para::boxes stay right.
    std::vector<TextBoxSpec> boxes;

    void check() const
    {
        if (!open)
            throw Error(Error::Kind::Closed, QStringLiteral("文档已关闭，不能再写入。"));
    }
    // Earlier sections keep their orientation in the paragraph that ends them.
    bool landscape = false;  // the orientation of the last section
    // A turned page keeps the paper's margins where they are on the paper:
    // read turned a quarter turn anticlockwise, the portrait top margin is at
    // the left, the right one at the top.
    int textWidth() const { return std::max(landscape ? pageH - marT - marB : pageW - marL - marR, 567); }
    void appendSectPr(std::string &out, bool turned, bool first) const;

    // Carries over only format, alignment and the margin tab. Text, page break, section end and
    // text boxes belong to the old paragraph. The copy is finished before push_back, so p may be a
    // reference into paras even though the vector can reallocate.
    void newParagraphLike(const Para &p)
    {
        Para n;
        n.fmt = p.fmt;
        n.align = p.align;
        n.marginTab = p.marginTab;
        paras.push_back(std::move(n));
        body.push_back(Block{false, paras.size() - 1});
    }

    std::string documentXml() const;
    void appendTable(std::string &out, const TableData &t) const;
    void appendTextBox(std::string &out, const TextBoxSpec &b, std::size_t id) const;
};

Document::Document() : d(std::make_unique<DocumentData>()) {}
Document::~Document() = default;
Document::Document(Document &&) noexcept = default;
Document &Document::operator=(Document &&) noexcept = default;

namespace {

// The document behind a handle, refused once it was discarded.
DocumentData &live(DocumentData *d)
{
    if (!d || !d->open)
        throw Error(Error::Kind::Closed, QStringLiteral("文档已关闭，不能再写入。"));
    return *d;
}

}  // namespace

bool Document::isOpen() const { return d && d->open; }

// Values of zero or less leave the present setting alone. Set the page before adding tables or
// margin tabs: both take their width from textWidth() at the moment of the call and are not
// measured again.
void Document::setPage(const PageSetup &p)
{
    DocumentData &m = live(d.get());
    if (p.topMm > 0) m.marT = twipsFromMm(p.topMm);
    if (p.bottomMm > 0) m.marB = twipsFromMm(p.bottomMm);
    if (p.leftMm > 0) m.marL = twipsFromMm(p.leftMm);
    if (p.rightMm > 0) m.marR = twipsFromMm(p.rightMm);
    if (p.heightMm > 0) m.pageH = twipsFromMm(p.heightMm);
    if (p.widthMm > 0) m.pageW = twipsFromMm(p.widthMm);
}

void Document::setPageHeader(const QString &text)
{
    DocumentData &m = live(d.get());
    // A header given as empty text still counts: the part is written and the first section refers
    // to it.
    m.hasHeader = true;
    m.headerText = detail::cleanText(text);
}

void Document::addPageNumbers() { live(d.get()).pageNumbers = true; }

void Document::hideProofingMarks() { live(d.get()).proofingMarksHidden = true; }

void Document::setPageBorder(const PageBorder &border)
{
    DocumentData &m = live(d.get());
    m.hasBorder = true;
    m.border = border;
}

// The handle stores an index, not a pointer, because paras may reallocate as the document grows.
// It keeps naming the same paragraph after more text is appended.
Paragraph Document::lastParagraph()
{
    DocumentData &m = live(d.get());
    return Paragraph(d.get(), m.paras.size() - 1);
}

Paragraph &Paragraph::setFontName(const QString &name)
{
    live(doc_).paras.at(index_).fmt.font = detail::cleanText(name);
    return *this;
}

Paragraph &Paragraph::setFontSize(double points)
{
    if (points > 0)
        live(doc_).paras.at(index_).fmt.halfPoints = static_cast<int>(std::lround(points * 2));
    return *this;
}

Paragraph &Paragraph::setBold(bool bold)
{
    live(doc_).paras.at(index_).fmt.bold = bold;
    return *this;
}

Paragraph &Paragraph::setAlignment(Align align)
{
    live(doc_).paras.at(index_).align = align;
    return *this;
}

Paragraph &Paragraph::setHyphensToMargin(bool on)
{
    DocumentData &m = live(doc_);
    // The tab stop sits at the right edge of the text area as it is now, 8306 twips on the
    // starting page. Paragraphs made from this one inherit the stop.
    m.paras.at(index_).marginTab = on ? m.textWidth() : 0;
    return *this;
}

// The first piece continues the last paragraph and each further piece opens a new one in the same
// format. Three pieces a, b, c add a to the present text and leave c as the last paragraph.
// paragraphsOf must return at least one piece, since parts[0] is read unchecked.
void Document::insertAfter(const QString &text)
{
    DocumentData &m = live(d.get());
    std::vector<std::string> parts = detail::paragraphsOf(text);
    m.paras.back().text += parts[0];
    for (std::size_t i = 1; i < parts.size(); ++i) {
        m.newParagraphLike(m.paras.back());
        m.paras.back().text = std::move(parts[i]);
    }
}

// A change of orientation needs a new section, and WordprocessingML stores a section's properties
// in its last paragraph. So the present last paragraph is marked as the end, and writing goes on
// in a fresh one.
void Document::setOrientation(Orientation orientation)
{
    DocumentData &m = live(d.get());
    const bool turned = orientation == Orientation::Landscape;
    if (turned == m.landscape)
        return;
    const Para &last = m.paras.back();
    // Only a document that holds nothing yet may simply flip. Closing a section here would leave a
    // blank page of the old orientation in front.
    const bool empty = m.body.size() == 1 && !m.body[0].table && last.text.empty() && !last.pageBreak &&
                       last.boxes.empty();
    if (!empty) {
        m.paras.back().endsSection = true;
        // Records the orientation of the section being closed, so it has to be read before
        // m.landscape changes below.
        m.paras.back().landscape = m.landscape;
        m.newParagraphLike(m.paras.back());
    }
    m.landscape = turned;
}

Orientation Document::orientation() const
{
    return live(d.get()).landscape ? Orientation::Landscape : Orientation::Portrait;
}

void Document::insertPageBreak()
{
    DocumentData &m = live(d.get());
    // The break belongs to the paragraph before it and is written after that paragraph's text.
    // What follows goes into a new paragraph on the next page.
    m.paras.back().pageBreak = true;
    m.newParagraphLike(m.paras.back());
}

Table Document::addTable(int rows, int columns, TableBehavior behavior, AutoFit autoFit)
{
    DocumentData &m = live(d.get());
    // Checked before the model is touched, so a refused table leaves the document as it was.
    if (rows < 1 || columns < 1 || columns > 63)
        throw Error(Error::Kind::BadTable,
                    QStringLiteral("无法插入%1行%2列的表格：表格至少1行1列，最多63列。").arg(rows).arg(columns));
    // A copy, not a reference: the paragraph may be popped just below, yet its format is still
    // needed for the cells and for the paragraph after the table.
    const Para last = m.paras.back();
    // The table takes the place of an empty last paragraph, as Word's
    // Tables.Add over the final paragraph mark does.
    const bool replace = last.text.empty() && !last.pageBreak && !last.endsSection && last.boxes.empty();
    if (replace) {
        m.paras.pop_back();
        // Safe to pop together with paras because the last block of the body is the last
        // paragraph.
        m.body.pop_back();
    }
    TableData &t = m.tables.emplace_back();
    t.behavior = behavior;
    // Word8 behaviour has no automatic fitting, so the caller's autoFit only counts for the other
    // behaviour.
    t.fit = behavior == TableBehavior::Word8 ? AutoFit::Fixed : autoFit;
    const int tw = m.textWidth();
    // Integer division drops the remainder: 8306 twips over 3 columns gives 2768 each and leaves 2
    // unused.
    t.grid.assign(static_cast<std::size_t>(columns), tw / columns);
    CellD proto;
    proto.fmt = last.fmt;
    proto.align = last.align;
    t.rows.resize(static_cast<std::size_t>(rows));
    for (RowD &r : t.rows)
        r.cells.assign(static_cast<std::size_t>(columns), proto);
    m.body.push_back(Block{true, m.tables.size() - 1});
    // Restores the rule that the body ends in a paragraph. It also keeps two tables added in a row
    // apart when the first one's trailing paragraph has been given content.
    m.newParagraphLike(last);
    return Table(d.get(), &t);
}

int Document::tableCount() const { return d ? static_cast<int>(d->tables.size()) : 0; }

void Document::addTextBox(const TextBoxSpec &box)
{
    DocumentData &m = live(d.get());
    m.boxes.push_back(box);
    // The box is anchored in the last paragraph, so ids rise in body order. appendTextBox depends
    // on that, as box 0 brings the shape type the later ones refer to.
    m.paras.back().boxes.push_back(m.boxes.size() - 1);
}

// Empties the model but keeps the DocumentData object, so that handles still pointing at it find
// open false and get the Closed error.
void Document::discard()
{
    if (d) {
        d->open = false;
        d->paras.clear();
        d->tables.clear();
        d->body.clear();
    }
}

// Builds every part in memory and then hands them to writePackage together. The model is only
// read, so writing can go on afterwards and the document can be saved again.
void Document::save(const QString &path)
{
    DocumentData &m = live(d.get());
    std::vector<detail::ZipEntry> e;
    // The header and page number flags go into the content types, the relationships, the section
    // properties and the parts themselves. All four must agree, or the package names a part it
    // does not hold.
    e.push_back({"[Content_Types].xml", detail::contentTypes(m.hasHeader, m.pageNumbers)});
    e.push_back({"_rels/.rels", detail::packageRels()});
    e.push_back({"word/_rels/document.xml.rels", detail::documentRels(m.hasHeader, m.pageNumbers)});
    e.push_back({"word/document.xml", m.documentXml()});
    e.push_back({"word/styles.xml", detail::stylesXml()});
    e.push_back({"word/settings.xml", detail::settingsXml(m.proofingMarksHidden)});
    if (m.hasHeader) {
        std::string h = std::string(detail::kPartHead) + "<w:hdr " + detail::kNamespaces + ">";
        // Left is passed because Justify would write no jc and leave the alignment to the Header
        // style.
        appendParagraph(h, m.headerText, RunFmt(), Align::Left, "Header");
        h += "</w:hdr>";
        e.push_back({"word/header1.xml", std::move(h)});
    }
    if (m.pageNumbers)
        e.push_back({"word/footer1.xml", detail::pageNumberFooter()});
    detail::writePackage(path, e);
}

// ---------------------------------------------------------------------------
// Serialisation

std::string detail::DocumentData::documentXml() const
{
    std::string out;
    // A rough guess at the final size that saves reallocations. A wrong guess costs only time or
    // memory.
    out.reserve(4096 + paras.size() * 160 + tables.size() * 4096);
    out += detail::kPartHead;
    out += "<w:document ";
    out += detail::kNamespaces;
    out += " mc:Ignorable=\"w14 wp14\"><w:body>";
    bool firstSectionWritten = false;
    // body gives the order and paras and tables the content. Sections need no list of their own:
    // each ends at a paragraph with endsSection set, and the final one is closed after the loop.
    for (const Block &b : body) {
        if (b.table) {
            appendTable(out, tables[b.index]);
            continue;
        }
        const Para &p = paras[b.index];
        // Boxes, text and page break are gathered in one string, which fixes their order inside
        // the paragraph. appendParagraph then gets an empty text so that nothing is written twice.
        std::string runs;
        for (std::size_t id : p.boxes)
            appendTextBox(runs, boxes[id], id);
        appendRuns(runs, p.text, p.fmt);
        if (p.pageBreak)
            runs += "<w:r><w:br w:type=\"page\"/></w:r>";
        std::string sect;
        if (p.endsSection) {
            appendSectPr(sect, p.landscape, !firstSectionWritten);
            firstSectionWritten = true;
        }
        appendParagraph(out, std::string(), p.fmt, p.align, nullptr, &runs, 0, false, p.endsSection ? &sect : nullptr,
                        p.marginTab);
    }
    // The last section has no closing paragraph. Its properties stand directly in w:body and must
    // be its last child.
    appendSectPr(out, landscape, !firstSectionWritten);
    out += "</w:body></w:document>";
    return out;
}

// A section's properties. Only the first section names the page header and
// footer: the later ones take them over, and the page numbers run on.
void detail::DocumentData::appendSectPr(std::string &out, bool turned, bool first) const
{
    out += "<w:sectPr>";
    if (hasHeader && first)
        out += "<w:headerReference w:type=\"default\" r:id=\"rIdHeader1\"/>";
    if (pageNumbers && first)
        out += "<w:footerReference w:type=\"default\" r:id=\"rIdFooter1\"/>";
    // Turned, the starting page becomes 16838 by 11906 with margins of 1800 at top and bottom and
    // 1440 at the sides. That leaves 13958 twips across, the same figure textWidth() gives.
    const int w = turned ? pageH : pageW;
    const int h = turned ? pageW : pageH;
    out += "<w:pgSz w:w=\"" + std::to_string(w) + "\" w:h=\"" + std::to_string(h) + "\"";
    if (w > h)
        out += " w:orient=\"landscape\"";
    const int top = turned ? marR : marT, right = turned ? marB : marR;
    const int bottom = turned ? marL : marB, left = turned ? marT : marL;
    out += "/><w:pgMar w:top=\"" + std::to_string(top) + "\" w:right=\"" + std::to_string(right) +
           "\" w:bottom=\"" + std::to_string(bottom) + "\" w:left=\"" + std::to_string(left) +
           "\" w:header=\"851\" w:footer=\"992\" w:gutter=\"0\"/>";
    if (hasBorder) {
        // Stays in force if the style holds a value outside the enum, so the format string below
        // always has a valid name.
        const char *style = "double";
        switch (border.style) {
        case PageBorder::Style::Single: style = "single"; break;
        case PageBorder::Style::Double: style = "double"; break;
        case PageBorder::Style::ThickThin: style = "thickThinMediumGap"; break;
        case PageBorder::Style::ThinThick: style = "thinThickMediumGap"; break;
        }
        char buf[160];
        // Border widths are counted in eighths of a point: 1.5 pt gives 12. The clamp keeps them
        // between 0.25 and 12 pt, and the distance from the page edge between 0 and 31 points.
        const int sz = std::clamp(static_cast<int>(std::lround(border.widthPoints * 8)), 2, 96);
        const int space = std::clamp(static_cast<int>(std::lround(border.spacePoints)), 0, 31);
        // The attributes are the same on all four sides, so they are formatted once. The longest
        // style name still fills less than half of buf.
        std::snprintf(buf, sizeof buf, " w:val=\"%s\" w:sz=\"%d\" w:space=\"%d\" w:color=\"%06X\"/>", style, sz,
                      space, border.color & 0xFFFFFFu);
        out += "<w:pgBorders w:offsetFrom=\"page\">";
        for (const char *side : {"top", "left", "bottom", "right"}) {
            out += "<w:";
            out += side;
            out += buf;
        }
        out += "</w:pgBorders>";
    }
    out += "<w:cols w:space=\"425\"/><w:docGrid w:linePitch=\"312\"/></w:sectPr>";
}

// Writes table properties, then the grid, then the rows. As elsewhere the schema sets the order of
// the children, in tblPr as well as in tcPr.
void detail::DocumentData::appendTable(std::string &out, const TableData &t) const
{
    int total = 0;
    for (int w : t.grid)
        total += w;
    out += "<w:tbl><w:tblPr>";
    switch (t.fit) {
    // Fixed states the sum of the grid in twips. Content leaves the width to Word, and Window asks
    // for the full text width, as pct counts in fiftieths of a percent and 5000 of them are 100 %.
    case AutoFit::Fixed: out += "<w:tblW w:w=\"" + std::to_string(total) + "\" w:type=\"dxa\"/>"; break;
    case AutoFit::Content: out += "<w:tblW w:w=\"0\" w:type=\"auto\"/>"; break;
    case AutoFit::Window: out += "<w:tblW w:w=\"5000\" w:type=\"pct\"/>"; break;
    }
    out += "<w:tblBorders>";
    for (const char *side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
        out += "<w:";
        out += side;
        out += " w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>";
    }
    out += "</w:tblBorders>";
    if (t.fit == AutoFit::Fixed)
        out += "<w:tblLayout w:type=\"fixed\"/>";
    const std::string margin = std::to_string(t.sideMargin);
    out += "<w:tblCellMar><w:left w:w=\"" + margin + "\" w:type=\"dxa\"/><w:right w:w=\"" + margin +
           "\" w:type=\"dxa\"/></w:tblCellMar><w:tblLook w:val=\"04A0\"/></w:tblPr><w:tblGrid>";
    for (int w : t.grid)
        out += "<w:gridCol w:w=\"" + std::to_string(w) + "\"/>";
    out += "</w:tblGrid>";
    static const char *sideNames[4] = {"top", "left", "bottom", "right"};
    for (const RowD &r : t.rows) {
        out += "<w:tr>";
        if (r.heightTwips > 0)
            out += "<w:trPr><w:trHeight w:val=\"" + std::to_string(r.heightTwips) + "\"/></w:trPr>";
        // g is the grid column where the current cell starts. It moves on by the span rather than
        // by one, so a cell after a merged one still adds up the right columns.
        std::size_t g = 0;
        for (const CellD &c : r.cells) {
            int w = 0;
            // A cell's width is the sum of the grid columns it covers: a span of 2 over columns of
            // 2768 gives 5536. The second condition stops at the end of the grid.
            for (int k = 0; k < c.span && g + static_cast<std::size_t>(k) < t.grid.size(); ++k)
                w += t.grid[g + static_cast<std::size_t>(k)];
            g += static_cast<std::size_t>(c.span);
            // Inside tcPr the order is width, gridSpan, vMerge, borders, margins, text direction,
            // vertical alignment. Any new cell property must go in at its schema position.
            out += "<w:tc><w:tcPr><w:tcW w:w=\"" + std::to_string(w) + "\" w:type=\"dxa\"/>";
            if (c.span > 1)
                out += "<w:gridSpan w:val=\"" + std::to_string(c.span) + "\"/>";
            if (c.vm == VMerge::Restart)
                out += "<w:vMerge w:val=\"restart\"/>";
            else if (c.vm == VMerge::Continue)
                out += "<w:vMerge/>";
            if (c.noBorder) {
                out += "<w:tcBorders>";
                for (int s = 0; s < 4; ++s) {
                    // nil switches the line off for this cell, overriding the borders set for the
                    // whole table. removeBorder marks the neighbour's side too, since both cells
                    // describe the line between them.
                    if (c.noBorder & (1u << s)) {
                        out += "<w:";
                        out += sideNames[s];
                        out += " w:val=\"nil\"/>";
                    }
                }
                out += "</w:tcBorders>";
            }
            // Turned text runs across the cell's width: without side margins
            // a 0.5 cm column still holds one line of 10.5 pt text.
            if (c.dir == TextDirection::Downward)
                out += "<w:tcMar><w:left w:w=\"0\" w:type=\"dxa\"/><w:right w:w=\"0\" w:type=\"dxa\"/></w:tcMar>"
                       "<w:textDirection w:val=\"tbRl\"/>";
            if (c.valign == VerticalAlign::Center)
                out += "<w:vAlign w:val=\"center\"/>";
            else if (c.valign == VerticalAlign::Bottom)
                out += "<w:vAlign w:val=\"bottom\"/>";
            out += "</w:tcPr>";
            for (const std::string &p : c.paras)
                appendParagraph(out, p, c.fmt, c.align);
            out += "</w:tc>";
        }
        out += "</w:tr>";
    }
    out += "</w:tbl>";
}

// Writes one box twice: as a DrawingML shape in mc:Choice for readers that know wps, and as a VML
// shape in mc:Fallback for the others. A change to position, size, fill or outline has to be made
// in both halves.
void detail::DocumentData::appendTextBox(std::string &out, const TextBoxSpec &b, std::size_t id) const
{
    // Ids in Para::boxes count from 0, the numbers shown in the XML from 1.
    const std::string num = std::to_string(id + 1);
    // Rises with the id, so a box added later lies above an earlier one. Both halves use the same
    // value.
    const std::string z = std::to_string(251659264 + id * 1024);
    RunFmt f;
    f.font = detail::cleanText(b.fontName);
    f.halfPoints = b.fontSize > 0 ? static_cast<int>(std::lround(b.fontSize * 2)) : 0;
    f.bold = b.bold;
    // Built once and inserted in both halves, so the text cannot differ between them. The colour
    // is always passed along, so even black is written out.
    std::string content = "<w:txbxContent>";
    for (const std::string &p : detail::paragraphsOf(b.text))
        appendParagraph(content, p, f, b.align, nullptr, nullptr, b.color, true);
    content += "</w:txbxContent>";
    char buf[64];
    // Returns a copy of the buffer, which lets one expression below call it four times although
    // the calls share buf.
    auto pt = [&](double v) {
        std::snprintf(buf, sizeof buf, "%.2fpt", v);
        return std::string(buf);
    };
    std::snprintf(buf, sizeof buf, "%06X", 0xFFFFFFu);
    const std::string cx = std::to_string(emuFromPt(b.width)), cy = std::to_string(emuFromPt(b.height));

    out += "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing>"
           "<wp:anchor distT=\"0\" distB=\"0\" distL=\"114300\" distR=\"114300\" simplePos=\"0\" relativeHeight=\"";
    out += z;
    out += "\" behindDoc=\"0\" locked=\"0\" layoutInCell=\"1\" allowOverlap=\"1\"><wp:simplePos x=\"0\" y=\"0\"/>"
           "<wp:positionH relativeFrom=\"page\"><wp:posOffset>";
    out += std::to_string(emuFromPt(b.left));
    out += "</wp:posOffset></wp:positionH><wp:positionV relativeFrom=\"page\"><wp:posOffset>";
    out += std::to_string(emuFromPt(b.top));
    out += "</wp:posOffset></wp:positionV><wp:extent cx=\"" + cx + "\" cy=\"" + cy +
           "\"/><wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/><wp:wrapNone/><wp:docPr id=\"" + num +
           "\" name=\"文本框 " + num +
           "\"/><wp:cNvGraphicFramePr/><a:graphic "
           "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:graphicData "
           "uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"><wps:wsp>"
           "<wps:cNvSpPr txBox=\"1\"/><wps:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" +
           cx + "\" cy=\"" + cy + "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>";
    out += b.filled ? "<a:solidFill><a:srgbClr val=\"FFFFFF\"/></a:solidFill>" : "<a:noFill/>";
    out += b.outlined ? "<a:ln w=\"6350\"><a:solidFill><a:srgbClr val=\"000000\"/></a:solidFill></a:ln>"
                      : "<a:ln><a:noFill/></a:ln>";
    out += "</wps:spPr><wps:txbx>" + content + "</wps:txbx><wps:bodyPr rot=\"0\" vert=\"";
    out += b.vertical ? "eaVert" : "horz";
    out += "\" wrap=\"square\" lIns=\"91440\" tIns=\"45720\" rIns=\"91440\" bIns=\"45720\" anchor=\"t\" "
           "anchorCtr=\"0\"><a:noAutofit/></wps:bodyPr></wps:wsp></a:graphicData></a:graphic></wp:anchor>"
           "</w:drawing></mc:Choice><mc:Fallback><w:pict>";
    // The shape type is defined once, with the first box, and every v:shape refers to it by its
    // id.
    if (id == 0)
        out += "<v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\" "
               "path=\"m,l,21600r21600,l21600,xe\"><v:stroke joinstyle=\"miter\"/><v:path gradientshapeok=\"t\" "
               "o:connecttype=\"rect\"/></v:shapetype>";
    out += "<v:shape id=\"文本框 " + num + "\" o:spid=\"_x0000_s" + std::to_string(1025 + id) +
           "\" type=\"#_x0000_t202\" style=\"position:absolute;margin-left:" + pt(b.left) +
           ";margin-top:" + pt(b.top) + ";width:" + pt(b.width) + ";height:" + pt(b.height) + ";z-index:" + z +
           ";mso-position-horizontal-relative:page;mso-position-vertical-relative:page";
    if (b.vertical)
        out += ";layout-flow:vertical-ideographic";
    out += "\"";
    out += b.filled ? " fillcolor=\"white\"" : " filled=\"f\"";
    out += b.outlined ? " strokeweight=\".5pt\"" : " stroked=\"f\"";
    out += "><v:textbox";
    if (b.vertical)
        out += " style=\"layout-flow:vertical-ideographic\"";
    out += ">" + content + "</v:textbox></v:shape></w:pict></mc:Fallback></mc:AlternateContent></w:r>";
}

// ---------------------------------------------------------------------------
// Tables and cells

namespace {

// The first argument is there to be evaluated: writing tableOf(live(doc_), table_) makes live()
// throw on a discarded document before the pointer is followed. discard() destroys the tables, so
// no caller should go to table_ directly.
TableData &tableOf(DocumentData &, TableData *t) { return *t; }

// Grid start of cell `index` (0-based) in a row.
int gridStart(const RowD &r, std::size_t index)
{
    int g = 0;
    for (std::size_t i = 0; i < index; ++i)
        g += r.cells[i].span;
    return g;
}

// Index of the cell that starts at grid column g, or -1.
int cellAtGrid(const RowD &r, int g)
{
    int pos = 0;
    for (std::size_t i = 0; i < r.cells.size(); ++i) {
        if (pos == g)
            return static_cast<int>(i);
        pos += r.cells[i].span;
        if (pos > g)
            return -1;
    }
    return -1;
}

// Rows and columns count from 1, and the column is the cell's place in its own row, not a grid
// column. The covered part of a vertical merge counts as missing, so only its top cell can be
// addressed.
bool exists(const TableData &t, int row, int col)
{
    if (row < 1 || row > static_cast<int>(t.rows.size()))
        return false;
    const RowD &r = t.rows[static_cast<std::size_t>(row - 1)];
    if (col < 1 || col > static_cast<int>(r.cells.size()))
        return false;
    return r.cells[static_cast<std::size_t>(col - 1)].vm != VMerge::Continue;
}

Error noCell(int row, int col)
{
    return Error(Error::Kind::NoSuchCell, QStringLiteral("表格中没有第%1行第%2列的单元格。").arg(row).arg(col));
}

// The checked way to a cell. The reference holds until the row's cells are erased or reassigned,
// as merge() does.
CellD &cellRef(TableData &t, int row, int col)
{
    if (!exists(t, row, col))
        throw noCell(row, col);
    return t.rows[static_cast<std::size_t>(row - 1)].cells[static_cast<std::size_t>(col - 1)];
}

// Last row (1-based) of the vertical merge that starts at (row, index).
int mergeBottom(const TableData &t, int row, std::size_t index)
{
    const RowD &top = t.rows[static_cast<std::size_t>(row - 1)];
    if (top.cells[index].vm != VMerge::Restart)
        return row;
    const int g = gridStart(top, index), span = top.cells[index].span;
    int r = row;
    while (r < static_cast<int>(t.rows.size())) {
        // r is the number of the last row found, counted from 1, and so also the 0-based index of
        // the row after it.
        const RowD &next = t.rows[static_cast<std::size_t>(r)];
        int i = cellAtGrid(next, g);
        if (i < 0 || next.cells[static_cast<std::size_t>(i)].vm != VMerge::Continue ||
            next.cells[static_cast<std::size_t>(i)].span != span)
            break;
        ++r;
    }
    return r;
}

// Applies f to every cell of every row whose grid range overlaps [g0, g1).
template <typename F>
void forOverlapping(RowD &r, int g0, int g1, F f)
{
    int pos = 0;
    for (CellD &c : r.cells) {
        // Both ranges are half open, so cells that only touch do not count: a cell on [0, 2)
        // overlaps [1, 3) but not [2, 3).
        if (pos < g1 && pos + c.span > g0)
            f(c, pos);
        pos += c.span;
    }
}

}  // namespace

int Table::rows() const { return static_cast<int>(tableOf(live(doc_), table_).rows.size()); }

// The largest number of cells in any row, which can be less than the grid after merging. Not every
// row need have that many, so hasCell() is the test for a single position.
int Table::columns() const
{
    std::size_t n = 0;
    for (const RowD &r : tableOf(live(doc_), table_).rows)
        n = std::max(n, r.cells.size());
    return static_cast<int>(n);
}

bool Table::hasCell(int row, int col) const { return exists(tableOf(live(doc_), table_), row, col); }

Cell Table::cell(int row, int col) const
{
    if (!hasCell(row, col))
        throw noCell(row, col);
    // The handle keeps the row and column numbers, not the cell itself, and looks the cell up
    // again on each use. After a merge to its left in the same row the same numbers name a
    // different cell.
    return Cell(doc_, table_, row, col);
}

void Table::setColumnWidth(int col, double cm)
{
    TableData &t = tableOf(live(doc_), table_);
    // Here col is a grid column, unlike in cell(), so it stays valid when rows have merged cells.
    // Cell widths are added up from the grid on saving and follow the change.
    if (col < 1 || col > static_cast<int>(t.grid.size()))
        throw Error(Error::Kind::NoSuchCell, QStringLiteral("表格中没有第%1列。").arg(col));
    if (cm > 0)
        t.grid[static_cast<std::size_t>(col - 1)] = twipsFromCm(cm);
}

void Table::setColumnWidths(double cm)
{
    TableData &t = tableOf(live(doc_), table_);
    if (cm > 0)
        std::fill(t.grid.begin(), t.grid.end(), twipsFromCm(cm));
}

void Table::setRowHeight(int row, double cm)
{
    TableData &t = tableOf(live(doc_), table_);
    if (row < 1 || row > static_cast<int>(t.rows.size()))
        throw Error(Error::Kind::NoSuchCell, QStringLiteral("表格中没有第%1行。").arg(row));
    // Zero or less takes the row's height away, so appendTable writes no trHeight. Column widths
    // differ: there such a value is ignored.
    t.rows[static_cast<std::size_t>(row - 1)].heightTwips = cm > 0 ? twipsFromCm(cm) : 0;
}

void Table::setRowHeights(double cm)
{
    for (RowD &r : tableOf(live(doc_), table_).rows)
        r.heightTwips = cm > 0 ? twipsFromCm(cm) : 0;
}

void Table::setSideMargins(double cm)
{
    tableOf(live(doc_), table_).sideMargin = cm > 0 ? twipsFromCm(cm) : 0;
}

void Table::setAlignment(Align align)
{
    // Goes through the raw cells, covered parts of vertical merges included, so all parts of a
    // merged cell keep the same setting.
    for (RowD &r : tableOf(live(doc_), table_).rows)
        for (CellD &c : r.cells)
            c.align = align;
}

void Table::setVerticalAlignment(VerticalAlign align)
{
    for (RowD &r : tableOf(live(doc_), table_).rows)
        for (CellD &c : r.cells)
            c.valign = align;
}

void Table::setTextDirection(TextDirection direction)
{
    for (RowD &r : tableOf(live(doc_), table_).rows)
        for (CellD &c : r.cells)
            c.dir = direction;
}

// Every tc of a vertically merged cell carries the cell-wide settings, so a
// reader that looks at any of them sees the same cell.
template <typename F>
static void forMergedCell(TableData &t, int row, int col, F f)
{
    RowD &top = t.rows[static_cast<std::size_t>(row - 1)];
    const std::size_t index = static_cast<std::size_t>(col - 1);
    const int bottom = mergeBottom(t, row, index);
    const int g = gridStart(top, index);
    for (int r = row; r <= bottom; ++r) {
        RowD &rr = t.rows[static_cast<std::size_t>(r - 1)];
        f(rr.cells[static_cast<std::size_t>(cellAtGrid(rr, g))]);
    }
}

// Checks that the cell exists (throws as Word would), then applies f to it
// and to every row it spans.
template <typename F>
static void forCell(DocumentData *doc, TableData *table, int row, int col, F f)
{
    TableData &t = tableOf(live(doc), table);
    // Called only for its check; the reference is not needed. It must come before forMergedCell,
    // which would read out of range for a missing cell.
    cellRef(t, row, col);
    forMergedCell(t, row, col, f);
}

void Cell::setText(const QString &text)
{
    // Only the top cell gets the text. The covered cells keep their single empty paragraph, and
    // merge() skips them when it gathers content.
    cellRef(tableOf(live(doc_), table_), row_, col_).paras = detail::paragraphsOf(text);
}

QString Cell::text() const
{
    const CellD &c = cellRef(tableOf(live(doc_), table_), row_, col_);
    std::string s;
    for (std::size_t i = 0; i < c.paras.size(); ++i) {
        // A carriage return separates the paragraphs and none follows the last: paragraphs a and b
        // read back as "a\rb".
        if (i)
            s += '\r';
        s += c.paras[i];
    }
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

void Cell::setFontName(const QString &name)
{
    // Cleaned once outside the lambda, which runs for every row of a merged cell.
    const std::string font = detail::cleanText(name);
    forCell(doc_, table_, row_, col_, [&](CellD &c) { c.fmt.font = font; });
}

void Cell::setFontSize(double points)
{
    forCell(doc_, table_, row_, col_, [&](CellD &c) {
        // The test sits inside the lambda so that a missing cell is still reported when the size
        // is ignored.
        if (points > 0)
            c.fmt.halfPoints = static_cast<int>(std::lround(points * 2));
    });
}

void Cell::setBold(bool bold)
{
    forCell(doc_, table_, row_, col_, [&](CellD &c) { c.fmt.bold = bold; });
}

void Cell::setAlignment(Align align)
{
    forCell(doc_, table_, row_, col_, [&](CellD &c) { c.align = align; });
}

void Cell::setVerticalAlignment(VerticalAlign align)
{
    forCell(doc_, table_, row_, col_, [&](CellD &c) { c.valign = align; });
}

void Cell::setTextDirection(TextDirection direction)
{
    forCell(doc_, table_, row_, col_, [&](CellD &c) { c.dir = direction; });
}

// A line between two cells is described by both, so it is cleared on this cell and on the
// neighbours across it. At the edge of the table there is no neighbour and only this cell changes.
void Cell::removeBorder(Border side)
{
    TableData &t = tableOf(live(doc_), table_);
    cellRef(t, row_, col_);
    const std::size_t index = static_cast<std::size_t>(col_ - 1);
    const RowD &top = t.rows[static_cast<std::size_t>(row_ - 1)];
    const int g0 = gridStart(top, index), g1 = g0 + top.cells[index].span;
    const int bottom = mergeBottom(t, row_, index);
    const int nRows = static_cast<int>(t.rows.size());
    auto rowAt = [&](int r) -> RowD & { return t.rows[static_cast<std::size_t>(r - 1)]; };
    // The part of this cell that lies in row r. It exists for every row from row_ to bottom, as
    // mergeBottom has matched them.
    auto own = [&](int r) -> CellD & {
        RowD &rr = rowAt(r);
        return rr.cells[static_cast<std::size_t>(cellAtGrid(rr, g0))];
    };
    switch (side) {
    case Border::Top:
        own(row_).noBorder |= bit(Border::Top);
        // The row above may be divided differently, so the neighbours are found by grid range, and
        // there can be several of them.
        if (row_ > 1)
            forOverlapping(rowAt(row_ - 1), g0, g1, [](CellD &c, int) { c.noBorder |= bit(Border::Bottom); });
        break;
    case Border::Bottom:
        // The lower edge of a vertically merged cell belongs to its last part, so the bit goes to
        // the row mergeBottom found rather than to row_.
        own(bottom).noBorder |= bit(Border::Bottom);
        if (bottom < nRows)
            forOverlapping(rowAt(bottom + 1), g0, g1, [](CellD &c, int) { c.noBorder |= bit(Border::Top); });
        break;
    case Border::Left:
    case Border::Right:
        for (int r = row_; r <= bottom; ++r) {
            own(r).noBorder |= bit(side);
            const int edge = side == Border::Left ? g0 : g1;
            // The range is wide enough to visit every cell of the row. The neighbour is picked by
            // its edge: for a cell on [2, 4) the left one ends at 2 and the right one starts at 4.
            forOverlapping(rowAt(r), 0, 1 << 20, [&](CellD &c, int pos) {
                if (side == Border::Left && pos + c.span == edge)
                    c.noBorder |= bit(Border::Right);
                if (side == Border::Right && pos == edge)
                    c.noBorder |= bit(Border::Left);
            });
        }
        break;
    }
}

// Works in three passes: check the whole block, gather its text, then rewrite the rows. Every
// refusal comes in the first pass, so a failed merge leaves the table untouched.
void Cell::merge(const Cell &to)
{
    TableData &t = tableOf(live(doc_), table_);
    if (to.table_ != table_)
        throw Error(Error::Kind::BadMerge, QStringLiteral("不能合并两个表格中的单元格。"));
    cellRef(t, row_, col_);
    cellRef(t, to.row_, to.col_);
    auto bad = [] { return Error(Error::Kind::BadMerge, QStringLiteral("所选单元格不是一个矩形区域，无法合并。")); };

    const RowD &ra = t.rows[static_cast<std::size_t>(row_ - 1)];
    const RowD &rb = t.rows[static_cast<std::size_t>(to.row_ - 1)];
    const std::size_t ia = static_cast<std::size_t>(col_ - 1), ib = static_cast<std::size_t>(to.col_ - 1);
    const int sa = gridStart(ra, ia), sb = gridStart(rb, ib);
    // The two cells may be any opposite corners, so the block is taken from minima and maxima.
    // Merging (1,1) with (2,2) in a plain table gives g0 = 0, g1 = 2, top = 1, bottom = 2.
    const int g0 = std::min(sa, sb);
    const int g1 = std::max(sa + ra.cells[ia].span, sb + rb.cells[ib].span);
    const int top = std::min(row_, to.row_);
    const int bottom = std::max(mergeBottom(t, row_, ia), mergeBottom(t, to.row_, ib));
    if (top == bottom && g0 == sa && g1 == sa + ra.cells[ia].span)
        return;  // one cell merged with itself

    // Each row of the block must be cut exactly at g0 and g1.
    std::vector<std::pair<std::size_t, std::size_t>> ranges;  // [first, last] cell index per row
    for (int r = top; r <= bottom; ++r) {
        const RowD &row = t.rows[static_cast<std::size_t>(r - 1)];
        int first = cellAtGrid(row, g0);
        if (first < 0)
            throw bad();
        std::size_t last = static_cast<std::size_t>(first);
        int end = g0 + row.cells[last].span;
        // Adds cells until the right edge is reached. With spans 2 and 2 and g1 = 3, end goes from
        // 2 to 4, misses 3 and the merge is refused, since a cell would have to be split.
        while (end < g1 && last + 1 < row.cells.size()) {
            ++last;
            end += row.cells[last].span;
        }
        if (end != g1)
            throw bad();
        for (std::size_t i = static_cast<std::size_t>(first); i <= last; ++i) {
            const CellD &c = row.cells[i];
            if (r == top && c.vm == VMerge::Continue)
                throw bad();  // the block would cut a merged cell above it
            if (c.vm == VMerge::Restart && mergeBottom(t, r, i) > bottom)
                throw bad();  // or one reaching below it
        }
        ranges.emplace_back(static_cast<std::size_t>(first), last);
    }

    // Gathered before any row is changed, row by row and from left to right. Blank cells are
    // dropped, so merging "a", an empty cell and "b" leaves two paragraphs, not three.
    std::vector<std::string> content;
    for (int r = top; r <= bottom; ++r) {
        const RowD &row = t.rows[static_cast<std::size_t>(r - 1)];
        const auto [first, last] = ranges[static_cast<std::size_t>(r - top)];
        for (std::size_t i = first; i <= last; ++i) {
            const CellD &c = row.cells[i];
            if (c.vm != VMerge::Continue && !c.empty())
                content.insert(content.end(), c.paras.begin(), c.paras.end());
        }
    }
    if (content.empty())
        content.emplace_back();

    for (int r = top; r <= bottom; ++r) {
        RowD &row = t.rows[static_cast<std::size_t>(r - 1)];
        const auto [first, last] = ranges[static_cast<std::size_t>(r - top)];
        CellD merged = row.cells[first];
        // The joined cell starts as a copy of the first one, whose right side is now inside the
        // block. The right border is therefore taken from the last cell, where the block really
        // ends.
        const unsigned char rightBit = row.cells[last].noBorder & bit(Border::Right);
        merged.noBorder = static_cast<unsigned char>((merged.noBorder & ~bit(Border::Right)) | rightBit);
        merged.span = g1 - g0;
        merged.paras.assign(1, std::string());
        // A block in a single row needs only a span. Over several rows the top cell gets Restart
        // and all the text, and the rows below get Continue with one empty paragraph.
        if (top == bottom) {
            merged.vm = VMerge::None;
            merged.paras = content;
        } else if (r == top) {
            merged.vm = VMerge::Restart;
            merged.paras = content;
        } else {
            merged.vm = VMerge::Continue;
        }
        // Removes the cells after the first and keeps first itself, which is then overwritten.
        // With first equal to last the range is empty. Cells further right move to lower column
        // numbers.
        row.cells.erase(row.cells.begin() + static_cast<std::ptrdiff_t>(first) + 1,
                        row.cells.begin() + static_cast<std::ptrdiff_t>(last) + 1);
        row.cells[first] = std::move(merged);
    }
    // The block takes the format of its first cell in every row.
    const CellD &head = t.rows[static_cast<std::size_t>(top - 1)].cells[ranges[0].first];
    for (int r = top + 1; r <= bottom; ++r) {
        CellD &c = t.rows[static_cast<std::size_t>(r - 1)].cells[ranges[static_cast<std::size_t>(r - top)].first];
        c.fmt = head.fmt;
        c.align = head.align;
        c.valign = head.valign;
        c.dir = head.dir;
    }
}

}  // namespace kz::word
