// The four choosers of the competition window and its record display.
#include "competition/cjinput.h"

#include "core/resultvalue.h"
#include "desktop/globals.h"
#include "desktop/problems.h"
#include "platform/ui/flexgrid.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

using namespace kz::competition;

// Keeps the combined events in qnxmlb, which listbisai hands to competitionList, and rebuilds the
// category chooser. The third entry exists only when there are combined events, so index 2 of
// Combo2 stands for the combined view wherever this window tests it.
void cjinput::getqnxmlb()
{
    qnxmlb = combinedEvents(Module1::db(), Module1::ydhid);
    // The last valid index of qnxmlb, so -1 when there are no combined events.
    qnxmn = int(qnxmlb.size()) - 1;
    Combo2->clear();
    Combo2->addItem(QStringLiteral("田赛"));
    Combo2->addItem(QStringLiteral("径赛"));
    if (!qnxmlb.empty())
        Combo2->addItem(QStringLiteral("全能"));
    Combo2->setCurrentIndex(0);
}

// Refills Combo3 and keeps bscs and bsdw in its order, so one index serves all three. Both
// arguments count from 1, which is why the callers add 1 to a chooser index.
void cjinput::listbisai(int session, int category)
{
    Combo3->clear();
    kz::Problems problems;
    const CompetitionList list = competitionList(Module1::db(), Module1::ydhid, session, category, qnxmlb, problems);
    kz::showProblems(problems);
    if (list.items.empty()) {
        // Blank entries stay behind for an empty list, so Combo2_Click can read bscs[0] and gets
        // round 0, meaning no round.
        bscs.assign(2, Params{});
        jiluxx.fill(QString());
        Label2->setText(QStringLiteral("校:--.--.--"));
        Label2->setToolTip(QStringLiteral("该比赛项目当前没有纪录!"));
        Label4->clear();
        return;
    }
    bscs.assign(std::size_t(std::max<int>(list.rows, int(list.items.size()))), Params{});
    bsdw.assign(bscs.size(), QString());
    for (std::size_t i = 0; i < list.items.size(); ++i) {
        bscs[i] = list.items[i].params;
        bsdw[i] = list.items[i].unit;
        Combo3->addItem(list.items[i].text);
    }
    select(Combo3, 0);
}

// The old heats and grid rows go before any early return, so nothing of the former round stays on
// screen when the new choice has no heats.
void cjinput::listzubie(int round)
{
    Combo4->clear();
    MSGrid1->setRows(1);
    if (Combo3->currentIndex() < 0)
        return;
    if (Combo2->currentIndex() == 2) {
        Combo4->addItem(QStringLiteral("第1组"));
        return;
    }
    if (round == 0)
        return;
    Combo4->addItems(heatItems(heatCount(Module1::db(), Module1::ydhid, round)));
    // No heat is chosen yet; the click handlers select the first one after this returns.
    Combo4->setCurrentIndex(-1);
}

// A closed meet disables the five correction buttons, while Command9 depends on the category
// alone.
void cjinput::setAthleteButtons(int category)
{
    const bool enable = category != 2 && !Module1::ydhclosed;
    for (QPushButton *b : {Command1, Command2, Command3, Command4, Command5})
        b->setEnabled(enable);
    Command9->setEnabled(category != 2);
}

void cjinput::Combo1_Click()
{
    if (!jiuxu)
        return;
    // With jiuxu down, a Combo2_Click set off by the next line returns at once instead of listing
    // the competitions a second time.
    jiuxu = false;
    Combo2->setCurrentIndex(0);
    setAthleteButtons(0);
    jiuxu = true;
    listbisai(Combo1->currentIndex() + 1, 1);
    listzubie(chosen() >= 0 ? bscs[std::size_t(chosen())][RoundId] : 0);
    if (Combo4->count() > 0)
        select(Combo4, 0);
}

void cjinput::Combo2_Click()
{
    if (!jiuxu)
        return;
    // jiuxu stays down through the whole refill, so a Combo3_Click in between sets only the points
    // header; record and heats are loaded once, here.
    jiuxu = false;
    setAthleteButtons(Combo2->currentIndex());
    listbisai(Combo1->currentIndex() + 1, Combo2->currentIndex() + 1);
    getandshowjilu(0);
    listzubie(bscs.empty() ? 0 : bscs[0][RoundId]);
    jiuxu = true;
    if (Combo4->count() > 0)
        select(Combo4, 0);
}

void cjinput::setPointsHeader(int item)
{
    const bool component = item >= 0 && item < int(bscs.size()) && bscs[std::size_t(item)][CombinedId] > 0;
    MSGrid1->setTextMatrix(0, 9, component && Combo2->currentIndex() < 2 ? QStringLiteral("项计分")
                                                                         : QStringLiteral("得 分"));
}

void cjinput::Combo3_Click()
{
    const int i = chosen();
    if (i < 0)
        return;
    // Done before the jiuxu test, so the header also follows a selection made during a refill.
    setPointsHeader(i);
    if (!jiuxu)
        return;
    jiuxu = false;
    getandshowjilu(i);
    listzubie(bscs[std::size_t(i)][RoundId]);
    jiuxu = true;
    if (Combo4->count() == 0)
        MSGrid1->setRows(1);
    else
        select(Combo4, 0);
}

void cjinput::getandshowjilu(int item)
{
    const Params p = item >= 0 && item < int(bscs.size()) ? bscs[std::size_t(item)] : Params{};
    // The same number reads as a head count or a rank: Qualifiers 8 shows "8人" for RoundType 1 and
    // "8名" for RoundType 2. Below 1 it stays blank.
    if (p[RoundType] < 2) {
        Label3->setText(QStringLiteral("录取人数："));
        Label4->setText(p[Qualifiers] < 1 ? QString() : QString::number(p[Qualifiers]) + QStringLiteral("人"));
    } else {
        Label3->setText(QStringLiteral("录取名次："));
        Label4->setText(p[Qualifiers] < 1 ? QString() : QString::number(p[Qualifiers]) + QStringLiteral("名"));
    }
    MSGrid1->setTextMatrix(0, 1, p[HeatRule] == 1 ? QStringLiteral("道次") : QStringLiteral("序号"));
    // Emptying jiluxx matters beyond the label: Savetext compares a typed result with jiluxx[6]
    // and sets no record flag when that is empty.
    const auto noRecord = [this] {
        jiluxx.fill(QString());
        Label2->setText(QStringLiteral("校:--.--.--"));
        Label2->setToolTip(QStringLiteral("该比赛项目当前没有纪录!"));
    };
    if (p[RoundId] == 0) {
        noRecord();
        Option1->setEnabled(false);
        Option2->setEnabled(false);
        return;
    }
    const bool combined = Combo2->currentIndex() == 2;
    const RecordLookup found = currentRecord(Module1::db(), Module1::ydhid, Module1::ydhname, p, combined);
    if (!found.competitionFound)
        return;
    Option1->setEnabled(found.roundType != 3);
    Option2->setEnabled(true);
    Option2->setChecked(true);
    if (!found.record) {
        noRecord();
        return;
    }
    jiluxx = *found.record;
    // A combined record is shown as stored, while others are whole numbers that inttocj turns into
    // a readable result by their unit, jiluxx[7].
    const QString value = combined ? jiluxx[6] : Module1::inttocj(qint32(jiluxx[6].toLongLong()), jiluxx[7]);
    Label2->setText(QStringLiteral("校:") + value + jiluxx[7]);
    Label2->setToolTip(recordTip(jiluxx));
}
