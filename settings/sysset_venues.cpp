// The venues and scoring-systems pages of the settings window.
#include "settings/sysset.h"

#include "desktop/askname.h"
#include "desktop/globals.h"
#include "desktop/numtext.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/spinbar.h"
#include "platform/ui/ui.h"
#include "settings/catalogue.h"
#include "settings/pagehelpers.h"
#include "settings/settingtexts.h"
#include "settings/textutil.h"

using namespace kz::settings;

namespace {

// The leading ASCII digits of a text.
qsizetype leadingDigits(const QString &text)
{
    // For "12人" the result is 2. Only ASCII digits count, so a full-width digit ends the run.
    qsizetype n = 0;
    while (n < text.size() && text[n] >= QLatin1Char('0') && text[n] <= QLatin1Char('9'))
        ++n;
    return n;
}

}  // namespace

// Offers n for the first place, leaves out n - 1, and then counts down to 1. For 8 the text is
// "8,6,5,4,3,2,1"; for 1 or 2 the loop does not run and the number stands alone.
QString kz::settings::suggestedPoints(int n)
{
    QStringList points{QString::number(n)};
    for (int p = n - 2; p >= 1; --p)
        points << QString::number(p);
    return points.join(QLatin1Char(','));
}

// --- venues ---------------------------------------------------------------------------

void sysset::show3()
{
    kz::ui::FlexGrid *g = MSFlexGrid1;
    const KeptView view = startGrid(5, true);
    // Column 4 is zero wide and holds the venue id, used by Command9_Click for deleting and by
    // stepVenueSize for writing.
    setHeader(*g, {" ", "场地名称", " 规格", "          场  地  说  明", ""}, {20, 133, 67, 300, 0});
    g->setColAlignment(3, Qt::AlignLeft | Qt::AlignVCenter);
    g->setFixedAlignment(3, Qt::AlignLeft | Qt::AlignVCenter);
    std::vector<QStringList> rows;
    // Size and unit share one cell, such as "12人". stepVenueSize reads the leading number from it
    // and writes number and unit back together.
    for (const VenueRow &v : venues(Module1::db()))
        rows.push_back({v.name, v.size + v.unit, v.description, v.id});
    fillRows(*g, rows);
}

// Asks for name, size and description in turn and writes once at the end, so a cancel or a refused
// answer at any stage adds nothing.
void sysset::Command10_Click()
{
    VScroll1->hide();
    const auto name =
        kz::desktop::askName(QStringLiteral("请输入一下比赛场地的名称，不超过6个汉字。"), QStringLiteral("请输入比赛场地名称"));
    if (!name)
        return;
    if (name->isEmpty() || charCount(*name) > 6) {
        kz::ui::message(QStringLiteral("场地名非法，为空或者太长！"));
        return;
    }
    auto &d = Module1::db();
    if (venueExists(d, *name)) {
        kz::ui::message(*name + QStringLiteral("已存在，无法添加。"));
        return;
    }

    const auto size = kz::desktop::askName(
        QStringLiteral("请输入场地规格，按数字加单位名称填写，该规格代表在该场地比赛的每组人数。如12人。"
                       "该规格将作为在此比赛场地上比赛的运动员的分组分道依据，请按实际情况填写。"),
        QStringLiteral("请输入场地规格"));
    if (!size)
        return;
    // At most four characters, number and unit together.
    if (charCount(*size) >= 5) {
        kz::ui::message(QStringLiteral("字数太多,请以“12人”或者“6道”这样的形式写。"));
        return;
    }
    // headnum works on a copy because the typed text is needed whole afterwards, for the unit test
    // and for cutting off the unit.
    QString sizeCopy = *size;
    const int number = Module1::headnum(sizeCopy);
    if (number <= 0) {
        kz::ui::message(QStringLiteral("请以数字开头，后面跟一个单位名称，比如“12人”"));
        return;
    }
    // With the test above this keeps the size within 1 to 99, the same range stepVenueSize holds
    // to.
    if (number >= 100) {
        kz::ui::message(QStringLiteral("数值太大。"));
        return;
    }
    // A bare number would leave nothing to store as the unit.
    if (Module1::isNumericText(*size)) {
        kz::ui::message(QStringLiteral("请在数字后面跟一个单位名称，比如“12人”"));
        return;
    }

    const auto typedNote =
        kz::ui::inputbox(QStringLiteral("请输入此场地的说明,25字以内。"), QStringLiteral("输入说明"));
    if (!typedNote)
        return;
    // The description keeps its blanks.
    const QString description = capChars(*typedNote, 25, QStringLiteral("字数太多，只保留前25个字。"));

    // The typed size is stored in two parts: "12人" gives the number 12 and, from position 2 on,
    // the unit "人".
    addVenue(d, *name, number, size->mid(leadingDigits(*size)), description);
    show3();
}

// Each ticked row passes three gates in order: not a built-in venue, not used by a catalogue
// event, and confirmed by the user. Failing one keeps that row.
void sysset::Command9_Click()
{
    VScroll1->hide();
    auto &d = Module1::db();
    deleteTicked(*MSFlexGrid1, QStringLiteral("您未勾选任何场地！"), [this] { show3(); }, [&](int r) {
        const qint64 id = MSFlexGrid1->textMatrix(r, 4).toLongLong();
        const QString name = MSFlexGrid1->textMatrix(r, 1);
        // Ids below firstUserVenue belong to the venues that come with the program.
        if (id < firstUserVenue) {
            kz::ui::message(QStringLiteral("不允许删除系统内定的比赛场地!"));
            return RowDone::Kept;
        }
        // Catalogue events name their venue by id; such a venue stays.
        if (const auto user = eventUsingVenue(d, id)) {
            kz::ui::message(QStringLiteral("不能删除“") + name + QStringLiteral("”，因为比赛项目“") + *user +
                            QStringLiteral("”正在使用它！"));
            return RowDone::Kept;
        }
        if (!kz::ui::askYesNo(QStringLiteral("真的要删除“") + name + QStringLiteral("“这个场地嘛？")))
            return RowDone::Kept;
        // A deletion that fails counts as kept, so the row is not reported as gone.
        return deleteVenue(d, id) ? RowDone::Deleted : RowDone::Kept;
    });
}

// --- scoring systems --------------------------------------------------------------------

void sysset::show5()
{
    const KeptView view = startGrid(4, true);
    setHeader(*MSFlexGrid1, {" ", "分制名称", "得分序列", ""}, {20, 133, 367, 0});
    std::vector<QStringList> rows;
    // A system without a number of places gets an empty name, but its points and id are still
    // listed, so it can be ticked and deleted. The id sits in the zero-wide column 3.
    for (const ScoringRow &s : scoringSystems(Module1::db()))
        rows.push_back({s.places ? *s.places + QStringLiteral("分制") : QString(), s.points, s.id});
    fillRows(*MSFlexGrid1, rows);
}

// Takes the number first and the points second. Nothing is stored until every piece of the
// sequence has passed.
void sysset::Command3_Click()
{
    VScroll1->hide();
    const auto text = kz::desktop::askName(QStringLiteral("请输入分制名,只需要输入该分制的数字部分即可,比如8分制只需输入8即可."),
                                  QStringLiteral("请输入分制名!"));
    if (!text)
        return;
    if (text->isEmpty()) {
        kz::ui::message(QStringLiteral("不能为空!"));
        return;
    }
    if (!Module1::isNumericText(*text)) {
        kz::ui::message(QStringLiteral("您只需要输入一个数字即可,比如8分制,输入8就可以了."));
        return;
    }
    if (text->size() > 2) {
        kz::ui::message(QStringLiteral("数字太大。"));
        return;
    }
    // No result from the rounding counts as 0 and is refused by the next test, so n is at least 1
    // from there on.
    const int n = Module1::roundEven16(Module1::numericValue(*text)).value_or(0);
    if (n < 1) {
        kz::ui::message(QStringLiteral("分制的数字至少为1。"));
        return;
    }
    auto &d = Module1::db();
    // An existing system is not overwritten; the user has to delete it first.
    if (scoringSystemExists(d, n)) {
        kz::ui::message(QString::number(n) + QStringLiteral("分制已存在，请先删除原有的分制再重新添加。"));
        return;
    }

    const auto typedPoints = kz::desktop::askName(
        QStringLiteral("请输入此分制的得分序列,用“,”号隔开，第一个数字为第一名得分，第二个数字为第二名得分，"
                       "后面以此类推。比如：7,5,4,3,2,1"),
        QStringLiteral("请输入得分序列"), suggestedPoints(n));
    if (!typedPoints)
        return;
    QString points = *typedPoints;
    // The first comma must have something before it, so an empty answer or one that begins with a
    // comma ends here.
    if (points.indexOf(QLatin1Char(',')) < 1) {
        kz::ui::message(QStringLiteral("得分序列非法"));
        return;
    }
    // One closing comma is forgiven: "7,5," becomes "7,5". Only one is dropped, so "7,5,," still
    // leaves an empty piece for the loop to judge.
    if (points.endsWith(QLatin1Char(',')))
        points.chop(1);
    for (const QString &piece : points.split(QLatin1Char(','))) {
        // Points of a place: a number from 0 to 999.
        const double v = Module1::numericValue(piece);
        // Written as a negated range so that a value that is not a number, for which both
        // comparisons are false, is refused too.
        if (!Module1::isNumericText(piece) || !(v >= 0 && v <= 999)) {
            kz::ui::message(QStringLiteral("数据非法，请检查得分序列！"));
            return;
        }
    }

    addScoringSystem(d, n, points);
    show5();
}

void sysset::Command4_Click()
{
    auto &d = Module1::db();
    deleteTicked(*MSFlexGrid1, QStringLiteral("您未勾选任何分制！"), [this] { show5(); }, [&](int r) {
        const qint64 id = MSFlexGrid1->textMatrix(r, 3).toLongLong();
        if (!kz::ui::askYesNo(QStringLiteral("真的要删除“") + MSFlexGrid1->textMatrix(r, 1) +
                              QStringLiteral("“嘛？")))
            return RowDone::Kept;
        // A failed deletion keeps the row.
        return deleteScoringSystem(d, id) ? RowDone::Deleted : RowDone::Kept;
    });
}
