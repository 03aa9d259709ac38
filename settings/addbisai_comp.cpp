// The add-competition frame of the multi-purpose dialog: one more
// competition of the current meet (an event contested by a competition
// group), or the missing components of a combined event, from the groups and
// events the meet was created with.
#include "settings/addbisai.h"

#include "desktop/globals.h"
#include "desktop/guard.h"
#include "platform/ui/ui.h"
#include "settings/competitionstore.h"
#include "settings/pagehelpers.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

using kz::desktop::guarded;
using namespace kz::settings;

namespace {

// Offers the current meet's groups and events in eight lists and hands the chosen combination to
// addCompetition. The enum names the positions in Combo11, which the captions in buildCompFrame
// follow too, so the two orders must change together. Loading fills the lists before any handler
// is connected and calls Combo11_Click itself to set which lists are enabled. Later changes of
// event or heat mode reach the same method through signals, and Command8_Click reads the lists
// back as text.
enum { GroupList = 0, EventList, PrelimList, QualifierList, PlacesList, MinusOneList, ScoringList, MultiplierList };

// The numbers 1 to 30, each followed by the unit word.
void fillNumbers(QComboBox *box, const QString &unit)
{
    // Position and number differ by one: position 0 holds 1 and position 29 holds 30.
    for (int n = 1; n <= 30; ++n)
        box->addItem(QString::number(n) + unit);
}

const QString dataError = QStringLiteral("数据出错，错误号323");

}  // namespace

void addbisai::buildCompFrame()
{
    QWidget *f = Frame5;
    const char *captions[] = {"年级组别:", "比赛项目:", "预决赛:", "预赛录取:",
                              "决赛预取:", "减一录取:", "分制:",   "分值倍数:"};
    for (int i = 0; i < 8; ++i) {
        const int y = 16 + i * 30;
        kz::settings::rowCaption(f, QString::fromUtf8(captions[i]), QRect(20, y, 100, 22));
        Combo11[static_cast<std::size_t>(i)] = new QComboBox(f);
        Combo11[static_cast<std::size_t>(i)]->setEditable(false);
        Combo11[static_cast<std::size_t>(i)]->setGeometry(128, y, 200, 22);
    }
    Label7 = kz::settings::textBlock(f, QStringLiteral("    只有在“新建运动会”时被允许的比赛和竞赛组才可以添加！"),
                                     QRect(20, 262, 312, 60));
    std::tie(Command8, Command7) = kz::settings::okCancelButtons(f, 340);
}

void addbisai::loadCompFrame()
{
    auto list = [this](int i) { return Combo11[static_cast<std::size_t>(i)]; };
    list(PrelimList)->addItems({QStringLiteral("直接决赛"), QStringLiteral("自动分预决赛")});
    list(MinusOneList)->addItems({QStringLiteral("是"), QStringLiteral("否")});
    fillNumbers(list(ScoringList), QStringLiteral("分制"));
    fillNumbers(list(MultiplierList), QStringLiteral("倍"));
    fillNumbers(list(QualifierList), QStringLiteral("人"));
    fillNumbers(list(PlacesList), QStringLiteral("名"));
    list(PrelimList)->setCurrentIndex(0);
    list(MinusOneList)->setCurrentIndex(0);
    // Position 6 is the seventh entry, "7分制".
    list(ScoringList)->setCurrentIndex(6);
    list(MultiplierList)->setCurrentIndex(0);
    list(QualifierList)->setCurrentIndex(0);
    list(PlacesList)->setCurrentIndex(0);
    // Direct finals were just selected, so this call disables the qualifier list.
    Combo11_Click(PrelimList);

    auto &d = Module1::db();
    for (const MeetGroupChoice &g : meetGroupChoices(d, Module1::ydhid))
        list(GroupList)->addItem(g.name + QLatin1Char('-') + (g.men ? QStringLiteral("男子") : QStringLiteral("女子")));
    // Events that came only as components of a combined event are not offered.
    list(EventList)->addItems(meetEventChoices(d, Module1::ydhid));
    // An empty list gets -1, which Command8_Click tests before it reads any text.
    list(GroupList)->setCurrentIndex(list(GroupList)->count() > 0 ? 0 : -1);
    list(EventList)->setCurrentIndex(list(EventList)->count() > 0 ? 0 : -1);
    Combo11_Click(EventList);
}

void addbisai::connectCompFrame()
{
    for (int i : {EventList, PrelimList})
        connect(Combo11[static_cast<std::size_t>(i)], &QComboBox::currentIndexChanged, this,
                guarded([this, i] { Combo11_Click(i); }));
    connect(Command8, &QPushButton::clicked, this, guarded([this] { Command8_Click(); }));
    connect(Command7, &QPushButton::clicked, this, guarded([this] { Command7_Click(); }));
}

void addbisai::Combo11_Click(int index)
{
    if (index == EventList) {
        // A combined event is contested as direct finals of its components.
        QComboBox *prelims = Combo11[PrelimList];
        const qint64 kind = catalogueKind(Module1::db(), Combo11[EventList]->currentText());
        // Kind 3 is the combined event, the number the event editor stores for the third entry of
        // its kind list. Its heat mode is forced to direct finals and locked. Choosing another
        // event unlocks the list but leaves it at direct finals.
        if (kind == 3) {
            prelims->setCurrentIndex(0);
            prelims->setEnabled(false);
        } else {
            prelims->setEnabled(true);
        }
        // Setting the list by code runs its own rule only once connected.
        Combo11[QualifierList]->setEnabled(prelims->currentIndex() == 1);
    } else if (index == PrelimList) {
        Combo11[QualifierList]->setEnabled(Combo11[PrelimList]->currentIndex() == 1);
    }
}

void addbisai::Command8_Click()
{
    // A closed meet is read-only.
    if (Module1::ydhid != 0 && Module1::ydhclosed) {
        kz::ui::message(QStringLiteral("本次运动会已关闭，无法增加比赛项目！"));
        return;
    }
    if (Combo11[GroupList]->currentIndex() < 0 || Combo11[EventList]->currentIndex() < 0) {
        kz::ui::message(QStringLiteral("请选择年级组别与比赛项目！"));
        return;
    }
    // The sex word follows the last "-", so a group name may hold one too.
    const QString groupText = Combo11[GroupList]->currentText();
    // For "A-B-男子" the last dash is at position 3, which gives the group "A-B" and sex 1. The text
    // was joined in loadCompFrame, so a change of format there must be repeated here.
    const qsizetype dash = groupText.lastIndexOf(QLatin1Char('-'));
    const QString groupName = groupText.left(dash);
    const int sex = groupText.mid(dash + 1) == QStringLiteral("男子") ? 1 : 2;

    const bool prelims = Combo11[PrelimList]->currentIndex() == 1;
    CompetitionSettings s;
    s.prelims = prelims ? QStringLiteral("√") : QString();
    // A disabled qualifier list still has a current entry. Passing an empty text instead keeps
    // that leftover number out of a competition with direct finals.
    s.qualifiers = prelims ? Combo11[QualifierList]->currentText() : QString();
    s.places = Combo11[PlacesList]->currentText();
    // Yes-or-no settings are passed as "√" or an empty text; position 0 of this list is "是".
    s.minusOne = Combo11[MinusOneList]->currentIndex() == 0 ? QStringLiteral("√") : QString();
    s.scoring = Combo11[ScoringList]->currentText();
    s.multiplier = Combo11[MultiplierList]->currentText();

    // The other settings go over as shown, unit word included, for example "7分制". A data error or
    // an existing competition leaves the dialog open with its choices intact; only Added reaches
    // accept().
    switch (addCompetition(Module1::db(), Module1::ydhid, groupName, sex, Combo11[EventList]->currentText(), s)) {
    case AddCompetitionResult::DataError:
        kz::ui::message(dataError);
        return;
    case AddCompetitionResult::Exists:
        kz::ui::message(QStringLiteral("该运动会项目已经存在，无需添加。"));
        return;
    case AddCompetitionResult::Added:
        break;
    }
    accept();
}

void addbisai::Command7_Click() { reject(); }
