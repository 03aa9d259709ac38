// The event catalogue page of the settings window: the catalogue with the
// components of its combined events, and adding, editing and deleting events
// (adding and editing happen in the event editor of the multi-purpose dialog).
#include "settings/sysset.h"

#include "desktop/globals.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/spinbar.h"
#include "platform/ui/ui.h"
#include "settings/addbisai.h"
#include "settings/pagehelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <map>

using namespace kz::settings;

namespace {

// Events below these ids come with the data file: the first ones stay for
// good, all of them keep their rules.
constexpr qint64 firstDeletableEvent = 18;
constexpr qint64 firstUserEvent = 23;

enum Col { ColTick = 0, ColName, ColKind, ColForm, ColHeat, ColVenue, ColSheet, ColUnit, ColSort, ColTie, ColId,
           ColMen, ColWomen, ColCount };

// The text of a code from 1 on; an unknown code gives an empty text.
QString codeText(const kz::db::Value &code, std::initializer_list<const char *> texts)
{
    const qint64 c = code.toInt();
    if (code.isNull() || c < 1 || c > static_cast<qint64>(texts.size()))
        return QString();
    return QString::fromUtf8(texts.begin()[c - 1]);
}

// A combined event's component names, each followed by ";".
QString componentList(qint64 combinedId)
{
    QString list;
    const kz::db::Result rows = Module1::db().query(
        QStringLiteral("SELECT e.KZ88 FROM DAKZ18 c JOIN DAKZ8 e ON e.KZ91 = c.KZ124 WHERE c.KZ123 = ? "
                       "ORDER BY c.rowid, e.rowid"),
        {combinedId});
    for (const auto row : rows)
        list += row["KZ88"].toText() + QLatin1Char(';');
    return list;
}

// Selects the entry of a list by a stored code (position = code - 1); an
// unknown code keeps the list's choice.
void selectCode(QComboBox *box, const kz::db::Value &code)
{
    const qint64 i = code.toInt() - 1;
    if (!code.isNull() && i >= 0 && i < box->count())
        box->setCurrentIndex(static_cast<int>(i));
}

void selectText(QComboBox *box, const QString &text)
{
    const int i = box->findText(text, Qt::MatchExactly);
    if (i >= 0)
        box->setCurrentIndex(i);
}

}  // namespace

void sysset::show2()
{
    kz::ui::FlexGrid *g = MSFlexGrid1;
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
    std::map<qint64, QString> venues;
    for (const auto row : d.query(QStringLiteral("SELECT KZ77, KZ78, KZ79, KZ80 FROM DAKZ10 ORDER BY rowid")))
        venues.try_emplace(row["KZ77"].toInt(), row["KZ79"].toText() + row["KZ80"].toText() + row["KZ78"].toText());

    const kz::db::Result events = d.query(
        QStringLiteral("SELECT KZ91, KZ88, KZ86, KZ87, KZ95, KZ94, KZ92, KZ93, KZ85, KZ89, KZ139, KZ140 "
                       "FROM DAKZ8 ORDER BY KZ91, rowid"));
    g->setRows(static_cast<int>(events.size()) + 1);
    std::vector<int> combinedRows;
    int r = 1;
    for (const auto e : events) {
        const bool combined = e["KZ86"].toInt() >= 3;
        g->setTextMatrix(r, ColName, e["KZ88"].toText());
        g->setTextMatrix(r, ColKind, combined ? QStringLiteral("全能") : codeText(e["KZ86"], {"田赛", "径赛"}));
        if (combined) {
            combinedRows.push_back(r);
        } else {
            g->setTextMatrix(r, ColForm, codeText(e["KZ87"], {"个人单项", "团体赛", "团体赛(男女混和)"}));
            g->setTextMatrix(r, ColHeat, e["KZ95"].toInt() == 1 ? QStringLiteral("分道比赛") : QStringLiteral("分组比赛"));
            const auto venue = venues.find(e["KZ92"].toInt());
            if (!e["KZ92"].isNull() && venue != venues.end())
                g->setTextMatrix(r, ColVenue, venue->second);
            g->setTextMatrix(r, ColSheet,
                             codeText(e["KZ94"], {"径赛分道类(如短跑)", "径赛分组类(如长跑)", "田赛三轮类(如跳远)",
                                                  "田赛多轮类(如跳高)"}));
        }
        g->setTextMatrix(r, ColUnit, e["KZ93"].toText());
        g->setTextMatrix(r, ColSort, e["KZ85"].toInt() == 1 ? QStringLiteral("数值越小成绩越高(如跑步)")
                                                            : QStringLiteral("数值越大成绩越高(如跳高)"));
        g->setTextMatrix(r, ColTie, codeText(e["KZ89"], {"允许并列不提示", "允许并列有提示", "不允许并列"}));
        g->setTextMatrix(r, ColId, e["KZ91"].toText());
        g->setTextMatrix(r, ColMen, e["KZ139"].toText());
        g->setTextMatrix(r, ColWomen, e["KZ140"].toText());
        ++r;
    }

    // A combined event's components fill the four middle cells as one.
    for (int row : combinedRows) {
        const QString list = componentList(g->textMatrix(row, ColId).toLongLong());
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
    show2();
}

void sysset::Command18_Click()
{
    auto &d = Module1::db();
    const TickedWalk walk = forEachTicked(*MSFlexGrid1, [&](int r) {
        addbisai dialog(this);
        const qint64 id = MSFlexGrid1->textMatrix(r, ColId).toLongLong();
        const kz::db::Result found =
            d.query(QStringLiteral("SELECT e.KZ88, e.KZ86, e.KZ87, e.KZ95, e.KZ94, e.KZ85, e.KZ89, e.KZ90, e.KZ93, "
                                   "e.KZ139, e.KZ140, "
                                   "(SELECT v.KZ78 FROM DAKZ10 v WHERE v.KZ77 = e.KZ92 ORDER BY v.rowid LIMIT 1) "
                                   "AS venue FROM DAKZ8 e WHERE e.KZ91 = ? ORDER BY e.rowid LIMIT 1"),
                    {id});
        // An event deleted meanwhile is passed over.
        if (found.empty())
            return RowDone::Kept;
        const kz::db::Row e = found[0];

        dialog.setWindowTitle(QStringLiteral("编辑比赛项目-") + MSFlexGrid1->textMatrix(r, ColName));
        dialog.Frame1->show();
        dialog.Text1->setText(e["KZ88"].toText());
        dialog.Text1->setEnabled(false);

        selectCode(dialog.Combo1, e["KZ86"]);
        selectCode(dialog.Combo6, e["KZ89"]);
        selectCode(dialog.Combo8, e["KZ85"]);
        if (!e["KZ90"].isNull())
            dialog.Text2->setText(e["KZ90"].toText());
        selectText(dialog.Combo4, e["KZ93"].toText());

        if (e["KZ86"].toInt() < 3) {
            // A field or track event never becomes a combined event.
            dialog.Combo1->removeItem(2);
            selectCode(dialog.Combo2, e["KZ87"]);
            selectCode(dialog.Combo3, e["KZ95"]);
            selectCode(dialog.Combo5, e["KZ94"]);
            if (!e["venue"].isNull())
                selectText(dialog.Combo7, e["venue"].toText());
            if (!e["KZ139"].isNull() && !e["KZ140"].isNull()) {
                dialog.Check2->setChecked(true);
                dialog.showFormulas(true);
                dialog.Text6->setText(e["KZ139"].toText());
                dialog.Text7->setText(e["KZ140"].toText());
            }
            if (id < firstUserEvent) {
                kz::ui::message(QStringLiteral("系统内定的比赛项目只允许修改全能计分及少量选项!"));
                for (QWidget *w : {dialog.Combo1, dialog.Combo2, dialog.Combo3, dialog.Combo4, dialog.Combo5,
                                   dialog.Combo8})
                    w->setEnabled(false);
            }
        } else {
            dialog.Check2->hide();
            dialog.Combo1->setEnabled(false);
            dialog.showKindRows(true);
            dialog.Label1(33)->setText(dialog.Label1(33)->text() + componentList(id));
        }
        kz::ui::showModal(dialog);
        return RowDone::Kept;
    });
    if (walk.ticked)
        show2();
    else
        kz::ui::message(QStringLiteral("您未勾选任何比赛项目。"));
}

void sysset::Command7_Click()
{
    auto &d = Module1::db();
    deleteTicked(*MSFlexGrid1, QStringLiteral("您未勾选任何比赛项目。"), [this] { show2(); }, [&](int r) {
        const qint64 id = MSFlexGrid1->textMatrix(r, ColId).toLongLong();
        const QString name = MSFlexGrid1->textMatrix(r, ColName);
        if (id < firstDeletableEvent) {
            kz::ui::message(QStringLiteral("不允许删除系统内定的比赛项目!"));
            return RowDone::Kept;
        }
        if (Module1::ydhid != 0 &&
            !d.query(QStringLiteral("SELECT 1 FROM DAKZ2 WHERE KZ44 = ? AND KZ43 = ? ORDER BY rowid LIMIT 1"),
                     {Module1::ydhid, name})
                 .empty()) {
            kz::ui::message(QStringLiteral("不能删除当前运动会正在使用的比赛项目！"));
            return RowDone::Kept;
        }
        // A component of a combined event stays while that event exists, and
        // the rows after it are left alone. Rows of combined events that are
        // gone are left-overs and go.
        const kz::db::Result usedBy = d.query(
            QStringLiteral("SELECT c.KZ123, (SELECT count(*) FROM DAKZ8 e WHERE e.KZ91 = c.KZ123) AS present "
                           "FROM DAKZ18 c WHERE c.KZ124 = ? ORDER BY c.rowid"),
            {id});
        bool inUse = false;
        for (const auto u : usedBy)
            if (u["present"].toInt() > 0)
                inUse = true;
        if (inUse) {
            kz::ui::message(QStringLiteral("该项比赛正在被全能比赛使用，不能删除！"));
            return RowDone::Stop;
        }
        if (!usedBy.empty()) {
            kz::db::Transaction t(d);
            for (const auto u : usedBy)
                d.exec(QStringLiteral("DELETE FROM DAKZ18 WHERE KZ123 = ?"), {u["KZ123"].toInt()});
            t.commit();
        }

        if (!kz::ui::askYesNo(QStringLiteral("真的要删除“") + name + QStringLiteral("“这个比赛嘛？")))
            return RowDone::Kept;
        // The event goes with its own component rows; its components stay.
        kz::db::Transaction t(d);
        d.exec(QStringLiteral("DELETE FROM DAKZ8 WHERE KZ91 = ?"), {id});
        d.exec(QStringLiteral("DELETE FROM DAKZ18 WHERE KZ123 = ?"), {id});
        t.commit();
        return RowDone::Deleted;
    });
}
