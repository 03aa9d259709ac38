/*
 * Carries one Word document from its opening to its save. The state starts at Writing and decides
 * what may still happen: goOn() and finish() do their work only in that state, and leaving it
 * through drop() discards the document. A task constructs the frame, appends its content while
 * calling goOn() between units of work, and ends with finish(). The destructor discards a document
 * still being written, which covers a task that leaves early or by an exception.
 */
#include "documents/frame.h"

#include "core/module2.h"
#include "core/settingsrows.h"
#include "platform/db/db.h"

namespace kz::documents {

kz::word::PageSetup defaultPaper() { return {210, 294, 30, 30, 30, 30}; }

kz::word::PageSetup paperOf(kz::db::Database &db, int row)
{
    kz::word::PageSetup page = defaultPaper();
    std::optional<kz::settingsrows::PaperRow> paper;
    try {
        // The settings row number is itself the PaperOf value, so a caller's paperRow must match
        // that enumeration.
        paper = kz::settingsrows::readPaperRow(db, static_cast<kz::settingsrows::PaperOf>(row));
    } catch (const kz::db::Error &) {
        // A row that cannot be read is a missing row: the defaults serve.
    }
    if (!paper)
        return page;
    // An empty or 0 field would make a page Word cannot lay out.
    auto take = [](const std::optional<qint64> &v, double &field) {
        if (v && *v > 0)
            field = static_cast<double>(*v);
    };
    // Fields are judged one by one: a stored width of 0 with a height of 297 gives a page of 210 x
    // 297 mm.
    take(paper->width, page.widthMm);
    take(paper->height, page.heightMm);
    take(paper->top, page.topMm);
    take(paper->bottom, page.bottomMm);
    take(paper->left, page.leftMm);
    take(paper->right, page.rightMm);
    return page;
}

QString documentName(const QString &meetName, const QString &documentWord) { return meetName + documentWord; }

Frame::Frame(kz::task::Context &context, const kz::task::DocumentInput &input, const FrameSpec &spec)
    : context_(context), input_(input), spec_(spec)
{
    if (!spec_.callingStatus.isEmpty())
        context_.setStatus(spec_.callingStatus);
    if (!spec_.openedStatus.isEmpty())
        context_.setStatus(spec_.openedStatus);
    if (input_.proofingOff)
        doc_.hideProofingMarks();
    if (spec_.pageNumbers)
        doc_.addPageNumbers();
    doc_.setPageHeader(input_.organiser + input_.meetName);
    // Reading the paper goes through db(), which uses input_, so it relies on the members set in
    // the initialiser list.
    doc_.setPage(paperOf(db(), spec_.paperRow));
}

Frame::~Frame()
{
    if (state_ == State::Writing)
        doc_.discard();
}

kz::db::Database &Frame::db() const { return kz::task::database(input_.db); }

int Frame::meet() const { return input_.meet; }

void Frame::format(const QString &font, double points, bool bold, kz::word::Align align)
{
    doc_.lastParagraph().setFontName(font).setFontSize(points).setBold(bold).setAlignment(align);
}

void Frame::append(const QString &text) { doc_.insertAfter(text); }

void Frame::append(const QString &text, const QString &font, double points, bool bold, kz::word::Align align)
{
    // The format has to come first: a line end in the text closes the paragraph, and a format set
    // afterwards would reach just the last one.
    format(font, points, bold, align);
    append(text);
}

void Frame::pageBreak() { doc_.insertPageBreak(); }

kz::word::Table Frame::addTable(int rows, int columns, kz::word::TableBehavior behavior, kz::word::AutoFit autoFit)
{
    return doc_.addTable(rows, columns, behavior, autoFit);
}

void Frame::status(const QString &text) { context_.setStatus(text); }

void Frame::progress(double fraction) { context_.setProgress(fraction); }

bool Frame::goOn()
{
    if (state_ != State::Writing)
        return false;
    // Pending events are handled before the test, so a click on Cancel that is still waiting
    // counts now and not one unit later.
    context_.pump();
    if (!context_.cancelled())
        return true;
    drop(State::Cancelled);
    return false;
}

void Frame::drop(State why)
{
    // The document is discarded at most once. A fail() after a Cancel still changes the state and
    // keeps its message, but does not discard again.
    if (state_ == State::Writing)
        doc_.discard();
    state_ = why;
}

void Frame::tell(const QString &message) { messages_.push_back(message); }

void Frame::fail(const QString &message)
{
    drop(State::Failed);
    tell(message);
}

kz::task::DocumentOutput Frame::finish()
{
    // Covers a dropped document and also a second call after a save, which returns no path.
    if (state_ != State::Writing)
        return {QString(), messages_};
    if (!spec_.savingStatus.isEmpty())
        context_.setStatus(spec_.savingStatus);
    const QString name = documentName(input_.meetName, spec_.documentWord);
    const QString path = Module2::getdocname(name);
    if (path.isEmpty()) {
        const QString base = Module2::safeFileName(name);
        // The plain name and the names numbered 1 to 1000 make up the 1001. Both values go into
        // one arg() call, so a percent sign with a digit in the meet name is not taken for a
        // placeholder.
        fail(QStringLiteral("“我的文档”中名为“%1”的文档已有1001个（%1.docx 至 %2），请移走一些再生成。")
                 .arg(base, base + QStringLiteral("1000.docx")));
        return {QString(), messages_};
    }
    try {
        doc_.save(path);
    } catch (const kz::word::Error &e) {
        // The state is still Writing here, so fail() discards the document as well.
        fail(e.message());
        return {QString(), messages_};
    }
    // Set only once save() has returned; from here on the destructor leaves the document alone.
    state_ = State::Saved;
    path_ = path;
    context_.setStatus(QStringLiteral("正在打开,请稍候......"));
    return {path, messages_};
}

}  // namespace kz::documents
