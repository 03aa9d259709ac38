// The result editor over the result column and the status chooser over the
// remark column: typed results are checked, stored and followed by the
// completion check.
#include "competition/cjinput.h"

#include "competition/heatgrid.h"
#include "competition/results.h"
#include "competition/validation.h"
#include "core/resultvalue.h"
#include "desktop/globals.h"
#include "desktop/problems.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/ui.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

using namespace kz::competition;
using kz::ui::FlexGrid;

namespace {
const QStringList &marks()
{
    static const QStringList m{QString(), QStringLiteral("未记录"), QStringLiteral("弃权"), QStringLiteral("犯规"),
                               QStringLiteral("测试员")};
    return m;
}
}  // namespace

bool cjinput::typable(int ch, bool boxEmpty)
{
    return (ch >= '0' && ch <= '9') || (ch == '.' && !boxEmpty);
}

QString cjinput::typableText(const QString &text, bool boxEmpty)
{
    QString kept;
    for (const QChar c : text)
        if (typable(c.unicode(), boxEmpty && kept.isEmpty()))
            kept += c;
    return kept;
}

void cjinput::MSGrid1_Click(int row, int col)
{
    // The press refused the box's text: the box keeps its row and the
    // focus, for the text to be corrected there.
    if (heldByPress_) {
        Text1->setFocus();
        return;
    }
    if (Module1::ydhclosed || wuxiao)
        return;
    if (Combo2->currentIndex() == 2 && col != 0)
        return;
    Combo5->hide();
    if (row < 1 || MSGrid1->rows() <= 1 || row >= MSGrid1->rows() || col < 0)
        return;
    if (col == 0) {
        MSGrid1->setTextMatrix(row, 0, MSGrid1->textMatrix(row, 0).isEmpty() ? FlexGrid::tickText() : QString());
    } else if (col == 5) {
        dqhang = row;
        dqlie = 5;
        MSGrid1->setRow(row);
        MSGrid1->setCol(5);
        placeEditor(row, 0, 60);
    } else if (col == 10) {
        jiuxu = false;
        dqhang = row;
        const QRect cell = MSGrid1->cellRect(row, 10);
        Combo5->move(MSGrid1->x() + cell.left() + FlexGrid::twipsToPixels(10),
                     MSGrid1->y() + cell.top() + FlexGrid::twipsToPixels(10));
        const int k = int(marks().indexOf(MSGrid1->textMatrix(row, 10)));
        if (k >= 0)
            Combo5->setCurrentIndex(k);
        Combo5->show();
        Combo5->raise();
        jiuxu = true;
    }
}

void cjinput::placeEditor(int row, int topPad, int heightPad)
{
    const QRect cell = MSGrid1->cellRect(row, dqlie);
    // Over the result cell wherever the widths of the columns before it put it.
    Text1->setGeometry(MSGrid1->x() + cell.left() + FlexGrid::twipsToPixels(10),
                       MSGrid1->y() + cell.top() + FlexGrid::twipsToPixels(topPad),
                       cell.width() - FlexGrid::twipsToPixels(20),
                       std::max(12, cell.height() - FlexGrid::twipsToPixels(heightPad)));
    heldByPress_ = false;
    Text1->setText(MSGrid1->textMatrix(row, dqlie));
    Text1->selectAll();
    Text1->show();
    Text1->raise();
    Text1->setFocus();
}

void cjinput::hideEditor()
{
    heldByPress_ = false;
    Text1->hide();
}

void cjinput::Text1_KeyPress(int &KeyAscii)
{
    if (KeyAscii == 8 || typable(KeyAscii, Text1->text().isEmpty()))
        return;
    if (KeyAscii == 13) {
        KeyAscii = 0;
        // A refused text stays on its own row to be typed again: the box
        // moves on only from a stored or unchanged one, or the next
        // athlete's result would take the retyped text.
        const Commit done = commit();
        if (done == Commit::Unchanged || done == Commit::Stored)
            moveEditor(true);
        return;
    }
    KeyAscii = 0;
}

void cjinput::Text1_KeyUp(int KeyCode)
{
    if (KeyCode == 38) {
        const Commit done = commit();
        if (done != Commit::Unchanged && done != Commit::Stored)
            return;
        if (dqhang == 1)
            hideEditor();
        else
            moveEditor(false);
    } else if (KeyCode == 40) {
        int enter = 13;
        Text1_KeyPress(enter);
    }
}

void cjinput::Text1_LostFocus(bool toGrid)
{
    if (!Text1->isVisible() && !committing_)
        return;
    if (commit() != Commit::Refused || !toGrid) {
        hideEditor();
        return;
    }
    // Kept on its own row with the text selected, as a key's refusal keeps
    // it: the correction typed next goes into the box, not nowhere. The box
    // drops its selection once this focus change is through: selected again
    // after it.
    heldByPress_ = true;
    Text1->setFocus(Qt::OtherFocusReason);
    QTimer::singleShot(0, Text1, [this] {
        if (heldByPress_)
            Text1->selectAll();
    });
}

cjinput::Commit cjinput::commit()
{
    // A key that comes while a commit's box is up waits for its answer.
    if (committing_)
        return Commit::Refused;
    if (dqhang < 1 || dqhang >= MSGrid1->rows() || Text1->text() == MSGrid1->textMatrix(dqhang, dqlie))
        return Commit::Unchanged;
    committing_ = true;
    Commit done = Commit::Refused;
    if (Savetext()) {
        done = Commit::Stored;
        // The stored text and its points may be wider than their columns.
        fitColumns();
        // Only a stored text can have completed the round.
        cjfull();
        if (roundComplete) {
            hideEditor();
            kz::ui::message(QStringLiteral("当前竞赛已完成,按确定"));
            done = Commit::Ended;
        }
    } else {
        Text1->selectAll();
    }
    committing_ = false;
    return done;
}

void cjinput::moveEditor(bool down)
{
    if (down) {
        if (dqhang + 1 >= MSGrid1->rows()) {
            hideEditor();
            return;
        }
        ++dqhang;
    } else {
        --dqhang;
    }
    MSGrid1->setRow(dqhang);
    MSGrid1->setCol(dqlie);
    placeEditor(dqhang, 10, 40);
}

bool cjinput::Savetext()
{
    const int i = chosen();
    const int r = dqhang;
    if (Module1::ydhclosed || i < 0 || r < 1 || r >= MSGrid1->rows())
        return false;
    const Params &p = bscs[std::size_t(i)];
    const QString text = normaliseResult(Text1->text());
    const QString form = nutrue(text, MSGrid1->textMatrix(r, 6));
    if (form != text) {
        kz::ui::message(QStringLiteral("不正确的数据，请按“") + form + QStringLiteral("”这样的格式，重新输入成绩!"));
        return false;
    }
    kz::Problems problems;
    const qint32 v = Module1::cjtoint(text, bsdw[std::size_t(i)], problems);
    kz::showProblems(problems);
    if (beyondStoredRange(text, v)) {
        kz::ui::message(QStringLiteral("成绩数值太大，无法存储，请重新输入成绩!"));
        return false;
    }
    int flag = 0;
    if (!jiluxx[6].isEmpty())
        flag = recordFlag(v, jiluxx[6].toLongLong(), bsdw[std::size_t(i)], p[SortDirection]);

    QString livePoints;
    const bool live = v != 0 && MSGrid1->textMatrix(r, 10).isEmpty() && p[CombinedId] > 0;
    if (live) {
        const auto formula = componentFormula(Module1::db(), Module1::ydhid, p[RoundId]);
        if (!formula) {
            // Without the component's formula nothing is written: the row
            // keeps its former result.
            kz::ui::message(QStringLiteral("错误号：0055！"));
            return false;
        }
        livePoints = QString::number(jsqndf1(formula->formula, v, formula->unit));
    }
    const int athlete = MSGrid1->textMatrix(r, 11).toInt();
    if (!savecj(p[RoundId], athlete, v, flag, p[EntryForm], p[EqualBonus], p[BreakBonus], p[RoundType],
                p[CombinedId])) {
        kz::ui::message(QStringLiteral("学生成绩存储失败！"));
        return false;
    }
    MSGrid1->setTextMatrix(r, dqlie, text);
    if (live)
        MSGrid1->setTextMatrix(r, 9, livePoints);
    if (v == 0) {
        MSGrid1->setTextMatrix(r, 7, QString());
        MSGrid1->setTextMatrix(r, 9, QString());
    }
    MSGrid1->setTextMatrix(r, 8, flag == 1 ? QStringLiteral("平记录") : flag == 2 ? QStringLiteral("破记录") : QString());
    return true;
}

bool cjinput::savecj(int KZ71, int KZ57, qint32 DAKZ4, int jilu, int jiti, int pingjilu, int pojilu, int shijc,
                     int sfqnnu)
{
    ResultInput in;
    in.round = KZ71;
    in.athlete = KZ57;
    in.value = DAKZ4;
    in.recordFlag = jilu;
    in.entryForm = jiti;
    in.equalBonus = pingjilu;
    in.breakBonus = pojilu;
    in.roundType = shijc;
    in.combinedEvent = sfqnnu;
    return storeResult(Module1::db(), Module1::ydhid, in) == Stored::Done;
}

void cjinput::savecjtj(const QString &ts, int KZ71, int KZ57, int jiti)
{
    storeStatus(Module1::db(), Module1::ydhid, ts, KZ71, KZ57, jiti);
}

void cjinput::Combo5_Click()
{
    if (!jiuxu)
        return;
    const int i = chosen();
    // A closed meet takes no marks, whatever put the chooser on screen.
    if (Module1::ydhclosed || i < 0 || dqhang < 1 || dqhang >= MSGrid1->rows()) {
        Combo5->hide();
        return;
    }
    const int k = Combo5->currentIndex();
    const QString t = k >= 0 && k < marks().size() ? marks()[k] : QString();
    MSGrid1->setTextMatrix(dqhang, 10, t);
    const int athlete = MSGrid1->textMatrix(dqhang, 11).toInt();
    const Params &p = bscs[std::size_t(i)];
    const Stored s = storeStatus(Module1::db(), Module1::ydhid, t, p[RoundId], athlete, p[EntryForm]);
    Combo5->hide();
    Combo4_Click();
    if (s != Stored::Done)
        return;
    cjfull();
    if (roundComplete)
        kz::ui::message(QStringLiteral("当前竞赛已完成,按确定"));
}

void cjinput::Combo5_LostFocus()
{
    Combo5->hide();
}
