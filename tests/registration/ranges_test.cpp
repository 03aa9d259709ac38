// Manual number ranges: reading and rounding start texts, the row checks and
// range conflicts, then the window on a fixture meet (its grid, the cell
// editor, both numbering modes, refusals, athletes outside the grid) with
// the bibs read back from the data file.
#include "registration/entries.h"
#include "registration/numbering.h"
#include "registration/numberranges.h"
#include "registration/stzdblbh.h"
#include "registration/tasks.h"

#include "core/task.h"
#include "desktop/globals.h"
#include "desktop/meet.h"
#include "meetfixture.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/ui.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>

namespace ranges_test {
namespace {

using kz::ui::Answer;
using kz::ui::FlexGrid;
using kz::ui::Script;
namespace reg = kz::registration;

// The box shown when all athletes of the meet have ended up with a bib. The tests compare whole
// message lists with it, so one extra or missing box fails them.
const QString success = QStringLiteral("手工编排学生编号成功完成！");

// --- start texts, checks and conflicts without a data file --------------------------

TEST(RangeRules, StartTextsRoundHalfToEvenAndGiveTheirWidth)
{
    // The value and the bib width come from the same text but are worked out apart. "13.5" reads
    // as 14 and "12.5" as 12, because a half goes to the even neighbour.
    struct Case {
        const char *text;
        std::optional<int> value;
        int digits;
    };
    // The width follows the count of characters, full stop included. Exactly four give width 4, so
    // "12.5" and even the unreadable "1.2." give 4, while "12345" with five falls back to 3.
    // Full-width digits, a sign and a leading blank make the text no number at all.
    const Case cases[] = {
        {"1", 1, 3},          {"001", 1, 3},       {"0001", 1, 4},     {"1.5", 2, 3},
        {"2.5", 2, 3},        {"12.5", 12, 4},     {"13.5", 14, 4},    {"0.5", 0, 3},
        {"1.", 1, 3},         {".5", 0, 3},        {"12345", 12345, 3}, {".", std::nullopt, 3},
        {"", std::nullopt, 3}, {"1.2.", std::nullopt, 4}, {"12a", std::nullopt, 3}, {" 12", std::nullopt, 3},
        {"-5", std::nullopt, 3}, {"１２", std::nullopt, 3},
    };
    // Both functions run on every text, so rangeDigits() has to give a width for texts that
    // startValue() cannot read, such as the empty one.
    for (const Case &c : cases) {
        EXPECT_EQ(reg::startValue(c.text), c.value) << c.text;
        EXPECT_EQ(reg::rangeDigits(c.text), c.digits) << c.text;
    }
    // The width is a minimum: short numbers are filled with zeros on the left and long ones keep
    // all their digits. A range may therefore run past its width, as 999 does to 1000.
    EXPECT_EQ(reg::bibText(1, 3), "001");
    EXPECT_EQ(reg::bibText(1, 4), "0001");
    EXPECT_EQ(reg::bibText(12, 4), "0012");
    EXPECT_EQ(reg::bibText(1000, 3), "1000");
    EXPECT_EQ(reg::bibText(10000, 4), "10000");
}

// Grade id and class number keep their defaults, since the refusals compared in these rule tests
// name a class by its label. With no counts given the row stands for a class without athletes, and
// the women's start matters in separate numbering.
reg::RangeRow row(const QString &label, const QString &start, int men = 0, int women = 0,
                  const QString &womenStart = QString())
{
    reg::RangeRow r;
    r.label = label;
    r.start = start;
    r.womenStart = womenStart;
    r.men = men;
    r.women = women;
    return r;
}

TEST(RangeRules, TheFirstBadRowIsRefusedWithItsMessage)
{
    const QString a = QStringLiteral("初一(1)班");
    const QString b = QStringLiteral("初一(2)班");
    // The member passed counts the rows read without fault before the check stopped. It is 1 when
    // the second of two rows holds letters, and 0 when the first row is bad.
    struct Case {
        const char *name;
        bool separate;
        std::vector<reg::RangeRow> rows;
        QString refusal;
        std::size_t passed;
    };
    // The first two texts follow the label of the class they refuse. The text for a number below
    // one comes without a label.
    const QString notNumber = QStringLiteral("号段中必须为数字,且不能为空。");
    const QString tooLong = QStringLiteral("号段最高只能为四位数！");
    const QString belowOne = QStringLiteral("号码必须大于0；");
    // The tests on a row run in the order number, length, value. "1.234" would round to 1 but is
    // refused for its five characters, and "0.5" has a fitting length but rounds to 0 and so falls
    // below one.
    const Case cases[] = {
        {"empty", false, {row(a, "")}, a + notNumber, 0},
        {"letters in the second row", false, {row(a, "1"), row(b, "1a")}, b + notNumber, 1},
        {"a full stop alone", false, {row(a, ".")}, a + notNumber, 0},
        {"five digits", false, {row(a, "12345")}, a + tooLong, 0},
        {"five characters with a stop", false, {row(a, "1.234")}, a + tooLong, 0},
        {"zero", false, {row(a, "0")}, belowOne, 0},
        {"rounds to zero", false, {row(a, "0.5")}, belowOne, 0},
        {"women empty", true, {row(a, "1", 0, 0, "")}, a + notNumber, 0},
        // Every cell of the row is read as a number before any length or value.
        {"men zero, women letters", true, {row(a, "0", 0, 0, "abc")}, a + notNumber, 0},
        {"men too long, women zero", true, {row(a, "12345", 0, 0, "0")}, a + tooLong, 0},
        {"women zero", true, {row(a, "5", 0, 0, "0")}, belowOne, 0},
        // A bad row stops the check before later rows and before conflicts.
        {"bad row before a conflict", false, {row(a, "1", 5), row(b, "1"), row(a, "x")}, a + notNumber, 2},
    };
    for (const Case &c : cases) {
        // The same call serves both modes. The women's text counts only when separate is true,
        // which is why the common cases can leave it empty.
        const auto check = reg::checkRanges(c.rows, c.separate);
        EXPECT_EQ(check.refusal.value_or(QString()), c.refusal) << c.name;
        EXPECT_EQ(check.passed.size(), c.passed) << c.name;
    }
    // Neither row has athletes, so they take just the numbers 1 and 100. That is the plain
    // accepted outcome: no refusal and both rows passed.
    const auto good = reg::checkRanges({row(a, "1"), row(b, "100")}, false);
    EXPECT_FALSE(good.refusal);
    EXPECT_EQ(good.passed.size(), 2u);
}

TEST(RangeRules, RangesConflictWhenTheyShareANumber)
{
    const QString a = QStringLiteral("初一(1)班");
    const QString b = QStringLiteral("初一(2)班");
    // A conflict message is the label of the class, this text, the athlete count and "人!". The
    // count is what tells the cases below apart.
    const QString tail = QStringLiteral("号段区间不足以分配给该班学生，该班已报");
    struct Case {
        const char *name;
        bool separate;
        std::vector<reg::RangeRow> rows;
        QString refusal;  // empty: accepted
        // Zero is the first row, so a case has to give this member only when a later row is the
        // one refused.
        std::size_t refusedRow = 0;
    };
    // A range runs from its start to start + count - 1, and numbers are compared by value, so
    // "0101" with two athletes takes 101-102 and meets "102". The earlier row is named even if its
    // numbers are higher: 200-209 against 195-204 refuses the first. In separate numbering the
    // count is that of the sex whose range clashes: women 10-11 against men from 11 gives 2.
    const Case cases[] = {
        // 101-130 and 131: touching ranges are accepted; 130 is refused and
        // names the first class with its count.
        {"touching", false, {row(a, "101", 20, 10), row(b, "131", 3)}, {}},
        {"one shared number", false, {row(a, "101", 20, 10), row(b, "130", 3)}, a + tail + "30人!"},
        {"wholly inside", false, {row(a, "101", 20, 10), row(b, "110", 2)}, a + tail + "30人!"},
        {"later range before the earlier", false, {row(a, "200", 6, 4), row(b, "195", 10)}, a + tail + "10人!"},
        {"four digits against three", false, {row(a, "0101", 2), row(b, "102", 1)}, a + tail + "2人!"},
        {"a class without athletes is one number", false, {row(a, "5"), row(b, "1", 10)}, a + tail + "0人!"},
        {"separate, own sexes overlap", true, {row(a, "1", 3, 2, "3")}, a + tail + "3人!"},
        {"separate, women meet the next class", true,
         {row(a, "1", 3, 2, "10"), row(b, "11", 1, 1, "20")},
         a + tail + "2人!"},
        {"separate, apart", true, {row(a, "101", 30, 22, "131"), row(b, "153", 1, 0, "154")}, {}},
        {"separate, second row's men inside its women", true,
         {row(a, "1", 1, 1, "2"), row(b, "30", 2, 5, "28")},
         b + tail + "2人!", 1},
    };
    for (const Case &c : cases) {
        // Conflicts are looked for after all rows have been read. A refusal for a conflict
        // therefore still leaves every row in passed, unlike a refusal for a bad text.
        const auto check = reg::checkRanges(c.rows, c.separate);
        EXPECT_EQ(check.refusal.value_or(QString()), c.refusal) << c.name;
        // The refused row has a meaning only when there is a refusal, so accepted cases do not
        // compare it.
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(check.refusedRow, c.refusedRow) << c.name;
        }
        EXPECT_EQ(check.passed.size(), c.rows.size()) << c.name;
    }
    // 30 men from 101 end at 130, and 22 women from 131 end at 152.
    const auto apart = reg::checkRanges({row(a, "101", 30, 22, "131")}, true);
    ASSERT_EQ(apart.passed.size(), 1u);
    EXPECT_EQ(reg::rangesText(apart.passed[0]), "101-130   131-152");
    // The range text shows plain numbers without the zeros of the typed start. Zero men still show
    // as the single number 7-7, the one number an empty class takes.
    EXPECT_EQ(reg::rangesText(reg::checkRanges({row(a, "0007", 0, 1, "9")}, true).passed[0]), "7-7   9-9");
}

// --- the window on a fixture meet ---------------------------------------------------

// 小学 with the one-class 五年级, 初中 with 初一 (3 classes) and 初二 (2): the
// grid lists 五年级, 初一(1)班 .. 初一(3)班, 初二(1)班, 初二(2)班.
class Ranges : public kz::test::DataFileTest {
protected:
    // The window takes its meet from Module1::ydhid, so the new meet must be the current one
    // before a test builds a window. The assertion ends the set-up if loadydh() picked another.
    void SetUp() override
    {
        DataFileTest::SetUp();
        kz::test::MeetSetup setup;
        setup.events = {"100米"};
        setup.groups = {kz::test::GroupSetup("小学", {{"五年级", "五", 1}}),
                        kz::test::GroupSetup("初中", {{"初一", "初一", 3}, {"初二", "初二", 2}})};
        meet = kz::test::createMeet(setup);
        Module1::loadydh();
        ASSERT_EQ(Module1::ydhid, meet);
        wu = kz::test::gradeId("五年级");
        chuyi = kz::test::gradeId("初一");
        chuer = kz::test::gradeId("初二");
    }

    // Sex 1 is a man and 2 a woman. The returned id is the KZ57 value by which bib() finds the row
    // again. An athlete added without a bib reads back as "<null>" until numbered.
    int athlete(int grade, int cls, int sex, const QString &name, const QString &bib = QString())
    {
        return kz::test::addAthlete(meet, grade, cls, sex, name, bib);
    }
    // Reads the data file and not the window, so a test sees what was really written. A null is
    // given a text of its own to keep it apart from an empty bib.
    QString bib(int id)
    {
        const auto v = db().query("SELECT KZ50 FROM DAKZ15 WHERE KZ53 = ? AND KZ57 = ?", {meet, id}).scalar();
        return v.isNull() ? QStringLiteral("<null>") : v.toText();
    }
    // Taken before and after an action, two equal images show that a refused or failed numbering
    // wrote nothing.
    QByteArray image() { return db().image(); }

    // The search starts at 1 because row 0 holds the headings. An unknown label marks the test as
    // failed but still returns a row, so the caller goes on instead of using a bad index.
    static int rowOf(const stzdblbh &w, const QString &label)
    {
        for (int r = 1; r < w.MSFGd1->rows(); ++r)
            if (w.MSFGd1->textMatrix(r, stzdblbh::LabelCol) == label)
                return r;
        ADD_FAILURE() << "no class " << label.toStdString();
        return 1;
    }
    // Starts typed into the cells, by class label (women's start after "/").
    static void type(stzdblbh &w, const std::map<QString, QString> &starts)
    {
        // A text without "/" leaves the women's cell as it was. "140/" splits into "140" and an
        // empty part, so it clears the women's cell, which is how a missing women's start is
        // tested.
        for (const auto &[label, text] : starts) {
            const QStringList parts = text.split(QLatin1Char('/'));
            w.MSFGd1->setTextMatrix(rowOf(w, label), stzdblbh::StartCol, parts[0]);
            if (parts.size() > 1)
                w.MSFGd1->setTextMatrix(rowOf(w, label), stzdblbh::WomenCol, parts[1]);
        }
    }
    // setChecked() does not emit clicked(), so the handler is called by hand to switch the columns
    // over.
    static void setSeparate(stzdblbh &w, bool on)
    {
        w.Check1->setChecked(on);
        w.Check1_Click();
    }
    // Calls the handler directly after moving the current cell. No mouse event takes part, so the
    // rules about buttons and clicks beside the cells need the real clicks of
    // EditorOpensUnderALeftClickOnly.
    static void click(stzdblbh &w, int r, int c)
    {
        w.MSFGd1->setRow(r);
        w.MSFGd1->setCol(c);
        w.MSFGd1_Click();
    }
    // sendEvent() delivers before it returns and straight to the editor, so the window need not be
    // shown or have the focus, and the next line can check the result.
    static void key(stzdblbh &w, Qt::Key k, const QString &text)
    {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
        QCoreApplication::sendEvent(w.Text1, &press);
    }
    static void typeKeys(stzdblbh &w, const QString &chars)
    {
        // Key code and text are both set, as for a real key press. For 'b' the code is Key_A +
        // ('B' - 'A'), which is Key_B; this sum holds for Latin letters.
        for (const QChar ch : chars) {
            Qt::Key k = Qt::Key_unknown;
            if (ch.isDigit())
                k = static_cast<Qt::Key>(Qt::Key_0 + ch.digitValue());
            else if (ch == QLatin1Char('.'))
                k = Qt::Key_Period;
            else if (ch.isLetter())
                k = static_cast<Qt::Key>(Qt::Key_A + (ch.toUpper().unicode() - 'A'));
            key(w, k, QString(ch));
        }
    }
    static void enter(stzdblbh &w) { key(w, Qt::Key_Return, QStringLiteral("\r")); }
    // Queues one Ok for each box a test expects, so n has to match the number of messages the
    // action shows.
    static void okays(Script &s, int n)
    {
        for (int i = 0; i < n; ++i)
            s << kz::ui::reply(Answer::Ok);
    }
    // Writes a picture only when KZ_SHOTS names a folder. In a plain run it does nothing, so no
    // test result depends on it.
    void shoot(stzdblbh &w, const QString &name)
    {
        if (const QByteArray shots = qgetenv("KZ_SHOTS"); !shots.isEmpty())
            w.grab().save(QString::fromLocal8Bit(shots) + "/" + name);
    }
    // The six classes, apart from each other.
    static std::map<QString, QString> goodStarts()
    {
        // From 101 to the next start at 131 there are exactly 30 numbers, which the 30 athletes of
        // OverlapRanges fill without a gap. These are men's or common starts; the women's cells
        // stay untouched.
        return {{"五年级", "101"},   {"初一(1)班", "131"}, {"初一(2)班", "140"},
                {"初一(3)班", "150"}, {"初二(1)班", "160"}, {"初二(2)班", "170"}};
    }

    // The states take the numbering task's answer, as the caller does.
    static void applyNumbering(const kz::task::NumberingOutput &out)
    {
        // The numbering state is taken over in any case, the progress only when registration is
        // complete. Otherwise bmjindu keeps the value the test gave it.
        Module1::bhzt = out.numberingState;
        if (out.registrationComplete)
            Module1::bmjindu = 100;
    }

    int meet = 0;
    int wu = 0;
    int chuyi = 0;
    int chuer = 0;
};

TEST_F(Ranges, LoadingFillsTheInstructionsAndTheClassGridInBothModes)
{
    Script s;  // no box
    stzdblbh w(nullptr);
    EXPECT_EQ(w.windowTitle(), "手工编排学生号码");
    EXPECT_EQ(w.Label1->text(),
              "说明：\r\n\r\n"
              "1、请在每个班级后面单击输入该班级的起始号码；\r\n\r\n"
              "2、请确保号码段足够分配给该班学生；\r\n\r\n"
              "3、号码只可以是三位数字(如001)或者四位数字(如0001)；\r\n\r\n"
              "4、勾选下方的“男女独立编号”每个班可以分别指定男子组与女子组的起指编号；\r\n\r\n"
              "5、本次操作将重排所有学生的号码,包括之前已经分配号码的运动员；\r\n\r\n"
              "6、重新分配学生号码不会影响运动会比赛安排，但请重新生成秩序册与检录表。\r\n\r\n"
              "7、输入号码后按回车键，即可自动跳至下一个输入框。\r\n\r\n"
              "8、所有号段输入完成后，点击下方的“开始排列学生号码”按钮，即可完成学生号码分配。");
    // Every line of it shows.
    EXPECT_LE(w.Label1->heightForWidth(w.Label1->width()), w.Label1->height());
    EXPECT_EQ(w.Check1->text(), "男女独立编号");
    EXPECT_EQ(w.Check1->toolTip(), "男子组女子组有各自独立的号段");
    EXPECT_FALSE(w.Check1->isChecked());
    EXPECT_EQ(w.Command1->text(), "开始排列学生号码");
    EXPECT_TRUE(w.Text1->isHidden());
    EXPECT_EQ(w.Text1->maxLength(), 6);

    const FlexGrid *g = w.MSFGd1;
    // One heading row and six classes: one of 五年级, three of 初一 and two of 初二.
    ASSERT_EQ(g->rows(), 7);
    QStringList labels;
    for (int r = 1; r < g->rows(); ++r) {
        labels << g->textMatrix(r, stzdblbh::LabelCol);
        EXPECT_TRUE(g->textMatrix(r, stzdblbh::StartCol).isEmpty());
        EXPECT_TRUE(g->textMatrix(r, stzdblbh::WomenCol).isEmpty());
    }
    EXPECT_EQ(labels, (QStringList{"五年级", "初一(1)班", "初一(2)班", "初一(3)班", "初二(1)班", "初二(2)班"}));
    // Row 3 is 初一(2)班. Its hidden columns carry the grade id and the class number, so a row can be
    // tied to its class without taking the label apart.
    EXPECT_EQ(g->textMatrix(3, stzdblbh::GradeCol), QString::number(chuyi));
    EXPECT_EQ(g->textMatrix(3, stzdblbh::ClassCol), "2");
    EXPECT_EQ(g->textMatrix(0, stzdblbh::LabelCol), "班  级");
    EXPECT_EQ(g->textMatrix(0, stzdblbh::StartCol), "起始号码");
    EXPECT_EQ(g->textMatrix(0, stzdblbh::WomenCol), "");
    // Hidden columns are columns of width 0. Their texts can still be read and set, which is why
    // the women's starts survive a change of mode.
    for (int c : {stzdblbh::GradeCol, stzdblbh::ClassCol, stzdblbh::WomenCol})
        EXPECT_EQ(g->colWidth(c), 0) << c;
    EXPECT_GT(g->colWidth(stzdblbh::LabelCol), g->colWidth(stzdblbh::StartCol));
    // The alignment may hold vertical flags too, so only the horizontal part is compared.
    EXPECT_EQ(g->cellAlignment(1, stzdblbh::LabelCol) & Qt::AlignHCenter, Qt::AlignHCenter);
    EXPECT_EQ(g->cellAlignment(1, stzdblbh::StartCol) & Qt::AlignHCenter, Qt::AlignHCenter);

    // The women's starts go into a column that is hidden at this point. They are looked for again
    // after the switch to separate numbering and after the switch back.
    type(w, {{"五年级", "0001/0101"}, {"初一(1)班", "12.5/201"}, {"初一(2)班", "301"}});
    shoot(w, "ranges_common.png");

    // Separate numbering: two equal columns, the label still the widest;
    // the typed texts stay in their cells both ways.
    setSeparate(w, true);
    EXPECT_EQ(g->textMatrix(0, stzdblbh::StartCol), "男子起始号码");
    EXPECT_EQ(g->textMatrix(0, stzdblbh::WomenCol), "女子起始号码");
    // Kept as the width without a scroll bar, to compare with once the grid is made too low for
    // its rows.
    const int each = g->colWidth(stzdblbh::StartCol);
    EXPECT_GT(each, 0);
    EXPECT_EQ(g->colWidth(stzdblbh::WomenCol), each);
    EXPECT_GT(g->colWidth(stzdblbh::LabelCol), each);
    EXPECT_EQ(g->textMatrix(1, stzdblbh::WomenCol), "0101");
    shoot(w, "ranges_separate.png");
    click(w, 2, stzdblbh::WomenCol);
    shoot(w, "ranges_editor.png");
    // Closes the editor by hand before the grid is resized. Its text was not changed, so the cell
    // must still hold "201" at the end of the test.
    w.Text1_LostFocus();

    // With a vertical scroll bar both start columns get narrower.
    EXPECT_FALSE(w.hasvscroll(w.MSFGd1));
    w.MSFGd1->resize(w.MSFGd1->width(), 90);
    // The widths are worked out anew here, because the scroll bar takes away room that the columns
    // had shared before.
    w.setcols();
    EXPECT_TRUE(w.hasvscroll(w.MSFGd1));
    EXPECT_LT(g->colWidth(stzdblbh::StartCol), each);
    EXPECT_EQ(g->colWidth(stzdblbh::WomenCol), g->colWidth(stzdblbh::StartCol));

    setSeparate(w, false);
    EXPECT_EQ(g->textMatrix(0, stzdblbh::StartCol), "起始号码");
    EXPECT_EQ(g->textMatrix(0, stzdblbh::WomenCol), "");
    EXPECT_EQ(g->colWidth(stzdblbh::WomenCol), 0);
    EXPECT_EQ(g->textMatrix(2, stzdblbh::WomenCol), "201");
    EXPECT_TRUE(s.log().empty());
}

TEST_F(Ranges, EditorOpensOnlyOverAStartCell)
{
    struct Case {
        const char *name;
        int col;
        bool separate;
        bool opens;
    };
    const Case cases[] = {
        {"start", stzdblbh::StartCol, false, true},
        {"class label", stzdblbh::LabelCol, false, false},
        {"hidden grade id", stzdblbh::GradeCol, false, false},
        {"hidden class number", stzdblbh::ClassCol, false, false},
        {"women's column in common numbering", stzdblbh::WomenCol, false, false},
        {"women's column in separate numbering", stzdblbh::WomenCol, true, true},
        {"men's column in separate numbering", stzdblbh::StartCol, true, true},
    };
    for (const Case &c : cases) {
        // A new window for each case, so an editor left open by one case cannot pass for an opened
        // one in the next.
        stzdblbh w(nullptr);
        setSeparate(w, c.separate);
        // The text goes into the very column that is clicked, even a label or hidden one. An
        // editor that opened there by mistake would have something to show.
        w.MSFGd1->setTextMatrix(2, c.col, "123");
        click(w, 2, c.col);
        EXPECT_EQ(!w.Text1->isHidden(), c.opens) << c.name;
        if (!c.opens)
            continue;
        EXPECT_EQ(w.Text1->text(), "123") << c.name;
        EXPECT_EQ(w.Text1->selectedText(), "123") << c.name;
        // Laid over the cell, slightly smaller.
        const QRect cell = w.MSFGd1->cellRect(2, c.col);
        // The cell is given in the coordinates of the grid and the editor in those of the window,
        // so the cell is moved over before the two are compared.
        const QRect over(w.MSFGd1->mapTo(&w, cell.topLeft()), cell.size());
        EXPECT_TRUE(over.contains(w.Text1->geometry())) << c.name;
        EXPECT_LT(w.Text1->width(), cell.width()) << c.name;
    }

    // An empty grid (no current meet) has no cell to edit.
    Module1::ydhid = 0;
    stzdblbh empty(nullptr);
    EXPECT_EQ(empty.MSFGd1->rows(), 1);
    empty.MSFGd1_Click();
    EXPECT_TRUE(empty.Text1->isHidden());
}

TEST_F(Ranges, EditorOpensUnderALeftClickOnly)
{
    // Real mouse events need a window on the screen with its cells laid out, hence the wait before
    // the first click.
    stzdblbh w(nullptr);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    FlexGrid *g = w.MSFGd1;
    // A row number equal to rows() stands for a point one row height below the last row. The click
    // goes to the child widget found there, with the point converted to its coordinates. The
    // assertion leaves just this lambda, not the whole test.
    const auto mouse = [&](Qt::MouseButton button, int r) {
        const QRect last = g->cellRect(g->rows() - 1, stzdblbh::StartCol);
        const QPoint p = r < g->rows() ? g->cellRect(r, stzdblbh::StartCol).center()
                                       : QPoint(last.center().x(), last.bottom() + last.height());
        QWidget *widget = g->childAt(p);
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, button, {}, widget->mapFrom(g, p));
    };
    // Gives the row whose start cell lies under the middle of the editor, 0 when the editor is
    // hidden, and -1 when it is open over no start cell.
    const auto editing = [&]() -> int {
        if (w.Text1->isHidden())
            return 0;
        for (int r = 1; r < g->rows(); ++r)
            if (g->cellRect(r, stzdblbh::StartCol).contains(g->mapFrom(&w, w.Text1->geometry().center())))
                return r;
        return -1;
    };
    // The current cell starts on row 1 while the click goes to row 3. An editor opened over the
    // old current cell would show as 1.
    g->setRow(1);
    g->setCol(stzdblbh::StartCol);
    mouse(Qt::LeftButton, 3);
    EXPECT_EQ(editing(), 3);
    // Another button, or a click below the last row, leaves the editor
    // (storing its text) and opens it nowhere.
    w.Text1->setText("5");
    mouse(Qt::RightButton, 4);
    EXPECT_EQ(editing(), 0);
    EXPECT_EQ(g->textMatrix(3, stzdblbh::StartCol), "5");
    mouse(Qt::LeftButton, 2);
    EXPECT_EQ(editing(), 2);
    mouse(Qt::LeftButton, g->rows());
    EXPECT_EQ(editing(), 0);
    mouse(Qt::MiddleButton, 2);
    EXPECT_EQ(editing(), 0);
}

TEST_F(Ranges, EditorTakesDigitsMovesOnEnterAndStoresOnLosingFocus)
{
    stzdblbh w(nullptr);
    const FlexGrid *g = w.MSFGd1;
    click(w, 1, stzdblbh::StartCol);
    // Letters are ignored, a full stop only after some text.
    typeKeys(w, ".1a2.b5");
    // Traced key by key: the first stop is refused on empty text, 1 is taken, a is ignored, 2 and
    // the stop are taken, b is ignored and 5 is taken.
    EXPECT_EQ(w.Text1->text(), "12.5");
    key(w, Qt::Key_Backspace, "\b");
    EXPECT_EQ(w.Text1->text(), "12.");
    w.Text1->clear();
    // Seven digits are typed, but the length limit of 6 drops the last one.
    typeKeys(w, "1234567");
    EXPECT_EQ(w.Text1->text(), "123456");
    // setText() gets round the key filter, which lets the blanks in. The cell receives "7", so
    // they are cut off when the text is stored.
    w.Text1->setText(" 7 ");
    enter(w);
    EXPECT_EQ(g->textMatrix(1, stzdblbh::StartCol), "7");
    EXPECT_TRUE(w.Text1->text().isEmpty());  // not stored by the Enter
    // Enter moved to the next row and made it the current cell.
    EXPECT_EQ(g->row(), 2);
    EXPECT_EQ(g->col(), stzdblbh::StartCol);
    EXPECT_FALSE(w.Text1->isHidden());

    // Losing the focus stores the text that differs from the cell.
    w.MSFGd1->setTextMatrix(5, stzdblbh::StartCol, "55");
    // The editor serves row 2, where the last Enter took it, and not row 5, whose text was set
    // from outside. So 88 must end up in row 2.
    typeKeys(w, "88");
    w.Text1_LostFocus();
    EXPECT_EQ(g->textMatrix(2, stzdblbh::StartCol), "88");
    EXPECT_TRUE(w.Text1->isHidden());

    // The next Enter goes on to the cell the editor serves, whose text it
    // takes selected; Enter on the last row hides the editor.
    click(w, 5, stzdblbh::StartCol);
    EXPECT_EQ(w.Text1->selectedText(), "55");
    enter(w);
    EXPECT_EQ(g->row(), 6);
    typeKeys(w, "9");
    enter(w);
    EXPECT_EQ(g->textMatrix(6, stzdblbh::StartCol), "9");
    EXPECT_TRUE(w.Text1->isHidden());

    // Separate numbering: men's cell, women's cell, next row's men's cell;
    // the women's cell of the last row hides the editor.
    setSeparate(w, true);
    click(w, 5, stzdblbh::StartCol);
    // The click selected the old text "55", so the typed 1 replaces it rather than being added to
    // it.
    typeKeys(w, "1");
    enter(w);
    EXPECT_EQ(g->row(), 5);
    EXPECT_EQ(g->col(), stzdblbh::WomenCol);
    typeKeys(w, "2");
    enter(w);
    EXPECT_EQ(g->row(), 6);
    EXPECT_EQ(g->col(), stzdblbh::StartCol);
    EXPECT_EQ(w.Text1->text(), "9");
    // The text "9" is unchanged, yet Enter must still go on from the men's to the women's cell,
    // and the cell must keep its 9.
    enter(w);
    typeKeys(w, "3");
    enter(w);
    EXPECT_TRUE(w.Text1->isHidden());
    EXPECT_EQ(g->textMatrix(5, stzdblbh::StartCol), "1");
    EXPECT_EQ(g->textMatrix(5, stzdblbh::WomenCol), "2");
    EXPECT_EQ(g->textMatrix(6, stzdblbh::StartCol), "9");
    EXPECT_EQ(g->textMatrix(6, stzdblbh::WomenCol), "3");
}

TEST_F(Ranges, CommonNumberingGivesEveryAthleteABibAndCloses)
{
    // Women registered first: common numbering still takes the men first.
    const int wuW = athlete(wu, 1, 2, "五女1");
    const int wuM1 = athlete(wu, 1, 1, "五男1");
    const int wuM2 = athlete(wu, 1, 1, "五男2");
    const int y1M = athlete(chuyi, 1, 1, "一一男", "777");  // an earlier bib is replaced
    const int y1W = athlete(chuyi, 1, 2, "一一女");
    const int y3a = athlete(chuyi, 3, 2, "一三女1");
    const int y3b = athlete(chuyi, 3, 2, "一三女2");
    const int y3c = athlete(chuyi, 3, 2, "一三女3");
    const int e1 = athlete(chuer, 1, 1, "二一男");
    const int e2a = athlete(chuer, 2, 1, "二二男1");
    const int e2b = athlete(chuer, 2, 1, "二二男2");
    // A closed meet is numbered all the same.
    db().exec("UPDATE DAKZ7 SET KZ23 = 1 WHERE KZ20 = ?", {meet});
    // Progress 40 and state 1 are set on purpose to differ from the 100 and 2 expected after a
    // full numbering.
    Module1::ydhclosed = true;
    Module1::bmjindu = 40;
    Module1::bhzt = 1;

    Script s;
    // Common numbering shows no box for the ranges, so the success box is the one box to answer.
    okays(s, 1);
    stzdblbh w(nullptr);
    type(w, {{"五年级", "0001/abc"},  // the hidden women's text is ignored
             {"初一(1)班", "12.5"},
             {"初一(2)班", "20"},  // no athlete: one number, nothing written
             {"初一(3)班", "998"},
             {"初二(1)班", "4.5"},
             {"初二(2)班", "9999"}});
    w.Command1_Click();
    EXPECT_EQ(s.messages(), QStringList{success});
    // 五年级 gives its men 1 and 2 and its woman 3, in width 4. "12.5" starts at 12 in width 4, "4.5"
    // at 4 in width 3. 初一(3)班 runs 998, 999, 1000 and 初二(2)班 9999, 10000: the four-digit limit
    // applies to the typed start, not to the end of the range.
    const std::pair<int, const char *> expected[] = {
        {wuM1, "0001"}, {wuM2, "0002"}, {wuW, "0003"}, {y1M, "0012"},  {y1W, "0013"},  {y3a, "998"},
        {y3b, "999"},   {y3c, "1000"},  {e1, "004"},   {e2a, "9999"}, {e2b, "10000"},
    };
    for (const auto &[id, text] : expected)
        EXPECT_EQ(bib(id), text) << id;
    EXPECT_EQ(Module1::bmjindu, 100);
    EXPECT_EQ(Module1::bhzt, 2);
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST_F(Ranges, SeparateNumberingShowsEachClassRangesAndGivesEachSexItsWidth)
{
    // The woman is registered between the two men. The men must still get neighbouring numbers, 2
    // and 3, from their own range.
    const int m1 = athlete(wu, 1, 1, "五男1");
    const int f1 = athlete(wu, 1, 2, "五女1");
    const int m2 = athlete(wu, 1, 1, "五男2");
    const int ym = athlete(chuyi, 1, 1, "一一男");
    const int yf1 = athlete(chuyi, 1, 2, "一一女1");
    const int yf2 = athlete(chuyi, 1, 2, "一一女2");

    Script s;
    // Six boxes show the ranges of the six classes, then one reports success.
    okays(s, 7);
    stzdblbh w(nullptr);
    setSeparate(w, true);
    // "1.5" rounds to 2 and has three characters, so the men get 002 and 003; "0101" gives the
    // women width 4. The last four classes have no athletes but still take one number for each
    // sex, so their starts must all differ.
    type(w, {{"五年级", "1.5/0101"},
             {"初一(1)班", "201/0301"},
             {"初一(2)班", "30/31"},
             {"初一(3)班", "32/33"},
             {"初二(1)班", "34/35"},
             {"初二(2)班", "36/37"}});
    w.Command1_Click();
    EXPECT_EQ(s.messages(), (QStringList{"2-3   101-101", "201-201   301-302", "30-30   31-31", "32-32   33-33",
                                         "34-34   35-35", "36-36   37-37", success}));
    EXPECT_EQ(bib(m1), "002");
    EXPECT_EQ(bib(m2), "003");
    EXPECT_EQ(bib(f1), "0101");
    EXPECT_EQ(bib(ym), "201");
    EXPECT_EQ(bib(yf1), "0301");
    EXPECT_EQ(bib(yf2), "0302");
    EXPECT_EQ(Module1::bhzt, 2);
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

// 五年级 holds 30 athletes (20 men, 10 women): from 101 it needs 101 to 130.
class OverlapRanges : public Ranges {
protected:
    void SetUp() override
    {
        Ranges::SetUp();
        // The first 20 are men, so in common numbering the order of ids is also the order of the
        // bibs: ids[0] gets 101 and ids[29] gets 130. The two athletes of 初一(1)班 follow at 30 and
        // 31.
        for (int i = 1; i <= 30; ++i)
            ids.push_back(athlete(wu, 1, i <= 20 ? 1 : 2, QStringLiteral("五%1").arg(i)));
        ids.push_back(athlete(chuyi, 1, 1, "一一男"));
        ids.push_back(athlete(chuyi, 1, 2, "一一女"));
    }
    std::vector<int> ids;
};

TEST_F(OverlapRanges, TouchingRangesAreAccepted)
{
    Script s;
    okays(s, 1);
    stzdblbh w(nullptr);
    type(w, goodStarts());
    w.Command1_Click();
    EXPECT_EQ(s.messages(), QStringList{success});
    EXPECT_EQ(bib(ids[0]), "101");
    EXPECT_EQ(bib(ids[29]), "130");
    EXPECT_EQ(bib(ids[30]), "131");
    EXPECT_EQ(bib(ids[31]), "132");
}

TEST_F(OverlapRanges, BadRangesAreRefusedAndChangeNothing)
{
    // Gives everybody a bib first, so that a refusal that cleared or changed bibs would show in
    // the image.
    kz::test::numberAthletes(meet);
    struct Case {
        const char *name;
        bool separate;
        std::map<QString, QString> change;
        QStringList messages;
    };
    const QString conflict = QStringLiteral("号段区间不足以分配给该班学生，该班已报");
    // The range boxes of a set without conflict: 20 men from 101, 10 women from 121, one of each
    // in 初一(1)班, and a single number per sex for the classes without athletes.
    const QStringList boxes{"101-120   121-130", "131-131   132-132", "140-140   141-141",
                            "150-150   151-151", "160-160   161-161", "170-170   171-171"};
    // 五年级 ends at 101 + 30 - 1 = 130, so a start of 130 meets its last number and 111 lies inside.
    // With 131/131 the one man and one woman of 初一(1)班 share a number, which is found after all
    // six boxes; the count of 1 is that of the men.
    const Case cases[] = {
        {"letters", false, {{"初一(2)班", "1a"}}, {"初一(2)班号段中必须为数字,且不能为空。"}},
        {"empty", false, {{"初二(2)班", ""}}, {"初二(2)班号段中必须为数字,且不能为空。"}},
        {"five characters", false, {{"初一(3)班", "10000"}}, {"初一(3)班号段最高只能为四位数！"}},
        {"zero", false, {{"初二(1)班", "0"}}, {"号码必须大于0；"}},
        {"overlap", false, {{"初一(1)班", "130"}}, {"五年级" + conflict + "30人!"}},
        {"inside", false, {{"初二(2)班", "111"}}, {"五年级" + conflict + "30人!"}},
        // Separate numbering: every row's box, then the conflict.
        {"separate, men and women of one class", true,
         {{"五年级", "101/121"}, {"初一(1)班", "131/131"}, {"初一(2)班", "140/141"}, {"初一(3)班", "150/151"},
          {"初二(1)班", "160/161"}, {"初二(2)班", "170/171"}},
         QStringList(boxes.mid(0, 1)) << "131-131   131-131" << boxes.mid(2) << "初一(1)班" + conflict + "1人!"},
        // A bad row ends the check after the boxes of the rows before it.
        {"separate, bad third row", true,
         {{"五年级", "101/121"}, {"初一(1)班", "131/132"}, {"初一(2)班", "140/"}},
         {boxes[0], boxes[1], "初一(2)班号段中必须为数字,且不能为空。"}},
    };
    for (const Case &c : cases) {
        // Set anew for each case, since a value changed by one case would otherwise carry over to
        // the next.
        Module1::bmjindu = 60;
        Module1::bhzt = 2;
        const QByteArray before = image();
        Script s;
        okays(s, static_cast<int>(c.messages.size()));
        stzdblbh w(nullptr);
        setSeparate(w, c.separate);
        // The good starts come first and the change is typed over them, so the named cells alone
        // differ from a set that would be accepted.
        type(w, goodStarts());
        type(w, c.change);
        w.Command1_Click();
        EXPECT_EQ(s.messages(), c.messages) << c.name;
        EXPECT_EQ(image(), before) << c.name;
        EXPECT_EQ(Module1::bmjindu, 60) << c.name;
        EXPECT_EQ(Module1::bhzt, 2) << c.name;
        // The window stays open with the typed texts.
        EXPECT_EQ(w.result(), 0) << c.name;
        for (const auto &[label, text] : c.change)
            EXPECT_EQ(w.MSFGd1->textMatrix(rowOf(w, label), stzdblbh::StartCol), text.section('/', 0, 0)) << c.name;
    }
}

TEST_F(OverlapRanges, NumberingCountsAgainWhenItWrites)
{
    // The check counted one athlete in 初一(1)班 (as if the web server added
    // the second after it): counted again, 131-132 meets 初一(2)班 at 132.
    std::vector<reg::RangeRow> rows;
    // The rows are put together from the data file by hand, so that the counts can be altered
    // between the check and the write.
    for (const auto &c : reg::listClasses(db(), meet)) {
        reg::RangeRow r;
        r.gradeId = c.gradeId;
        r.classNo = c.classNo;
        r.label = c.label;
        r.men = reg::countAthletes(db(), meet, c.gradeId, c.classNo, 1);
        r.women = reg::countAthletes(db(), meet, c.gradeId, c.classNo, 2);
        r.start = goodStarts().at(c.label);
        rows.push_back(r);
    }
    // The row now claims one athlete, who takes just 131. With the next class at 132 the check
    // accepts the rows, though the data file holds two athletes for this class.
    rows[1].women = 0;
    rows[2].start = "132";
    ASSERT_FALSE(reg::checkRanges(rows, false).refusal);
    const QByteArray before = image();
    const auto result = reg::numberRanges(db(), meet, rows, false);
    EXPECT_EQ(result.outcome, reg::RangeOutcome::Refused);
    // The 2 in the message is the fresh count from the data file, not the 1 handed over in the
    // row.
    EXPECT_EQ(reg::rangeNumberingText(result), "初一(1)班号段区间不足以分配给该班学生，该班已报2人!");
    EXPECT_EQ(image(), before);
}

TEST_F(OverlapRanges, AFailedWriteLeavesEveryBibAsItWas)
{
    kz::test::numberAthletes(meet);
    // Bib 132 (初一(1)班's second athlete) cannot be written: the bibs of
    // 五年级 written before it must not stay.
    db().exec("CREATE TRIGGER stopbib BEFORE UPDATE OF KZ50 ON DAKZ15 WHEN NEW.KZ50 = '132' "
              "BEGIN SELECT RAISE(ABORT, 'stopped'); END");
    Module1::bhzt = 1;
    // Taken after the trigger is in place, so creating the trigger does not count as a change.
    const QByteArray before = image();
    Script s;
    okays(s, 1);
    stzdblbh w(nullptr);
    type(w, goodStarts());
    w.Command1_Click();
    ASSERT_EQ(s.messages().size(), 1);
    EXPECT_TRUE(s.messages()[0].startsWith("写入运动员号码时数据文件出错，未更改任何号码。"));
    EXPECT_EQ(image(), before);
    EXPECT_EQ(Module1::bhzt, 1);
    EXPECT_EQ(w.result(), 0);
}

TEST_F(Ranges, NothingToNumberSaysSoAndSetsNoState)
{
    struct Case {
        const char *name;
        bool noMeet;
        QString message;
    };
    // In the first case there is no row to check. In the second the starts are good and pass the
    // check, but the classes hold nobody.
    const Case cases[] = {
        {"empty grid", true, "当前运动会没有可以编排号码的班级，未分配任何号码！"},
        {"no athlete", false, "当前运动会还没有运动员，未分配任何号码！"},
    };
    for (const Case &c : cases) {
        Module1::ydhid = c.noMeet ? 0 : meet;
        Module1::bmjindu = 0;
        Module1::bhzt = 0;
        const QByteArray before = image();
        Script s;
        okays(s, 1);
        stzdblbh w(nullptr);
        // The empty grid gets no starts, because rowOf() would fail the test for a label it cannot
        // find.
        type(w, c.noMeet ? std::map<QString, QString>{} : goodStarts());
        w.Command1_Click();
        EXPECT_EQ(s.messages(), QStringList{c.message}) << c.name;
        EXPECT_EQ(Module1::bmjindu, 0) << c.name;
        EXPECT_EQ(Module1::bhzt, 0) << c.name;
        EXPECT_EQ(image(), before) << c.name;
        EXPECT_EQ(w.result(), 0) << c.name;
    }
}

TEST_F(Ranges, AthletesOutsideTheGridAreReportedNeverDuplicated)
{
    // 高一 belongs to a grade group the meet does not contest.
    kz::test::addGradeGroups({kz::test::GroupSetup("高中", {{"高一", "高一", 2}})});
    const int gaoyi = kz::test::gradeId("高一");
    const int inside = athlete(chuyi, 1, 1, "一一男");
    const int inside2 = athlete(chuyi, 1, 2, "一一女");

    // Without a bib: the others are numbered, the user is told who still
    // lacks one, and the states follow the file (some numbered).
    {
        const int above = athlete(chuyi, 4, 1, "四班生");  // class above the grade's 3
        const int outside = athlete(gaoyi, 1, 2, "高一生");
        // Starts from zero so that the state 1 seen below can only come from this partial
        // numbering.
        Module1::bmjindu = 0;
        Module1::bhzt = 0;
        Script s;
        okays(s, 1);
        stzdblbh w(nullptr);
        type(w, goodStarts());
        w.Command1_Click();
        EXPECT_EQ(s.messages(), QStringList{"已给2名运动员分配号码，但以下2名运动员不属于表中的任何班级，仍然没有号码：\n"
                                            "初一(4)班 四班生\n高一(1)班 高一生\n"
                                            "请检查年级的班级数与竞赛组设置后重新编排。"});
        EXPECT_EQ(bib(inside), "131");
        EXPECT_EQ(bib(inside2), "132");
        EXPECT_EQ(bib(above), "<null>");
        EXPECT_EQ(Module1::bhzt, 1);
        EXPECT_NE(Module1::bmjindu, 100);
        EXPECT_EQ(w.result(), QDialog::Rejected);
        // Takes both outside athletes away, so the next block has just the one it adds itself.
        db().exec("DELETE FROM DAKZ15 WHERE KZ57 IN (?, ?)", {above, outside});
    }
    // Keeping a bib just given to another athlete: refused, nothing written.
    {
        // The bib is written with four digits, while the range would give 132 in width 3. The
        // texts differ but the number is the same, and that is enough to refuse.
        const int above = athlete(chuyi, 4, 1, "四班生", "0132");
        // The block above left 131 and 132 in the file, the very bibs this run would give. With
        // 900 in their place a wrong write changes the image and is noticed.
        db().exec("UPDATE DAKZ15 SET KZ50 = '900' WHERE KZ57 IN (?, ?)", {inside, inside2});
        Module1::bhzt = 1;
        const QByteArray before = image();
        Script s;
        okays(s, 1);
        stzdblbh w(nullptr);
        type(w, goodStarts());
        w.Command1_Click();
        EXPECT_EQ(s.messages(),
                  QStringList{"初一(4)班 四班生不在表中的任何班级，保留原号码0132，与本次分配的号码重复，请调整号码段！"});
        EXPECT_EQ(image(), before);
        EXPECT_EQ(Module1::bhzt, 1);
        EXPECT_EQ(w.result(), 0);
        // A kept bib no range gives is fine: every athlete has a bib.
        db().exec("UPDATE DAKZ15 SET KZ50 = '0500' WHERE KZ57 = ?", {above});
        okays(s, 1);
        // Drops the boxes of the refused press from the log, so the next comparison sees the
        // second press alone.
        s.clear();
        // The same window is pressed again without typing: the refusal left it open with its
        // starts. 0500 lies outside every range, so the athlete keeps it and nobody is left
        // without a bib.
        w.Command1_Click();
        EXPECT_EQ(s.messages(), QStringList{success});
        EXPECT_EQ(bib(above), "0500");
        EXPECT_EQ(Module1::bhzt, 2);
        EXPECT_EQ(Module1::bmjindu, 100);
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
}

// Task 5 hands a manual meet to the window, and its fill-in follows: the
// athletes the ranges leave out get their bibs from it, and the one box
// says so once they have them.
TEST_F(Ranges, TheNumberingTaskSaysWhatItsFillInGaveTheAthletesTheRangesLeftOut)
{
    // With this setting makehaoma() opens the range window, which the step below then drives.
    db().exec("UPDATE DAKZ9 SET KZ19 = 3 WHERE KZ0 = 1");
    const int inside = athlete(chuyi, 1, 1, "一一男");
    const int above = athlete(chuyi, 4, 1, "四班生");  // class above the grade's 3
    Module1::bmjindu = 0;
    Module1::bhzt = 0;
    // Stands in for the user while the window is open. The cast holds because the range window is
    // the one dialog this step is queued for. The same step is used for both runs.
    const auto numberFromGoodStarts = kz::ui::modal([](QDialog &d) {
        auto &w = static_cast<stzdblbh &>(d);
        type(w, goodStarts());
        w.Command1_Click();
        return w.result();
    });
    Script s;
    s << numberFromGoodStarts;
    // One Ok is enough: the window's result and the fill-in are reported together in a single box
    // after both are done.
    okays(s, 1);
    kz::task::QuietContext context;
    applyNumbering(reg::makehaoma(context, {&db(), Module1::ydhid, Module1::bhzt, 1}));
    EXPECT_EQ(s.messages(), QStringList{"已按号码段给1名运动员分配号码；以下1名运动员不属于表中的任何班级，已自动补充号码：\n"
                                        "初一(4)班 四班生 001\n"
                                        "如需按号码段编号，请检查年级的班级数与竞赛组设置后重新编排。"});
    // The range gave 131 to the athlete in the grid. The fill-in afterwards gave 001 to the one
    // left out, so both have a bib and the state reaches 2.
    EXPECT_EQ(bib(inside), "131");
    EXPECT_EQ(bib(above), "001");
    EXPECT_EQ(Module1::bhzt, 2);
    EXPECT_EQ(Module1::bmjindu, 100);

    // Ranges that number nobody: no fill-in follows, and the window's
    // account is given as it stands.
    db().exec("DELETE FROM DAKZ15 WHERE KZ57 = ?", {inside});
    // Leaves a single athlete, outside the grid and without a bib, so the ranges have nobody to
    // number.
    db().exec("UPDATE DAKZ15 SET KZ50 = NULL WHERE KZ57 = ?", {above});
    Module1::bhzt = 0;
    s.clear();
    s << numberFromGoodStarts;
    okays(s, 1);
    applyNumbering(reg::makehaoma(context, {&db(), Module1::ydhid, Module1::bhzt, 1}));
    EXPECT_EQ(s.messages(), QStringList{"已给0名运动员分配号码，但以下1名运动员不属于表中的任何班级，仍然没有号码：\n"
                                        "初一(4)班 四班生\n"
                                        "请检查年级的班级数与竞赛组设置后重新编排。"});
    // A null here shows that the fill-in did not run this time, and the state stays 0 because
    // nobody was numbered.
    EXPECT_EQ(bib(above), "<null>");
    EXPECT_EQ(Module1::bhzt, 0);
}

TEST_F(Ranges, TheWindowTellsWhetherItNumbered)
{
    // 009 is an earlier bib. It must stay when the window is just closed and give way to 140, the
    // start of 初一(2)班, when the numbering is done.
    const int a = athlete(chuyi, 2, 1, "一二男", "009");
    // Shown as the manual numbering's launcher shows it: accepted only when
    // it numbered.
    const auto numberByRanges = [] {
        stzdblbh w(nullptr);
        return kz::ui::showModal(w) == QDialog::Accepted;
    };
    // Makes the step that acts for the user: both ways type the same starts, so pressing the
    // button or closing the window is the one difference between the two runs.
    const auto drive = [](bool number) {
        return [number](QDialog &d) {
            auto &w = static_cast<stzdblbh &>(d);
            type(w, goodStarts());
            if (number) {
                w.Command1_Click();
            } else {
                // The window is shown first so that close() has an open window to close.
                w.show();
                w.close();  // the close box
            }
            return w.result();
        };
    };

    // The close box after typing writes nothing and sets no state.
    Module1::bhzt = 1;
    const QByteArray before = image();
    {
        Script s;
        s << kz::ui::modal(drive(false));
        EXPECT_FALSE(numberByRanges());
        // The one log entry is the range window itself, known by its title. No message box may
        // follow when the user just closes it.
        ASSERT_EQ(s.log().size(), 1u);
        EXPECT_EQ(s.log()[0].text, "手工编排学生号码");
    }
    EXPECT_EQ(image(), before);
    EXPECT_EQ(bib(a), "009");
    EXPECT_EQ(Module1::bhzt, 1);

    Script s;
    s << kz::ui::modal(drive(true));
    // Queued after the step for the window, because the success box comes up while that step is
    // pressing the button.
    okays(s, 1);
    EXPECT_TRUE(numberByRanges());
    EXPECT_EQ(bib(a), "140");
    EXPECT_EQ(Module1::bhzt, 2);
}

}  // namespace
}  // namespace ranges_test
