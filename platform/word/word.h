#pragma once
// The document layer: Word documents (.docx) written and read without Word.
//
// Two kinds of document:
//   * Document        - a new document built from the end, the way our
//                       documents are made in Word: format the last paragraph,
//                       append text, add a table over the last paragraph,
//                       fill its cells, save.
//   * OpenedDocument  - an existing .docx: its top-level tables and their cell
//                       texts (imports), and its floating text boxes, which can
//                       be changed and saved as a copy (certificate templates).
//
// Units are the ones our callers think in: page sizes and margins in
// millimetres, column widths and row heights in centimetres, font sizes and
// text box measures in points. Texts are QStrings; "\r\n", "\r" and "\n" end a
// paragraph, "\t" is a tab and "\v" a line break inside a paragraph. Other
// characters that XML cannot hold (control characters, U+FFFE, U+FFFF) are
// dropped, never written.
//
// Every failure is a kz::word::Error whose message() is a Chinese sentence
// that can be shown to the user as it is.
//
// Handles (Paragraph, Table, Cell, TextBox) point into the document that made
// them and are valid as long as that document lives (moving the document keeps
// them valid).
//
// How Word's calls map onto this layer:
//   Documents.Add                          Document doc;
//   PageSetup.TopMargin ... PageWidth      doc.setPage({width, height, top, bottom, left, right})  (mm)
//   Footers(1).PageNumbers.Add(1, True)    doc.addPageNumbers();
//   SeekView 9, Alignment 0, TypeText t    doc.setPageHeader(t);
//   Paragraphs(Count).Range.Font.Name ...  doc.lastParagraph().setFontName("宋体").setFontSize(10.5)
//                                              .setBold(false).setAlignment(Align::Distribute);
//   Content.InsertAfter t                  doc.insertAfter(t);
//   Selection.EndKey 6: InsertBreak 7      doc.insertPageBreak();
//   Tables.Add(Range(End-1, End), r, c, 1, 1)
//                                          Table t = doc.addTable(r, c, TableBehavior::Word9, AutoFit::Content);
//   Tables(n)                              keep the Table t returned by addTable
//   t.Cell(r, c).Range.Text = s            t.cell(r, c).setText(s);
//   t.Cell(r, c).Merge t.Cell(r2, c2)      t.cell(r, c).merge(t.cell(r2, c2));
//   .Borders(1).LineStyle = 0              t.cell(r, c).removeBorder(Border::Top);
//   Columns(k).PreferredWidth = CentimetersToPoints(x)    t.setColumnWidth(k, x);
//   Rows(k).Height = CentimetersToPoints(x)               t.setRowHeight(k, x);
//   Selection (whole table) .Orientation = 3              t.setTextDirection(TextDirection::Downward);
//   SaveAs path / Close 0                  doc.save(path); / doc.discard();
//   Documents.Open path                    OpenedDocument od = OpenedDocument::open(path);
//   Tables.Count, Rows.Count, Columns.Count, Cell(r, c).Range.Text (less its end mark)
//                                          od.tables().size(), t.rows(), t.columns(), t.cellText(r, c)
//   Shapes (type 17) and their TextFrame   od.textBoxes(): text(), left(), setTop(), removeFill() ...
//
// A new document starts with one empty paragraph in Word's Normal format for a
// Chinese document: 宋体 (Times New Roman for Latin text), 10.5 pt, justified.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace kz::word {

namespace detail {
struct DocumentData;
struct TableData;
}  // namespace detail

class Error : public std::runtime_error {
public:
    enum class Kind {
        NotFound,     // no file at the path
        NotDocx,      // not a zip package at all
        OldFormat,    // a Word 97-2003 .doc file
        Damaged,      // a zip or XML part that cannot be read
        MissingPart,  // a zip without the parts of a Word document
        Write,        // the file could not be written
        NoSuchCell,   // a cell address that the table does not have
        BadMerge,     // cells that cannot be merged into one
        BadTable,     // a table size Word cannot make (1-63 columns, rows from 1)
        Closed,       // the document was discarded
        TooLarge,     // a package, part, table or nesting beyond what the reader takes in
    };
    Error(Kind kind, const QString &message);
    Kind kind() const { return kind_; }
    QString message() const { return message_; }

private:
    Kind kind_;
    QString message_;
};

// Paragraph alignment, with Word's numbers (wdAlignParagraph...).
enum class Align { Left = 0, Center = 1, Justify = 3, Distribute = 4 };
// Vertical alignment of a cell (wdCellAlignVertical...).
enum class VerticalAlign { Top = 0, Center = 1, Bottom = 3 };
// Text direction of a cell (wdTextOrientation...): Downward turns the text a
// quarter turn clockwise. Word turns every character with it; LibreOffice
// (7.4) keeps Chinese characters upright in such a cell, so a sheet that must
// print turned in both is a table on a landscape page instead
// (Document::setOrientation).
enum class TextDirection { Horizontal = 0, Downward = 3 };
// Page orientation of a section. A landscape section has the paper's width
// and height swapped and keeps each margin on its side of the paper (read
// turned a quarter turn anticlockwise: the portrait top margin is at the left).
enum class Orientation { Portrait, Landscape };
// Tables.Add's DefaultTableBehavior: both give single lines around every
// cell; Word8 keeps fixed column widths whatever the AutoFit value.
enum class TableBehavior { Word8 = 0, Word9 = 1 };
// Tables.Add's AutoFitBehavior: Fixed = equal columns filling the text width,
// Content = columns fit their contents (and preferred widths), Window = the
// table takes the full text width.
enum class AutoFit { Fixed = 0, Content = 1, Window = 2 };
// A side of a cell, numbered as our code numbers border items.
enum class Border { Top = 1, Left = 2, Bottom = 3, Right = 4 };

// Paper and margins in millimetres. A value of 0 (or below) leaves that
// measure as it was; a new document starts as A4 with Word's margins.
struct PageSetup {
    double widthMm = 0;
    double heightMm = 0;
    double topMm = 0;
    double bottomMm = 0;
    double leftMm = 0;
    double rightMm = 0;
};

class Document;
class Table;

// One paragraph of a new document, normally the last one
// (Document::lastParagraph). Font name, size, bold and alignment apply to the
// whole paragraph and to text appended to it later. Setters chain.
class Paragraph {
public:
    Paragraph &setFontName(const QString &name);  // Latin and East Asian text
    Paragraph &setFontSize(double points);         // whole or half points (10.5)
    Paragraph &setBold(bool bold);
    Paragraph &setAlignment(Align align);
    // A right-aligned tab stop at the right margin (of the page as set up
    // now) whose gap is filled with hyphens: a tab in the text runs on as a
    // dashed line to the margin (Word: TabStops.Add with a dash leader).
    // Word spreads a distributed line over the width by itself; LibreOffice
    // spreads only its blanks, so a rule of hyphens needs this to reach the
    // margin there.
    Paragraph &setHyphensToMargin(bool on = true);

private:
    friend class Document;
    Paragraph(detail::DocumentData *doc, std::size_t index) : doc_(doc), index_(index) {}
    detail::DocumentData *doc_;
    std::size_t index_;
};

// A cell as Word addresses it: (row, column) from 1 in the table as it is now.
// A horizontal merge keeps the number of its first cell and renumbers the
// cells to its right in that row; a vertical merge keeps every column number,
// and the covered cells below its first row no longer exist (as in Word).
// A Cell handle is that address: it is looked up again on every call.
class Cell {
public:
    int row() const { return row_; }
    int column() const { return col_; }

    // Replaces the cell's text; the new text keeps the cell's font and
    // alignment. Line ends make paragraphs.
    void setText(const QString &text);
    // The cell's paragraphs joined by "\r", without Word's end-of-cell mark.
    QString text() const;

    void setFontName(const QString &name);
    void setFontSize(double points);
    void setBold(bool bold);
    void setAlignment(Align align);
    void setVerticalAlignment(VerticalAlign align);
    void setTextDirection(TextDirection direction);
    // No line on that side. The cell sharing the edge loses its line there
    // too, so no line is drawn between the two.
    void removeBorder(Border side);

    // Word's Cell.Merge(MergeTo): merges the rectangle spanned by this cell
    // and `to` (same row: horizontal; same column: vertical; both: a block)
    // into one cell at the top-left address. Texts of non-empty cells are
    // kept, each as its own paragraphs. Throws Error(BadMerge) when the cells
    // do not form a rectangle Word could merge.
    void merge(const Cell &to);

private:
    friend class Table;
    Cell(detail::DocumentData *doc, detail::TableData *table, int row, int col)
        : doc_(doc), table_(table), row_(row), col_(col) {}
    detail::DocumentData *doc_;
    detail::TableData *table_;
    int row_;
    int col_;
};

// A table of a new document.
class Table {
public:
    int rows() const;
    // As Word counts them: the largest number of cells in one row.
    int columns() const;
    bool hasCell(int row, int col) const;
    // Throws Error(NoSuchCell) for an address the table does not have.
    Cell cell(int row, int col) const;

    // Column widths (preferred widths in points, converted from cm) by the
    // table's grid as it was created; row heights are "at least" heights.
    void setColumnWidth(int col, double cm);
    void setColumnWidths(double cm);  // every column
    void setRowHeight(int row, double cm);
    void setRowHeights(double cm);  // every row
    // The space inside every cell at its left and right (Word's default
    // 0.19 cm): narrow columns of short texts take less.
    void setSideMargins(double cm);

    // The same setting on every cell (Word: select the table, then set).
    void setAlignment(Align align);
    void setVerticalAlignment(VerticalAlign align);
    void setTextDirection(TextDirection direction);

private:
    friend class Document;
    Table(detail::DocumentData *doc, detail::TableData *table) : doc_(doc), table_(table) {}
    detail::DocumentData *doc_;
    detail::TableData *table_;
};

// A floating text box for our own templates, placed on the page (measures in
// points from the page's top-left corner).
struct TextBoxSpec {
    QString text;
    double left = 0;
    double top = 0;
    double width = 100;
    double height = 30;
    QString fontName;  // empty: the document's default font
    double fontSize = 12;
    bool bold = false;
    std::uint32_t color = 0x000000;  // RGB
    Align align = Align::Left;
    bool vertical = false;  // East Asian vertical text, columns right to left
    bool filled = false;    // white fill
    bool outlined = false;  // black frame
};

// A border around every page, for our own templates.
struct PageBorder {
    enum class Style { Single, Double, ThickThin, ThinThick };
    Style style = Style::Double;
    double widthPoints = 3;
    std::uint32_t color = 0x000000;  // RGB
    double spacePoints = 24;         // distance from the page edge
};

// A new document (Word: Documents.Add). Everything is appended at its end.
class Document {
public:
    Document();
    ~Document();
    Document(Document &&) noexcept;
    Document &operator=(Document &&) noexcept;
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    // Paper and margins; zero values are left out.
    void setPage(const PageSetup &page);
    // A left-aligned paragraph in the page header of every page.
    void setPageHeader(const QString &text);
    // The page number, centred in the footer of every page, the first one too.
    void addPageNumbers();
    // The document's own setting that the word processor marks no spelling
    // or grammar in it (nothing outside the document changes).
    void hideProofingMarks();
    void setPageBorder(const PageBorder &border);

    // The document's last paragraph: the one the next format call acts on.
    Paragraph lastParagraph();
    // Appends text at the end of the document (Content.InsertAfter). Each
    // line end closes the paragraph; the new paragraphs carry the format of
    // the last one, and after a final line end the empty paragraph left is the
    // new last paragraph.
    void insertAfter(const QString &text);
    // A page break at the end of the document: what follows starts a new page.
    void insertPageBreak();
    // The orientation of the pages from the end of the document on. A change
    // ends the current section with a section break (what follows starts a
    // new page); in a document that holds nothing yet the first section
    // simply takes the new orientation. Page header, footer and page numbers
    // run on through every section.
    void setOrientation(Orientation orientation);
    // The orientation of the document's last section.
    Orientation orientation() const;
    // Adds a table over the last paragraph mark (Tables.Add with the range of
    // the document's last character). Its cells take the last paragraph's
    // format; an empty paragraph with that format follows the table. Throws
    // Error(BadTable), adding nothing, for fewer than 1 row or column or more
    // than 63 columns, as Word refuses them.
    Table addTable(int rows, int columns, TableBehavior behavior = TableBehavior::Word8,
                   AutoFit autoFit = AutoFit::Fixed);
    int tableCount() const;
    // A floating text box anchored in the last paragraph.
    void addTextBox(const TextBoxSpec &box);

    // Writes the document (Word's SaveAs), whole or not at all. Throws
    // Error(Write), naming the cause where the system gave one.
    void save(const QString &path);
    // Drops the document without saving (Close without saving); every later
    // call throws Error(Closed).
    void discard();
    bool isOpen() const;

private:
    std::unique_ptr<detail::DocumentData> d;
};

// ---------------------------------------------------------------------------
// Existing documents

// A top-level table of an opened document, read once when it was opened.
class ReadTable {
public:
    int rows() const { return static_cast<int>(cells_.size()); }
    // As Word counts them: the largest number of cells in one row.
    int columns() const { return columns_; }
    // False for an address outside the row and for a cell covered by a
    // vertical merge (Word cannot address those either).
    bool hasCell(int row, int col) const;
    // The cell's paragraphs joined by "\r", without Word's end-of-cell mark.
    // Throws Error(NoSuchCell) where hasCell is false.
    QString cellText(int row, int col) const;

private:
    friend class OpenedDocument;
    struct Slot {
        bool covered = false;
        QString text;
    };
    std::vector<std::vector<Slot>> cells_;
    int columns_ = 0;
};

// A floating text box of an opened document (Word: a Shape of type text box).
// Measures in points; left and top are offsets from the box's own anchor frame
// (page, margin, column or paragraph), as Word's Shape.Left and Shape.Top.
// A box placed by alignment instead of an offset reads 0 there until moved.
class TextBox {
public:
    // The box's paragraphs joined by "\r", without the final paragraph mark.
    QString text() const;
    // The text with leading and trailing blanks (U+0020) removed: how our
    // templates name their variables.
    QString name() const;
    double left() const;
    double top() const;
    double width() const;
    double height() const;
    // Size of the box's first character (its paragraph style or the
    // document default when none is set on the text itself).
    double fontSize() const;

    // Replaces the whole text; the new text keeps the format of the first
    // character and paragraph.
    void setText(const QString &text);
    void setLeft(double points);
    void setTop(double points);
    void setWidth(double points);
    void setHeight(double points);
    void setFontSize(double points);
    void setFontColor(std::uint32_t rgb);
    // Fill switched off: the page shows through the box.
    void removeFill();
    // In front of every other floating object of the document.
    void bringToFront();

    struct Impl;

private:
    friend class OpenedDocument;
    explicit TextBox(Impl *impl) : d(impl) {}
    Impl *d;
};

// How much the reader takes in. Documents come from outside (registration
// forms, records tables), so the defaults sit far above any real form and far
// below what would exhaust memory: a 3,000-row table of ten columns is about
// 4 MB of XML. A program reading back a large document it wrote itself passes
// wider limits of its own.
struct ReadLimits {
    std::size_t partBytes = std::size_t(32) << 20;      // one part, inflated
    std::size_t packageBytes = std::size_t(128) << 20;  // all parts, and the file
    std::size_t entries = 10000;                        // entries of the zip
    // Cells of all top-level tables, each table and row counting as one
    // more: some six times our own largest document (an order booklet of
    // 2,000 tables and 70,000 cells), or Word's widest table (63 columns) at
    // 7,000 rows.
    std::size_t tableCells = 500000;
};

// An existing .docx (Word: Documents.Open). Nothing is written back to the
// opened file; saveAs writes a copy.
class OpenedDocument {
public:
    // Throws Error: NotFound, OldFormat (a .doc), NotDocx, Damaged (also for
    // a package naming a part twice or holding two main parts), MissingPart
    // or TooLarge (a file, part, table or nesting beyond the reader's limits),
    // each with a message naming the file.
    static OpenedDocument open(const QString &path, const ReadLimits &limits = {});
    ~OpenedDocument();
    OpenedDocument(OpenedDocument &&) noexcept;
    OpenedDocument &operator=(OpenedDocument &&) noexcept;

    // The document's top-level tables in document order (Word's Tables).
    const std::vector<ReadTable> &tables() const;
    // The floating text boxes of the main text in document order (Word's
    // Shapes of type text box, and the rectangles holding text that
    // LibreOffice saves its text boxes as; inline and grouped shapes are not
    // listed). The boxes belong to this document: keep it while using them.
    std::vector<TextBox> textBoxes();
    // Writes the document with its changes to `path`, as Document::save
    // does. Throws Error(Write).
    void saveAs(const QString &path);

    struct Impl;

private:
    OpenedDocument();
    std::unique_ptr<Impl> d;
};

}  // namespace kz::word
