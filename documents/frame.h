#pragma once
// The steps every document of the output page shares (the check-in sheets,
// the order booklet, the results documents): a new document with its paper,
// page header and, for some, page numbers; content appended at its end while
// the worker window shows progress and offers Cancel; at the end a save under
// a free name in the user's documents folder, for the caller to open.
//
// A document is never left half-written: a Cancel or a failure drops it, and
// nothing is saved. The frame shows no box: what the user is to be told
// (a failure, naming what went wrong, and the task's own notices) is kept in
// order and handed back in the task's answer.

#include "core/task.h"
#include "core/tasks/documents.h"
#include "platform/word/word.h"

#include <QString>
#include <QStringList>

namespace kz::db {
class Database;
}

namespace kz::documents {

// What sets one document's frame apart from another's.
struct FrameSpec {
    QString documentWord;     // follows the meet name in the file name: "检录表", "秩序册"
    int paperRow = 3;         // settings row holding its paper (the booklet's is 2)
    bool pageNumbers = false; // centred in the footer, the first page too
    QString callingStatus;    // status before the document is made; empty: none
    QString openedStatus;     // status once it exists; empty: none
    QString savingStatus;     // status before it is saved; empty: none
};

// 210 x 294 mm with 30 mm margins all round.
kz::word::PageSetup defaultPaper();
// The paper of settings row `row` in millimetres. A missing row gives the
// defaults; a field that is empty, 0 or below gives that field's default.
kz::word::PageSetup paperOf(kz::db::Database &db, int row);

// The document's file name without folder and extension: the meet name
// followed by the document word.
QString documentName(const QString &meetName, const QString &documentWord);

class Frame {
public:
    enum class State { Writing, Cancelled, Failed, Saved };

    // The opening steps: statuses, the document, the proofing setting, page
    // numbers, the page header (organiser then meet name), the paper, the
    // table counter at 1. Throws nothing for the data file: a paper row that
    // cannot be read gives the defaults.
    Frame(kz::task::Context &context, const kz::task::DocumentInput &input, const FrameSpec &spec);
    // A document neither saved nor dropped yet is dropped.
    ~Frame();
    Frame(const Frame &) = delete;
    Frame &operator=(const Frame &) = delete;

    kz::db::Database &db() const;
    int meet() const;
    const kz::task::DocumentInput &input() const { return input_; }
    kz::task::Context &context() const { return context_; }
    kz::word::Document &document() { return doc_; }

    // --- appending, always at the end --------------------------------------
    // The last paragraph's format; text appended after it carries it.
    void format(const QString &font, double points, bool bold, kz::word::Align align);
    // Appends text; each line end ("\r\n") closes a paragraph.
    void append(const QString &text);
    // format() then append().
    void append(const QString &text, const QString &font, double points, bool bold, kz::word::Align align);
    void pageBreak();
    // A table over the last paragraph mark.
    // A size the document cannot hold throws kz::word::Error(BadTable).
    kz::word::Table addTable(int rows, int columns, kz::word::TableBehavior behavior = kz::word::TableBehavior::Word8,
                             kz::word::AutoFit autoFit = kz::word::AutoFit::Fixed);

    // --- progress and Cancel ---------------------------------------------
    void status(const QString &text);
    void progress(double fraction);
    // Before each unit of work: lets pending events through, then tests
    // Cancel. False when Cancel was asked for: the document is dropped and
    // the task is to return finish()'s answer without a path.
    bool goOn();

    // --- what the user is told ---------------------------------------------
    // A message for the user, after those before it.
    void tell(const QString &message);
    const QStringList &messages() const { return messages_; }

    // --- ending ------------------------------------------------------------
    // Tells the message and drops the document; nothing is saved.
    void fail(const QString &message);
    // The closing steps: the saving status, a free name in the documents
    // folder, the save, "正在打开,请稍候......"; the answer holds the saved
    // file, for the caller to open, and the messages. A name that cannot be
    // had or a save that fails is told naming the file, and nothing is left
    // behind. After a Cancel or a failure the answer has the messages only.
    kz::task::DocumentOutput finish();

    State state() const { return state_; }
    // The saved file; empty unless Saved.
    QString path() const { return path_; }

private:
    void drop(State why);

    kz::task::Context &context_;
    const kz::task::DocumentInput &input_;
    FrameSpec spec_;
    kz::word::Document doc_;
    State state_ = State::Writing;
    QString path_;
    QStringList messages_;
};

}  // namespace kz::documents
