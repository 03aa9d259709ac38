// The add-grade frame of the multi-purpose dialog: a new grade with its
// short name, number of classes, grade group and class unit word.
#include "settings/addbisai.h"

#include "desktop/globals.h"
#include "desktop/guard.h"
#include "platform/text/namerule.h"
#include "platform/ui/ui.h"
#include "settings/catalogue.h"
#include "settings/pagehelpers.h"
#include "settings/textutil.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using kz::desktop::guarded;

using namespace kz::settings;

namespace {

// A description of this form names the class unit word in its last character.
const QString unitPrefix = QStringLiteral("指定该年级的单位为");

// Picks the one-character unit word stored with the grade. The prefix is nine characters long, so
// a description of exactly ten leaves one for the unit: “指定该年级的单位为队” gives 队, while any other
// length or wording gives the default 班.
QString classUnit(const QString &typed)
{
    const QString trimmed = trimBlanks(typed);
    // The prefix is tested on the raw text and the length on the trimmed text, so a description
    // typed with a leading blank falls through to the default.
    if (typed.startsWith(unitPrefix) && charCount(trimmed) == 10) {
        const QList<uint> ucs = trimmed.toUcs4();
        const char32_t c = ucs[9];
        return QString::fromUcs4(&c, 1);
    }
    return QStringLiteral("班");
}

}  // namespace

// Only creates the controls. Both lists and the help text in Label3 stay empty until
// loadGradeFrame fills them, so this has to run first. The fields belong to Frame4 through Qt
// parenting.
void addbisai::buildGradeFrame()
{
    QWidget *f = Frame4;
    const auto caption = [f](const char *text, int y) {
        rowCaption(f, QString::fromUtf8(text), QRect(20, y, 110, 22));
    };
    caption("年级名称:", 20);
    Text3 = new QLineEdit(f);
    Text3->setGeometry(136, 20, 190, 22);
    Text3->setMaxLength(8);

    caption("年级简称:", 52);
    Text4 = new QLineEdit(f);
    Text4->setGeometry(136, 52, 190, 22);
    Text4->setMaxLength(2);
    Text4->setToolTip(QStringLiteral("年级简称。"));

    caption("班级数量:", 84);
    Combo9 = new QComboBox(f);
    Combo9->setGeometry(136, 84, 190, 22);

    caption("所属年级组别:", 116);
    Combo10 = new QComboBox(f);
    Combo10->setGeometry(136, 116, 190, 22);
    Combo10->setToolTip(QStringLiteral("属于哪一个比赛组别。"));

    caption("年级说明:", 148);
    Text5 = new QLineEdit(f);
    Text5->setGeometry(136, 148, 190, 22);
    Text5->setMaxLength(25);
    Text5->setToolTip(QStringLiteral("如果希望显示(1)队而不是(1)班的话，将在年级说明中输入“指定该年级的单位为队”"));

    std::tie(Command5, Command6) = okCancelButtons(f, 184);
    // Command5_Click does not catch the database errors addGrade can throw; they leave the handler
    // and reach the guarded wrapper.
    connect(Command5, &QPushButton::clicked, this, guarded([this] { Command5_Click(); }));
    connect(Command6, &QPushButton::clicked, this, guarded([this] { Command6_Click(); }));

    Label3 = textBlock(f, QString(), QRect(16, 222, 320, 186));
}

void addbisai::loadGradeFrame()
{
    Text3->clear();
    Text4->clear();
    Text5->clear();
    const char *lines[] = {
        "说明：",
        "    1、年级名称即可以是年级名，如“经济系一年级”，也可以是“青溪中学队”这样的名称。",
        "    2、简称被控制在一个字或二个字。",
        "    3、班级数是指该年级有几个班级，只有一个的话，请设置为1，软件中对只有一个班级的年级，显示名称时不会添加上“（1）班”的字样。",
        "    4、凡是设置在同一个年级组别内的年级，均将安排在一起比赛。",
    };
    QString text;
    for (const char *line : lines)
        text += QString::fromUtf8(line) + QLatin1Char('\n');
    Label3->setText(text);

    // Position n in Combo10 must stay the group whose id is groupIds[n], because Command5_Click
    // turns the selected index into an id that way. Reordering one without the other would file
    // the grade under another group.
    fillIdList(Combo10, groupIds, gradeGroupChoices(Module1::db()));

    // Cleared first, since a repeated load would otherwise append a second 1 to 30. The entries
    // are bare numbers because Command5_Click reads the count back with toInt.
    Combo9->clear();
    for (int n = 1; n <= 30; ++n)
        Combo9->addItem(QString::number(n));
    Combo9->setCurrentIndex(0);
}

void addbisai::Command5_Click()
{
    const kz::text::Name checkedName = kz::text::checkName(Text3->text());
    const kz::text::Name checkedShort = kz::text::checkName(Text4->text());
    const QString &name = checkedName.text;
    const QString &shortName = checkedShort.text;
    if (name.isEmpty() || shortName.isEmpty()) {
        kz::ui::message(QStringLiteral("年级名与简称不能为空！"));
        return;
    }
    // Shows one problem at a time, the full name's before the short name's, and leaves the dialog
    // open for correction.
    for (const kz::text::Name *checked : {&checkedName, &checkedShort})
        if (!checked->problem.isEmpty()) {
            kz::ui::message(checked->problem);
            return;
        }
    // The index is -1 when there are no groups to choose from, which is why the message asks for a
    // group first.
    const int group = Combo10->currentIndex();
    if (group < 0 || group >= static_cast<int>(groupIds.size())) {
        kz::ui::message(QStringLiteral("请先增加年级组别，再增加年级！"));
        return;
    }
    // The text serves twice: classUnit reads the unit from it, and its trimmed form is stored as
    // the description, so a unit sentence is kept there too.
    const QString typed = Text5->text();
    // The grade and, when the open current meet competes in its group, the
    // accounts of its classes are written together.
    switch (addGrade(Module1::db(), Module1::ydhid,
                     {name, shortName, Combo9->currentText().toInt(), classUnit(typed), trimBlanks(typed),
                      groupIds[static_cast<std::size_t>(group)]})) {
    case NewGradeResult::NameTaken:
        kz::ui::message(QStringLiteral("该年级已存在！"));
        return;
    case NewGradeResult::ShortNameTaken:
        kz::ui::message(QStringLiteral("该年级简称已使用，请修改成另外的简称！"));
        return;
    case NewGradeResult::Added:
        break;
    }
    accept();
}

void addbisai::Command6_Click() { reject(); }
