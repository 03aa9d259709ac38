// The grade-group and grades pages of the settings window.
#include "settings/sysset.h"

#include "desktop/askname.h"
#include "desktop/globals.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/spinbar.h"
#include "platform/ui/ui.h"
#include "settings/addbisai.h"
#include "settings/catalogue.h"
#include "settings/pagehelpers.h"
#include "settings/textutil.h"

using namespace kz::settings;

// --- grade groups ------------------------------------------------------------------

void sysset::showzubei()
{
    const KeptView view = startGrid(4, true);
    // The fourth column is zero wide and holds the group's id, which Command15_Click reads back.
    // Each row below supplies name, description and id for columns 1 to 3.
    setHeader(*MSFlexGrid1, {"", " 年级组别名称 ", " 年级组别说明  ", "nu"}, {20, 147, 347, 0});
    std::vector<QStringList> rows;
    for (const GradeGroupRow &g : gradeGroups(Module1::db()))
        rows.push_back({g.name, g.description, g.id});
    fillRows(*MSFlexGrid1, rows);
}

// Two dialogs run in turn, name and then description, and the only write comes after both.
// Cancelling either one leaves the catalogue as it was.
void sysset::Command16_Click()
{
    VScroll1->hide();
    const QString title = QStringLiteral("增加年级组别");
    const auto name = kz::desktop::askName(QStringLiteral("请输入年级组别名称，8个字以内。"), title);
    if (!name)
        return;
    // charCount counts code points, so eight Chinese characters pass and nine are refused.
    if (charCount(*name) > 8) {
        kz::ui::message(QStringLiteral("不能多于8个字!"));
        return;
    }
    if (name->isEmpty()) {
        kz::ui::message(QStringLiteral("不能为空!"));
        return;
    }
    auto &d = Module1::db();
    // A duplicate name is refused before the second dialog, so no description is typed in vain.
    if (gradeGroupExists(d, *name)) {
        kz::ui::message(QStringLiteral("年级组别名称已存在！"));
        return;
    }
    const auto described = kz::desktop::askName(QStringLiteral("请输入此组别的简短说明！25个字以内，可以留空。"), title);
    // Only a cancel ends here; an empty description is allowed and goes on.
    if (!described)
        return;
    const QString description = capChars(*described, 25, QStringLiteral("字数太多，只保留前25个。"));
    addGradeGroup(d, *name, description);
    showzubei();
}

void sysset::Command15_Click()
{
    auto &d = Module1::db();
    deleteTicked(*MSFlexGrid1, QStringLiteral("您未勾选任何年级组别！"), [this] { showzubei(); }, [&](int r) {
        const qint64 id = MSFlexGrid1->textMatrix(r, 3).toLongLong();
        const QString name = MSFlexGrid1->textMatrix(r, 1);
        // The use check comes before the question, so the user is not asked to confirm a deletion
        // that would then be refused.
        if (const auto meet = meetUsingGradeGroup(d, id, name)) {
            kz::ui::message(QStringLiteral("不能删除“") + name + QStringLiteral(" ”，因为“") + *meet +
                            QStringLiteral("”正在使用它！"));
            return RowDone::Kept;
        }
        if (!kz::ui::askYesNo(QStringLiteral("真的要删除") + name + QStringLiteral("嘛？")))
            return RowDone::Kept;
        deleteGradeGroup(d, id);
        return RowDone::Deleted;
    });
}

// --- grades --------------------------------------------------------------------------

void sysset::show1()
{
    const KeptView view = startGrid(6, true);
    // The last column takes what is left of the width: 537 - 321 - 23 = 193. Column 3 is the class
    // count that stepClassCount steps, and the zero-wide column 4 is the grade id it writes to.
    setHeader(*MSFlexGrid1, {" ", "  年 级 名 称  ", " 简 称 ", " 班 额 ", "nu", "所属年级组别"},
              {20, 167, 67, 67, 0, 537 - (20 + 167 + 67 + 67) - 23});
    // A grade whose grade group is gone is not listed.
    std::vector<QStringList> rows;
    for (const GradeRow &g : grades(Module1::db()))
        rows.push_back({g.name, g.shortName, g.classes, g.id, g.groupName});
    fillRows(*MSFlexGrid1, rows);
}

void sysset::Command1_Click()
{
    VScroll1->hide();
    openDialogFrame(this, &addbisai::Frame4, QStringLiteral("添加一个新的年级"));
    // The page is filled again however the dialog ended, since its outcome is not looked at here.
    show1();
}

void sysset::Command2_Click()
{
    auto &d = Module1::db();
    deleteTicked(*MSFlexGrid1, QStringLiteral("您未勾选任何年级！"), [this] { show1(); }, [&](int r) {
        const qint64 id = MSFlexGrid1->textMatrix(r, 4).toLongLong();
        const QString name = MSFlexGrid1->textMatrix(r, 1);
        if (const auto meet = meetUsingGrade(d, id)) {
            kz::ui::message(QStringLiteral("不能删除“") + name + QStringLiteral("”，因为“") + *meet +
                            QStringLiteral("”正在使用它！"));
            return RowDone::Kept;
        }
        // On this page the spinner can be lying over a class-count cell, so it is hidden before
        // the question and before the row may go.
        VScroll1->hide();
        if (!kz::ui::askYesNo(QStringLiteral("真的要删除“") + name + QStringLiteral("”吗？")))
            return RowDone::Kept;
        deleteGrade(d, id);
        return RowDone::Deleted;
    });
}
