// The add-competition frame of the multi-purpose dialog: one more
// competition of the current meet (an event contested by a competition
// group), or the missing components of a combined event, from the groups and
// events the meet was created with.
#include "settings/addbisai.h"

#include "desktop/globals.h"
#include "platform/ui/ui.h"
#include "settings/pagehelpers.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {

enum { GroupList = 0, EventList, PrelimList, QualifierList, PlacesList, MinusOneList, ScoringList, MultiplierList };

// The numbers 1 to 30, each followed by the unit word.
void fillNumbers(QComboBox *box, const QString &unit)
{
    for (int n = 1; n <= 30; ++n)
        box->addItem(QString::number(n) + unit);
}

// The current meet's competition with this event, group and combined event.
bool competitionExists(qint64 event, qint64 group, qint64 combined)
{
    return !Module1::db()
                .query(QStringLiteral("SELECT 1 FROM DAKZ16 WHERE KZ3 = ? AND KZ8 = ? AND KZ11 = ? AND KZ136 = ? "
                                      "ORDER BY rowid LIMIT 1"),
                       {Module1::ydhid, event, group, combined})
                .empty();
}

// The values the lists give a new competition.
struct Settings {
    QString prelims;     // KZ1
    QString qualifiers;  // KZ10
    QString places;      // KZ4
    QString minusOne;    // KZ5
    QString scoring;     // KZ7
    QString multiplier;  // KZ2
};

void addCompetition(qint64 event, qint64 group, qint64 combined, const QString &heatSize, const Settings &s)
{
    auto &d = Module1::db();
    const qint64 id = d.nextId("DAKZ16", "KZ9", "KZ3", Module1::ydhid);
    d.exec(QStringLiteral("INSERT INTO DAKZ16(KZ9, KZ11, KZ8, KZ1, KZ10, KZ4, KZ5, KZ6, KZ7, KZ2, KZ3, KZ136) "
                          "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           {id, group, event, s.prelims, s.qualifiers, s.places, s.minusOne, heatSize, s.scoring, s.multiplier,
            Module1::ydhid, combined});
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
    list(ScoringList)->setCurrentIndex(6);
    list(MultiplierList)->setCurrentIndex(0);
    list(QualifierList)->setCurrentIndex(0);
    list(PlacesList)->setCurrentIndex(0);
    Combo11_Click(PrelimList);

    auto &d = Module1::db();
    for (const auto row : d.query(QStringLiteral("SELECT KZ96, KZ105 FROM DAKZ6 WHERE KZ99 = ? ORDER BY rowid"),
                                  {Module1::ydhid}))
        list(GroupList)->addItem(row["KZ96"].toText() + QLatin1Char('-') +
                                 (row["KZ105"].toInt() == 1 ? QStringLiteral("男子") : QStringLiteral("女子")));
    // Events that came only as components of a combined event are not offered.
    for (const auto row : d.query(QStringLiteral("SELECT KZ43 FROM DAKZ2 WHERE KZ44 = ? AND KZ137 = 0 ORDER BY rowid"),
                                  {Module1::ydhid}))
        list(EventList)->addItem(row["KZ43"].toText());
    list(GroupList)->setCurrentIndex(list(GroupList)->count() > 0 ? 0 : -1);
    list(EventList)->setCurrentIndex(list(EventList)->count() > 0 ? 0 : -1);
    Combo11_Click(EventList);
}

void addbisai::connectCompFrame()
{
    for (int i : {EventList, PrelimList})
        connect(Combo11[static_cast<std::size_t>(i)], &QComboBox::currentIndexChanged, this,
                [this, i] { Combo11_Click(i); });
    connect(Command8, &QPushButton::clicked, this, [this] { Command8_Click(); });
    connect(Command7, &QPushButton::clicked, this, [this] { Command7_Click(); });
}

void addbisai::Combo11_Click(int index)
{
    if (index == EventList) {
        // A combined event is contested as direct finals of its components.
        QComboBox *prelims = Combo11[PrelimList];
        const qint64 kind =
            Module1::db()
                .query(QStringLiteral("SELECT KZ86 FROM DAKZ8 WHERE KZ88 = ? ORDER BY rowid LIMIT 1"),
                       {Combo11[EventList]->currentText()})
                .scalar()
                .toInt();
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
    auto &d = Module1::db();
    const int meet = Module1::ydhid;

    // The sex word follows the last "-", so a group name may hold one too.
    const QString groupText = Combo11[GroupList]->currentText();
    const qsizetype dash = groupText.lastIndexOf(QLatin1Char('-'));
    const QString groupName = groupText.left(dash);
    const int sex = groupText.mid(dash + 1) == QStringLiteral("男子") ? 1 : 2;
    const auto groupOf = [&](int s) {
        return d
            .query(QStringLiteral("SELECT KZ100 FROM DAKZ6 WHERE KZ99 = ? AND KZ96 = ? AND KZ105 = ? "
                                  "ORDER BY rowid LIMIT 1"),
                   {meet, groupName, s})
            .scalar();
    };
    qint64 group = groupOf(sex).toInt();

    const kz::db::Result events =
        d.query(QStringLiteral("SELECT e.KZ45, e.KZ42, k.KZ87, k.KZ86, k.KZ91 FROM DAKZ2 e "
                               "JOIN DAKZ8 k ON k.KZ88 = e.KZ43 WHERE e.KZ44 = ? AND e.KZ43 = ? "
                               "ORDER BY e.rowid, k.rowid LIMIT 1"),
                {meet, Combo11[EventList]->currentText()});
    const qint64 event = events.empty() ? 0 : events[0]["KZ45"].toInt();
    const QString heatSize = events.empty() ? QString() : events[0]["KZ42"].toText();
    const qint64 form = events.empty() ? 0 : events[0]["KZ87"].toInt();
    const qint64 kind = events.empty() ? 0 : events[0]["KZ86"].toInt();
    const qint64 catalogueId = events.empty() ? 0 : events[0]["KZ91"].toInt();

    const bool prelims = Combo11[PrelimList]->currentIndex() == 1;
    Settings s;
    s.prelims = prelims ? QStringLiteral("√") : QString();
    s.qualifiers = prelims ? Combo11[QualifierList]->currentText() : QString();
    s.places = Combo11[PlacesList]->currentText();
    s.minusOne = Combo11[MinusOneList]->currentIndex() == 0 ? QStringLiteral("√") : QString();
    s.scoring = Combo11[ScoringList]->currentText();
    s.multiplier = Combo11[MultiplierList]->currentText();

    if (kind == 3) {
        // The components the meet has, each a direct final of this group.
        const kz::db::Result components =
            d.query(QStringLiteral("SELECT KZ45, KZ42 FROM DAKZ2 WHERE KZ44 = ? AND KZ43 IN "
                                   "(SELECT k.KZ88 FROM DAKZ18 c JOIN DAKZ8 k ON k.KZ91 = c.KZ124 "
                                   "WHERE c.KZ123 = ?) ORDER BY rowid"),
                    {meet, catalogueId});
        s.prelims.clear();
        s.qualifiers.clear();
        // All missing components or none.
        bool failed = false;
        {
            kz::db::Transaction t(d);
            for (const auto c : components) {
                if (c["KZ42"].isEmpty() || event == 0 || group == 0) {
                    failed = true;
                    break;
                }
                const qint64 component = c["KZ45"].toInt();
                if (competitionExists(component, group, event))
                    continue;
                addCompetition(component, group, event, c["KZ42"].toText(), s);
            }
            if (!failed)
                t.commit();
        }
        if (failed) {
            kz::ui::message(dataError);
            return;
        }
        accept();
        return;
    }

    // A mixed team competes under the men's group of its grade group.
    if (form == 3) {
        const kz::db::Value men = groupOf(1);
        if (!men.isNull())
            group = men.toInt();
    }
    if (heatSize.isEmpty() || event == 0 || group == 0) {
        kz::ui::message(dataError);
        return;
    }
    if (competitionExists(event, group, 0)) {
        kz::ui::message(QStringLiteral("该运动会项目已经存在，无需添加。"));
        return;
    }
    {
        kz::db::Transaction t(d);
        addCompetition(event, group, 0, heatSize, s);
        t.commit();
    }
    accept();
}

void addbisai::Command7_Click() { reject(); }
