/*
 * Runs the record buttons: onButton passes an action to its handler, which asks its questions,
 * works on the database and answers with a RecordsReply telling the grid what to change. Adding
 * and deleting change one cell, importing asks for a refill, and details and export send back a
 * default reply. A cancelled question also ends in a default reply, and adding writes nothing
 * until the collected answers are confirmed. Export and import do their document work in tasks
 * started through Module1::runTask.
 */
#include "records/boxes.h"

#include "desktop/askname.h"
#include "desktop/dialogs.h"
#include "desktop/globals.h"
#include "desktop/jiandu.h"
#include "platform/text/text.h"
#include "platform/ui/ui.h"
#include "records/recordstore.h"
#include "records/tasks.h"

#include <QDate>

namespace kz::records {

namespace {

void showAll(const QStringList &messages)
{
    for (const QString &m : messages)
        kz::ui::message(m);
}

// The record of the cell, or its message shown and nothing.
std::optional<StoredRecord> cellRecord(const RecordsCell &cell)
{
    const Found f = findRecord(Module1::db(), cell.row, cell.col, cell.event, cell.header, cell.text);
    // Shown before the outcome is looked at, so a record that was found can still come with
    // messages.
    showAll(f.problems);
    if (f.outcome != Found::Outcome::Found) {
        kz::ui::message(foundMessage(f.outcome));
        return std::nullopt;
    }
    return f.record;
}

}  // namespace

RecordsReply addAsked(QWidget *, const RecordsCell &cell)
{
    RecordsReply reply;
    // Row or column 0 and below is refused before any question is asked; column 0 of the grid
    // holds the event names.
    if (cell.row <= 0 || cell.col <= 0) {
        kz::ui::message(foundMessage(Found::Outcome::NotACell));
        return reply;
    }
    const QString title = QStringLiteral("正在录入") + cell.header + QStringLiteral("子组") + cell.event;
    const QString lead = QStringLiteral("竞赛组：") + cell.header + QStringLiteral("子组\n比赛项目：") + cell.event +
                         QStringLiteral("\n");
    // One answer of the holder as the name rule takes it (the same rule as
    // an imported holder: nothing the data file or a document cannot keep);
    // nothing when cancelled or refused (said).
    const auto ask = [&](const char *mark, const char *question, const QString &initial = QString()) {
        return kz::desktop::askName(lead + QString::fromUtf8(question), title + QString::fromUtf8(mark), initial);
    };
    std::optional<QString> name;
    // Only an empty name brings the question back. Cancelling, a refused name or one that is too
    // long ends the whole add, so after the loop the name is set and not empty.
    do {
        name = ask("纪录成绩(1/5)", "请输入创造该记录的学生的姓名");
        if (!name)
            return reply;
        if (const QString tooLong = holderLengthProblem(*name, true); !tooLong.isEmpty()) {
            kz::ui::message(tooLong);
            return reply;
        }
    } while (name->isEmpty());
    // An answer that may stay empty; nothing when cancelled, refused or too long (said).
    const auto askUpTo = [&](const char *mark, const char *question, int most, const char *tooLong,
                             const QString &initial = QString()) {
        auto a = ask(mark, question, initial);
        // The limit itself is allowed: with most at 5, a number of 5 characters passes and one of
        // 6 is refused. Resetting the answer makes a refusal look like a cancel, so the callers
        // need one test for both.
        if (a && kz::text::charCount(*a) > most) {
            kz::ui::message(QString::fromUtf8(tooLong));
            a.reset();
        }
        return a;
    };
    const auto bib = askUpTo("纪录成绩(2/5)", "请输入该学生的号码,可以留空!", 5, "号码太长。");
    // True only for a cancel or a refusal. An empty text is a valid answer here and goes on to the
    // next question.
    if (!bib)
        return reply;
    const auto grade =
        askUpTo("纪录成绩(3/5)", "请输入该学生所在年级,可以留空!", longestHolderGradeOrClass, "年级名太长。");
    if (!grade)
        return reply;
    const auto className =
        askUpTo("纪录成绩(4/5)", "请输入该学生所在班级,可以留空!", longestHolderGradeOrClass, "班级名太长。",
                QStringLiteral("1班"));
    if (!className)
        return reply;
    auto &d = Module1::db();
    const auto event = eventInfo(d, cell.event);
    // The event supplies the unit the value is asked for and checked in, so without it the add
    // stops here.
    if (!event) {
        kz::ui::message(QStringLiteral("未能在比赛设置中找到成绩单位,请检查比赛设置中的相关比赛内容."));
        return reply;
    }
    const QString unit = event->unit;
    ValueCheck value;
    // A refused answer is asked for again as typed, to be put right.
    QString shown = QStringLiteral("0") + unit;
    do {
        const auto a = kz::ui::inputbox(lead + QStringLiteral("数值分隔符请使用小数点“.”,如“10.16”\n\n\n请输入纪录成绩!单位为： ") +
                                            unit,
                                        title + QStringLiteral("(纪录成绩5/5)"), shown);
        if (!a)
            return reply;
        value = checkValue(*a, unit, event->combined());
        // Messages are shown for an accepted value too; it is the accepted flag, not their
        // absence, that ends the loop.
        showAll(value.messages);
        shown = *a;
    } while (!value.accepted);

    // Class 1班 and number 12 read as 1班12号, followed by the name. An empty number drops 号, and an
    // empty grade drops the whole 在…中 part.
    QString confirm = cell.header + QStringLiteral("子组") + cell.event + QStringLiteral("记录成绩由") + *className + *bib;
    if (!bib->isEmpty())
        confirm += QStringLiteral("号");
    confirm += *name;
    if (!grade->isEmpty())
        confirm += QStringLiteral("在") + *grade + QStringLiteral("中");
    confirm += QStringLiteral("创造。\n成绩为：") + value.valueText + value.unit +
               QStringLiteral("。\n按“确定”录入该成绩，按“取消”放弃本次操作。");
    // Nothing has been written so far, so any answer but Ok leaves the records as they were.
    if (kz::ui::msgbox(confirm, kz::ui::Buttons::OkCancel) != kz::ui::Answer::Ok)
        return reply;

    NewRecord r;
    r.event = cell.event;
    // The column header is the source of both group and sex; storedSex then settles which sex the
    // row gets for this event.
    r.group = columnOf(cell.header).group;
    r.sex = storedSex(*event, columnOf(cell.header).sex);
    r.value = value.value;
    // The event's own unit is stored, while the confirmation above showed the unit the check
    // returned.
    r.unit = unit;
    r.name = *name;
    r.bib = *bib;
    r.grade = *grade;
    r.className = *className;
    r.date = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // False means the same record is already there; the reply stays at its default and the grid is
    // left alone.
    if (!addRecord(d, r)) {
        kz::ui::message(QStringLiteral("该记录已经存在,无需再录入!"));
        return reply;
    }
    reply.grid = RecordsReply::Grid::SetCell;
    // The record as the grid shows it after a refill, in the event's own
    // unit whichever word of its scale it was typed in; points as typed.
    reply.cellText = event->combined() ? value.valueText + unit : cellTextOf(value.value, unit, false);
    return reply;
}

RecordsReply showDetails(QWidget *, const RecordsCell &cell)
{
    // When nothing comes back, cellRecord has already told the user why.
    if (const auto r = cellRecord(cell))
        kz::ui::message(detailsText(*r));
    return {};
}

RecordsReply deleteAsked(QWidget *, const RecordsCell &cell)
{
    RecordsReply reply;
    const auto r = cellRecord(cell);
    if (!r)
        return reply;
    // Much is lost by a slip: No is the default.
    if (!kz::ui::askYesNo(deleteQuestion(*r, cell.text), QString(), false))
        return reply;
    // The rowid is that of the record named in the question, so exactly the row the user agreed to
    // is deleted, without a second search.
    deleteRecord(Module1::db(), r->rowid);
    reply.grid = RecordsReply::Grid::SetCell;
    return reply;
}

RecordsReply exportAsked(QWidget *owner)
{
    const QString path = Module1::savefiledlg(QStringLiteral("记录成绩导出导入表.docx"), owner,
                                              QStringLiteral("*.docx|*.docx"), QString(), QStringLiteral("docx"),
                                              QStringLiteral("保存记录成绩导出导入表"));
    if (path.isEmpty())
        return {};
    const auto out = Module1::runTask<ExportTask>(ExportInput{&Module1::db(), path});
    // An answer that is neither saved nor carries a problem, as after a cancel, passes without a
    // message.
    if (const auto &answer = out.value) {
        if (answer->saved)
            kz::ui::shellOpen(path);
        else if (!answer->problem.isEmpty())
            kz::ui::message(answer->problem);
    }
    return {};
}

RecordsReply importAsked(QWidget *owner)
{
    kz::ui::message(QStringLiteral("只有在第一次使用本软件时需要导入记录成绩，在今后的比赛中，记录成绩会自动收录。"));
    // Old .doc files are listed too, so that choosing one says what to do.
    QString path = Module1::openfiledlg(owner, QStringLiteral("导入记录成绩"),
                                        QStringLiteral("记录成绩导入导出表|*.docx *.doc"), 0);
    // NUL characters go before the trimming, because trimmed() strips white space only: a NUL at
    // the end would shield the blanks before it and keep an otherwise empty path from counting as
    // empty.
    path.remove(QChar(u'\0'));
    path = path.trimmed();
    if (path.isEmpty())
        return {};
    const auto out = Module1::runTask<ImportTask>(ImportInput{&Module1::db(), path});
    if (const auto &answer = out.value)
        kz::ui::messageList(answer->messages);
    RecordsReply reply;
    // One import can add records for many events and groups, which a single-cell reply could not
    // show. The refill is requested whatever the task returned.
    reply.grid = RecordsReply::Grid::Refill;
    return reply;
}

RecordsReply onButton(QWidget *owner, RecordsAction action, const RecordsCell &cell)
{
    switch (action) {
    case RecordsAction::Details:
        return showDetails(owner, cell);
    case RecordsAction::Add:
        return addAsked(owner, cell);
    case RecordsAction::Delete:
        return deleteAsked(owner, cell);
    case RecordsAction::Export:
        return exportAsked(owner);
    case RecordsAction::Import:
        return importAsked(owner);
    }
    // Reached only by an action value outside the cases above; the grid then gets a default reply.
    return {};
}

}  // namespace kz::records
