// The grade-group and grades pages of the settings window.
#include "settings/sysset.h"

#include "desktop/globals.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/spinbar.h"
#include "platform/ui/ui.h"
#include "settings/addbisai.h"
#include "settings/pagehelpers.h"
#include "settings/textutil.h"

#include <optional>

using namespace kz::settings;

namespace {

// The name of the first meet found by a query that selects meet names, or
// nothing when the query finds none.
std::optional<QString> firstMeet(const QString &sql, const kz::db::Params &params)
{
    const kz::db::Result r = Module1::db().query(sql, params);
    if (r.empty())
        return std::nullopt;
    return r[0]["KZ22"].toText();
}

// A meet, open or closed, with an athlete of the grade. Athletes name their
// grade by id, so such a grade stays; class accounts do not keep a grade
// (else no grade of a past meet could ever go) and stay when it goes.
std::optional<QString> meetUsingGrade(qint64 gradeId)
{
    return firstMeet(QStringLiteral("SELECT m.KZ22 FROM DAKZ15 a JOIN DAKZ7 m ON m.KZ20 = a.KZ53 "
                                    "WHERE a.KZ56 = ? ORDER BY a.rowid LIMIT 1"),
                     {gradeId});
}

// A meet whose competition groups use the grade group, or with an athlete
// of one of its grades (which go with the group).
std::optional<QString> meetUsingGroup(qint64 groupId, const QString &name)
{
    if (auto m = firstMeet(QStringLiteral("SELECT m.KZ22 FROM DAKZ6 g JOIN DAKZ7 m ON m.KZ20 = g.KZ99 "
                                          "WHERE g.KZ96 = ? ORDER BY g.rowid LIMIT 1"),
                           {name}))
        return m;
    return firstMeet(QStringLiteral("SELECT m.KZ22 FROM DAKZ15 a JOIN DAKZ13 g ON g.KZ109 = a.KZ56 "
                                    "JOIN DAKZ7 m ON m.KZ20 = a.KZ53 WHERE g.KZ121 = ? "
                                    "ORDER BY g.KZ109, g.rowid, a.rowid LIMIT 1"),
                     {groupId});
}

}  // namespace

// --- grade groups ------------------------------------------------------------------

void sysset::showzubei()
{
    const KeptView view = startGrid(4, true);
    setHeader(*MSFlexGrid1, {"", " 年级组别名称 ", " 年级组别说明  ", "nu"}, {20, 147, 347, 0});
    const kz::db::Result rows =
        Module1::db().query(QStringLiteral("SELECT KZ200, KZ202, KZ201 FROM DAKZ17 ORDER BY KZ201, rowid"));
    fillRows(*MSFlexGrid1, rows, [](const kz::db::Row &row) {
        return QStringList{row["KZ200"].toText(), row["KZ202"].toText(), row["KZ201"].toText()};
    });
}

void sysset::Command16_Click()
{
    VScroll1->hide();
    const QString title = QStringLiteral("增加年级组别");
    const auto name = askNoBlanks(QStringLiteral("请输入年级组别名称，8个字以内。"), title);
    if (!name)
        return;
    if (charCount(*name) > 8) {
        kz::ui::message(QStringLiteral("不能多于8个字!"));
        return;
    }
    if (name->isEmpty()) {
        kz::ui::message(QStringLiteral("不能为空!"));
        return;
    }
    auto &d = Module1::db();
    if (!d.query(QStringLiteral("SELECT 1 FROM DAKZ17 WHERE KZ200 = ? ORDER BY rowid LIMIT 1"), {*name}).empty()) {
        kz::ui::message(QStringLiteral("年级组别名称已存在！"));
        return;
    }
    const auto described = askNoBlanks(QStringLiteral("请输入此组别的简短说明！25个字以内，可以留空。"), title);
    if (!described)
        return;
    const QString description = capChars(*described, 25, QStringLiteral("字数太多，只保留前25个。"));
    kz::db::Transaction t(d);
    const qint64 id = d.nextId("DAKZ17", "KZ201");
    d.exec(QStringLiteral("INSERT INTO DAKZ17(KZ200, KZ201, KZ202) VALUES(?, ?, ?)"), {*name, id, description});
    t.commit();
    showzubei();
}

void sysset::Command15_Click()
{
    auto &d = Module1::db();
    deleteTicked(*MSFlexGrid1, QStringLiteral("您未勾选任何年级组别！"), [this] { showzubei(); }, [&](int r) {
        const qint64 id = MSFlexGrid1->textMatrix(r, 3).toLongLong();
        const QString name = MSFlexGrid1->textMatrix(r, 1);
        if (const auto meet = meetUsingGroup(id, name)) {
            kz::ui::message(QStringLiteral("不能删除“") + name + QStringLiteral(" ”，因为“") + *meet +
                            QStringLiteral("”正在使用它！"));
            return RowDone::Kept;
        }
        if (!kz::ui::askYesNo(QStringLiteral("真的要删除") + name + QStringLiteral("嘛？")))
            return RowDone::Kept;
        // The group goes with its grades, all or nothing.
        kz::db::Transaction t(d);
        d.exec(QStringLiteral("DELETE FROM DAKZ13 WHERE KZ121 = ?"), {id});
        d.exec(QStringLiteral("DELETE FROM DAKZ17 WHERE KZ201 = ?"), {id});
        t.commit();
        return RowDone::Deleted;
    });
}

// --- grades --------------------------------------------------------------------------

void sysset::show1()
{
    const KeptView view = startGrid(6, true);
    setHeader(*MSFlexGrid1, {" ", "  年 级 名 称  ", " 简 称 ", " 班 额 ", "nu", "所属年级组别"},
              {20, 167, 67, 67, 0, 537 - (20 + 167 + 67 + 67) - 23});
    // A grade whose grade group is gone is not listed.
    const kz::db::Result rows = Module1::db().query(
        QStringLiteral("SELECT g.KZ107, g.KZ113, g.KZ111, g.KZ109, z.KZ200 FROM DAKZ13 g "
                       "JOIN DAKZ17 z ON z.KZ201 = g.KZ121 ORDER BY g.KZ109, g.rowid"));
    fillRows(*MSFlexGrid1, rows, [](const kz::db::Row &row) {
        return QStringList{row["KZ107"].toText(), row["KZ113"].toText(), row["KZ111"].toText(),
                           row["KZ109"].toText(), row["KZ200"].toText()};
    });
}

void sysset::Command1_Click()
{
    VScroll1->hide();
    openDialogFrame(this, &addbisai::Frame4, QStringLiteral("添加一个新的年级"));
    show1();
}

void sysset::Command2_Click()
{
    auto &d = Module1::db();
    deleteTicked(*MSFlexGrid1, QStringLiteral("您未勾选任何年级！"), [this] { show1(); }, [&](int r) {
        const qint64 id = MSFlexGrid1->textMatrix(r, 4).toLongLong();
        const QString name = MSFlexGrid1->textMatrix(r, 1);
        if (const auto meet = meetUsingGrade(id)) {
            kz::ui::message(QStringLiteral("不能删除“") + name + QStringLiteral("”，因为“") + *meet +
                            QStringLiteral("”正在使用它！"));
            return RowDone::Kept;
        }
        VScroll1->hide();
        if (!kz::ui::askYesNo(QStringLiteral("真的要删除“") + name + QStringLiteral("”吗？")))
            return RowDone::Kept;
        d.exec(QStringLiteral("DELETE FROM DAKZ13 WHERE KZ109 = ?"), {id});
        return RowDone::Deleted;
    });
}
