// The event catalogue page of the settings window: the catalogue with the
// components of its combined events, and adding, editing and deleting events
// (adding and editing happen in the event editor of the multi-purpose dialog).
#include "settings/sysset.h"

#include "desktop/globals.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/spinbar.h"
#include "platform/ui/ui.h"
#include "settings/addbisai.h"
#include "settings/eventstore.h"
#include "settings/pagehelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <map>

using namespace kz::settings;

namespace {

// Fills the shared grid with the event catalogue and carries out adding, editing and deleting from
// it. The grid also serves as the link back to the data: show2 writes each event's id into a
// column of width 0, and the edit and delete handlers read it from the ticked rows to find the
// event. The order of these columns must therefore match the header texts and widths in show2.
// Adding and editing end in a refill through show2, and deleting hands show2 on as its refill
// step, so the rows are rebuilt from the data file.
enum Col { ColTick = 0, ColName, ColKind, ColForm, ColHeat, ColVenue, ColSheet, ColUnit, ColSort, ColTie, ColId,
           ColMen, ColWomen, ColCount };

// The text of a code from 1 on; an unknown code gives an empty text.
QString codeText(const kz::db::Value &code, std::initializer_list<const char *> texts)
{
    // With the two texts for field and track, code 2 gives index 1, the second text, while 0, 3 or
    // null gives an empty cell.
    const qint64 c = code.toInt();
    if (code.isNull() || c < 1 || c > static_cast<qint64>(texts.size()))
        return QString();
    return QString::fromUtf8(texts.begin()[c - 1]);
}

// A combined event's component names, each followed by ";".
QString componentList(qint64 combinedId)
{
    QString list;
    // Two components A and B give "A;B;", and an event without components gives an empty text.
    for (const QString &name : componentNames(Module1::db(), combinedId))
        list += name + QLatin1Char(';');
    return list;
}

// Selects the entry of a list by a stored code (position = code - 1); an
// unknown code keeps the list's choice.
void selectCode(QComboBox *box, const kz::db::Value &code)
{
    // Code 3 selects index 2. Code 0 becomes -1 and fails the range check, as does a code beyond
    // the last entry.
    const qint64 i = code.toInt() - 1;
    if (!code.isNull() && i >= 0 && i < box->count())
        box->setCurrentIndex(static_cast<int>(i));
}

void selectText(QComboBox *box, const QString &text)
{
    // findText gives -1 when no entry matches, and the list then keeps its current choice.
    const int i = box->findText(text, Qt::MatchExactly);
    if (i >= 0)
        box->setCurrentIndex(i);
}

}  // namespace

void sysset::show2()
{
    kz::ui::FlexGrid *g = MSFlexGrid1;
    // Must stay a named local: its destructor puts scroll position and current cell back, which
    // works only once the rows below have been added. The 2 fixes the tick and name columns.
    const KeptView view = startGrid(ColCount, true, 2);
    g->setMergeCells(kz::ui::FlexGrid::MergeMode::RestrictRows);
    g->setRedraw(false);
    const char *const heads[] = {" ",          "比赛名称",   "类型",     "比赛方式",         "比赛形式",
                                 "场地",       "检录表类型", "成绩单位", "成绩排序",         "名次是否允许并列",
                                 "",           "全能计分公式(男)",       "全能计分公式(女)"};
    setHeader(*g, heads, {20, 133, 67, 133, 67, 133, 133, 67, 200, 200, 0, 167, 167});
    for (int c : {ColTie, ColMen, ColWomen}) {
        g->setColAlignment(c, Qt::AlignLeft | Qt::AlignVCenter);
        g->setFixedAlignment(c, Qt::AlignLeft | Qt::AlignVCenter);
    }

    auto &d = Module1::db();
    // Venue texts by id; an event whose venue is gone shows an empty cell.
    const std::map<qint64, QString> venues = venueTexts(d);
    const std::vector<CatalogueEvent> events = catalogueEvents(d);
    // One row more than there are events, since row 0 is the header. This is also why r starts at
    // 1.
    g->setRows(static_cast<int>(events.size()) + 1);
    std::vector<int> combinedRows;
    int r = 1;
    for (const CatalogueEvent &e : events) {
        // Kinds from 3 on are combined events. They skip form, heat, venue and sheet here, and
        // their rows are remembered so that the component names can fill those cells after the
        // loop.
        const bool combined = e.kind.toInt() >= 3;
        g->setTextMatrix(r, ColName, e.name);
        g->setTextMatrix(r, ColKind, combined ? QStringLiteral("全能") : codeText(e.kind, {"田赛", "径赛"}));
        if (combined) {
            combinedRows.push_back(r);
        } else {
            g->setTextMatrix(r, ColForm, codeText(e.form, {"个人单项", "团体赛", "团体赛(男女混和)"}));
            // Only code 1 shows as lanes; every other value shows as groups. The sort order below
            // is treated the same way, whereas codeText leaves unknown codes empty.
            g->setTextMatrix(r, ColHeat, e.heatKind.toInt() == 1 ? QStringLiteral("分道比赛") : QStringLiteral("分组比赛"));
            const auto venue = venues.find(e.venueId.toInt());
            if (!e.venueId.isNull() && venue != venues.end())
                g->setTextMatrix(r, ColVenue, venue->second);
            g->setTextMatrix(r, ColSheet,
                             codeText(e.sheet, {"径赛分道类(如短跑)", "径赛分组类(如长跑)", "田赛三轮类(如跳远)",
                                                "田赛多轮类(如跳高)"}));
        }
        g->setTextMatrix(r, ColUnit, e.unit);
        g->setTextMatrix(r, ColSort, e.sortOrder.toInt() == 1 ? QStringLiteral("数值越小成绩越高(如跑步)")
                                                              : QStringLiteral("数值越大成绩越高(如跳高)"));
        g->setTextMatrix(r, ColTie, codeText(e.ties, {"允许并列不提示", "允许并列有提示", "不允许并列"}));
        g->setTextMatrix(r, ColId, e.idText);
        g->setTextMatrix(r, ColMen, e.menFormula.toText());
        g->setTextMatrix(r, ColWomen, e.womenFormula.toText());
        ++r;
    }

    // A combined event's components fill the four middle cells as one.
    for (int row : combinedRows) {
        // The id is read back from the hidden column, so this has to run after the loop above has
        // written it.
        const QString list = componentList(g->textMatrix(row, ColId).toLongLong());
        // The same text goes into each of the four cells because the grid merges neighbours by
        // equal content.
        for (int c = ColForm; c <= ColSheet; ++c)
            g->setTextMatrix(row, c, list);
        for (int c = ColKind; c <= ColVenue; ++c)
            g->setMergeCol(c, true);
        g->setMergeRow(row, true);
    }
    g->setRedraw(true);
}

void sysset::Command8_Click()
{
    VScroll1->hide();
    openDialogFrame(this, &addbisai::Frame1, QStringLiteral("增加比赛项目"));
    // Refills whether or not an event was added, as the dialog's outcome is not looked at.
    show2();
}

// Opens the event editor once for each ticked row, one after the other, filled from the data file
// and not from the grid's texts. Nothing is saved here; the handler only prepares the dialog and
// refills the page when the walk is over.
void sysset::Command18_Click()
{
    auto &d = Module1::db();
    const TickedWalk walk = forEachTicked(*MSFlexGrid1, [&](int r) {
        // A fresh dialog for each row, so entries removed, fields disabled or label text appended
        // for one event do not carry over to the next.
        addbisai dialog(this);
        const qint64 id = MSFlexGrid1->textMatrix(r, ColId).toLongLong();
        const auto found = eventDetails(d, id);
        // An event deleted meanwhile is passed over.
        if (!found)
            return RowDone::Kept;
        const CatalogueEvent &e = *found;

        dialog.setWindowTitle(QStringLiteral("编辑比赛项目-") + MSFlexGrid1->textMatrix(r, ColName));
        dialog.Frame1->show();
        dialog.Text1->setText(e.name);
        // The name is shown but locked. Command7_Click uses the name to find out whether the
        // current meet has the event.
        dialog.Text1->setEnabled(false);

        selectCode(dialog.Combo1, e.kind);
        selectCode(dialog.Combo6, e.ties);
        selectCode(dialog.Combo8, e.sortOrder);
        if (!e.places.isNull())
            dialog.Text2->setText(e.places.toText());
        selectText(dialog.Combo4, e.unit);

        if (e.kind.toInt() < 3) {
            // A field or track event never becomes a combined event.
            dialog.Combo1->removeItem(2);
            selectCode(dialog.Combo2, e.form);
            selectCode(dialog.Combo3, e.heatKind);
            selectCode(dialog.Combo5, e.sheet);
            if (!e.venueName.isNull())
                selectText(dialog.Combo7, e.venueName.toText());
            // The formula part opens only when both formulas are stored; with one of them null it
            // stays as the dialog built it.
            if (!e.menFormula.isNull() && !e.womenFormula.isNull()) {
                dialog.Check2->setChecked(true);
                dialog.showFormulas(true);
                dialog.Text6->setText(e.menFormula.toText());
                dialog.Text7->setText(e.womenFormula.toText());
            }
            // Built-in events have ids below firstUserEvent. The fields are disabled only after
            // they were filled, so the stored values stay visible; ties, places, venue and
            // formulas are not locked here.
            if (id < firstUserEvent) {
                kz::ui::message(QStringLiteral("系统内定的比赛项目只允许修改全能计分及少量选项!"));
                for (QWidget *w : {dialog.Combo1, dialog.Combo2, dialog.Combo3, dialog.Combo4, dialog.Combo5,
                                   dialog.Combo8})
                    w->setEnabled(false);
            }
        } else {
            // A combined event keeps its kind, and its component names are appended to a label for
            // reading.
            dialog.Check2->hide();
            dialog.Combo1->setEnabled(false);
            dialog.showKindRows(true);
            dialog.Label1(33)->setText(dialog.Label1(33)->text() + componentList(id));
        }
        kz::ui::showModal(dialog);
        // Kept, because editing removes no row from the catalogue.
        return RowDone::Kept;
    });
    // With no row ticked no dialog was opened, so a message replaces the refill.
    if (walk.ticked)
        show2();
    else
        kz::ui::message(QStringLiteral("您未勾选任何比赛项目。"));
}

void sysset::Command7_Click()
{
    auto &d = Module1::db();
    // The callback decides the fate of each ticked row: Kept leaves it and goes on, Deleted
    // reports it gone, Stop ends the walk. The checks that refuse a row come before the question,
    // so the user is asked only about events that can be deleted.
    deleteTicked(*MSFlexGrid1, QStringLiteral("您未勾选任何比赛项目。"), [this] { show2(); }, [&](int r) {
        const qint64 id = MSFlexGrid1->textMatrix(r, ColId).toLongLong();
        const QString name = MSFlexGrid1->textMatrix(r, ColName);
        // This limit is a constant of its own, apart from firstUserEvent, which governs what may
        // be edited.
        if (id < firstDeletableEvent) {
            kz::ui::message(QStringLiteral("不允许删除系统内定的比赛项目!"));
            return RowDone::Kept;
        }
        // Without an open meet, ydhid is 0 and there is no current meet to protect. Use is looked
        // up by name, not by id, and only in the open meet.
        if (Module1::ydhid != 0 && eventInMeet(d, Module1::ydhid, name)) {
            kz::ui::message(QStringLiteral("不能删除当前运动会正在使用的比赛项目！"));
            return RowDone::Kept;
        }
        // A component of a combined event stays while that event exists, and
        // the rows after it are left alone. Rows of combined events that are
        // gone are left-overs and go.
        if (clearLeftoverComponentRows(d, id) == ComponentUse::InUse) {
            kz::ui::message(QStringLiteral("该项比赛正在被全能比赛使用，不能删除！"));
            return RowDone::Stop;
        }

        if (!kz::ui::askYesNo(QStringLiteral("真的要删除“") + name + QStringLiteral("“这个比赛嘛？")))
            return RowDone::Kept;
        deleteEvent(d, id);
        return RowDone::Deleted;
    });
}
