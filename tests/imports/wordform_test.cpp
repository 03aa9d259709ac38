// The Word registration form: written for every class of a meet, filled in
// through the document layer, read back into the same athletes and entries,
// also after LibreOffice has opened and saved the forms; and the forms the
// import refuses. Every message names its form.
#include "importfixture.h"

#include "imports/plugin.h"
#include "imports/wordform.h"
#include "platform/word/package.h"
#include "platform/word/word.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <deque>

#include <gtest/gtest.h>

namespace wordform_test {
namespace {

using kz::test::overwriteQuestion;
using kz::test::Recorder;

struct Slot {
    QString name;         // as typed; "" a free slot
    QStringList typed;    // cells as typed, individual then team
    int individual = 0;   // how many of typed are individual cells
    QStringList expected; // the entries stored
};

struct FilledClass {
    QString grade;
    int classNo = 1;
    QString label;  // the form's class cell
    QString leaders;
    std::vector<Slot> men, women;
};

class WordForms : public kz::test::ImportTest {
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        // Women take fewer athletes than men: each athlete table is laid out
        // and read with its own sex's limits.
        db().exec("UPDATE DAKZ6 SET KZ106 = 3 WHERE KZ99 = ? AND KZ105 = 2", {meet});
        kz::task::clearTasks();
        kz::imports::plugIn();
    }

    void writeForms(const QString &folder, Recorder &r)
    {
        kz::task::QuietContext context;
        kz::task::findTask<kz::task::RegistrationForms>()
            ->run(context, kz::task::RegistrationFormsInput{&db(), meet, "测试运动会", folder + "/", r.asker()});
    }

    kz::task::RegistrationImportOutput importForms(const QStringList &files, Recorder &r)
    {
        kz::task::QuietContext context;
        const auto out = kz::task::findTask<kz::task::RegistrationFormsImport>()->run(
            context, kz::task::RegistrationImportInput{&db(), meet, files, r.asker()});
        return out.value.value();
    }

    const kz::imports::FormGroup &group()
    {
        groups = kz::imports::formGroups(db(), meet);
        return groups.at(0);
    }

    // The form of a class as the writer makes it, filled in and saved.
    QString fill(const QString &folder, const FilledClass &c)
    {
        const auto &g = group();
        kz::imports::FormDocument form =
            kz::imports::buildForm("测试运动会", g, c.grade, c.label, kz::imports::formPage(db()));
        form.tables[0].cell(2, 3).setText(c.leaders);
        const int p = g.limits[0].perAthlete;
        for (int sex = 0; sex < 2; ++sex) {
            const auto &rows = sex == 0 ? c.men : c.women;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const Slot &s = rows[i];
                const int row = static_cast<int>(i) + 2;
                form.tables[static_cast<std::size_t>(sex) + 1].cell(row, 1).setText(s.name);
                for (int k = 0; k < s.typed.size(); ++k) {
                    const int col = k < s.individual ? 2 + k : 2 + p + (k - s.individual);
                    form.tables[static_cast<std::size_t>(sex) + 1].cell(row, col).setText(s.typed[k]);
                }
            }
        }
        const QString path = kz::imports::formPath(folder + "/", c.grade, c.label);
        form.document.save(path);
        return path;
    }

    void expectStored(const std::vector<FilledClass> &classes)
    {
        for (const auto &c : classes) {
            QStringList names;
            for (const auto *rows : {&c.men, &c.women})
                for (const Slot &s : *rows)
                    if (!s.name.isEmpty()) {
                        names << QString(s.name).remove(' ') + (rows == &c.men ? "/1" : "/2");
                        EXPECT_EQ(entries(QString(s.name).remove(' ')), s.expected) << s.name.toStdString();
                    }
            EXPECT_EQ(athletes(c.grade, c.classNo), names) << c.grade.toStdString() << c.classNo;
            EXPECT_EQ(leaders(c.grade, c.classNo), c.leaders);
        }
    }

    std::vector<kz::imports::FormGroup> groups;
};

// Every class of the meet with men and women, free rows, blanks and
// punctuation as people type them, mixed teams copied with their mark, and
// a combined event.
std::vector<FilledClass> filledMeet()
{
    const QStringList combined{"60米[三项全能]", "掷垒球[三项全能]", "立定跳远[三项全能]"};
    std::vector<FilledClass> out;
    const struct {
        QString grade;
        int classNo;
        QString label;
    } classes[] = {{"初一", 1, "(1)班"}, {"初一", 2, "(2)班"}, {"初一", 3, "(3)班"}, {"初二", 1, ""}};
    for (const auto &k : classes) {
        const QString who = k.grade + QString::number(k.classNo);
        FilledClass c{k.grade, k.classNo, k.label, "王老师 " + who, {}, {}};
        QStringList first = QStringList{"100米", "跳远", "4×100米接力", "迎面接力"};
        first.sort();
        QStringList second = QStringList{"100米", "4×100米接力"} + combined;
        second.sort();
        c.men = {
            {who + "男 甲", {"100 米", "跳远；", "4×100米接力", "迎面接力[男女混合]；"}, 2, first},
            {who + "男乙", {"三项全能", "100米", "4×100米接力"}, 2, second},
            {"", {}, 0, {}},
            {who + "男丙", {"跳高"}, 1, {"跳高"}},
        };
        c.women = {
            {who + "女甲", {"跳远", "", "迎面接力"}, 2, {"跳远", "迎面接力"}},
            {"", {}, 0, {}},
            {who + "女乙", {"100米", "跳高", "4×100米接力"}, 2, {"100米", "4×100米接力", "跳高"}},
        };
        out.push_back(c);
    }
    return out;
}

TEST_F(WordForms, OneFormPerClassWithTheLayoutTheImportReads)
{
    const QString folder = kz::test::freshDir("forms");
    Recorder r;
    writeForms(folder, r);
    EXPECT_TRUE(r.told.isEmpty()) << r.told.join("\n").toStdString();
    QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    files.sort();
    QStringList expected{"初一(1)班报名表.docx", "初一(2)班报名表.docx", "初一(3)班报名表.docx", "初二报名表.docx"};
    expected.sort();
    EXPECT_EQ(files, expected);

    const auto doc = kz::word::OpenedDocument::open(folder + "/初一(2)班报名表.docx");
    const auto &t = doc.tables();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].cellText(1, 3), "领队(可多人)");
    EXPECT_EQ(t[0].cellText(2, 1), "初一");
    EXPECT_EQ(t[0].cellText(2, 2), "(2)班");
    // Men: 4 athletes, 2 events each, 2 team columns (the relay and the
    // mixed team); women: 3 athletes.
    EXPECT_EQ(t[1].rows(), 5);
    EXPECT_EQ(t[1].columns(), 5);
    EXPECT_EQ(t[1].cellText(1, 2), "个人单项");
    EXPECT_EQ(t[1].cellText(1, 3), "团体项目");
    EXPECT_EQ(t[2].rows(), 4);
    EXPECT_EQ(kz::imports::formGroups(db(), meet).at(0).eventText,
              "跳高；跳远；100米；三项全能；\r\n   集体比赛：4×100米接力；迎面接力[男女混合]；");

    // A second run leaves every form as it is and says so for each.
    Recorder again;
    writeForms(folder, again);
    ASSERT_EQ(again.told.size(), 8);
    EXPECT_EQ(again.told[0], "文件:“" + folder + "/初一(1)班报名表.docx”已存在!无法生成该班级电子报名表。");
    EXPECT_EQ(again.told[1], "输出" + folder + "/初一(1)班报名表.docx失败!");
}

TEST_F(WordForms, FilledInFormsComeBackAsTheyWereFilledInAlsoAfterLibreOffice)
{
    const QString written = kz::test::freshDir("written");
    Recorder w;
    writeForms(written, w);
    const QString folder = kz::test::freshDir("filled");
    const auto classes = filledMeet();
    QStringList files;
    for (const auto &c : classes) {
        files << fill(folder, c);
        // The filled form is the written one with its cells typed in.
        const auto blank = kz::word::OpenedDocument::open(kz::imports::formPath(written + "/", c.grade, c.label));
        const auto typed = kz::word::OpenedDocument::open(files.back());
        for (std::size_t t = 0; t < 3; ++t) {
            EXPECT_EQ(blank.tables()[t].rows(), typed.tables()[t].rows());
            EXPECT_EQ(blank.tables()[t].columns(), typed.tables()[t].columns());
            EXPECT_EQ(blank.tables()[t].cellText(1, 1), typed.tables()[t].cellText(1, 1));
        }
    }

    Recorder r;
    const auto out = importForms(files, r);
    const QStringList labels{"初一(1)班", "初一(2)班", "初一(3)班", "初二"};
    QStringList told;
    for (int i = 0; i < 4; ++i)
        told << files[i] + "\r\n" + labels[i] + "报名成功！";
    EXPECT_EQ(r.told, told);
    EXPECT_EQ(out.lastStoredClass, "初二");
    EXPECT_TRUE(r.questions.empty());
    expectStored(classes);

    // LibreOffice opens and saves every form; they read back the same.
    const QString saved = kz::test::freshDir("libreoffice");
    ASSERT_TRUE(kz::test::sofficeConvert(kz::test::freshDir("profile"), "docx", saved, files));
    QStringList resaved;
    for (const QString &f : files)
        resaved << saved + "/" + QFileInfo(f).fileName();
    for (const QString &f : resaved)
        ASSERT_TRUE(QFile::exists(f)) << f.toStdString();
    Recorder again;
    again.yes = {true, true, true, true};
    importForms(resaved, again);
    // Each question names its class and form.
    QStringList asked;
    told.clear();
    for (int i = 0; i < 4; ++i) {
        asked << overwriteQuestion(i < 3 ? labels[i] : "初二(1)班", resaved[i]);
        told << resaved[i] + "\r\n" + labels[i] + "报名成功！";
    }
    EXPECT_EQ(again.asked, asked);
    EXPECT_EQ(again.told, told);
    expectStored(classes);
    EXPECT_EQ(count("DAKZ15"), 20);
}

TEST_F(WordForms, TheFormsTheImportRefuses)
{
    const QString folder = kz::test::freshDir("refused");
    FilledClass c{"初一", 1, "(1)班", "", {}, {}};
    c.men = {{"张三", {"跳远", "跳远"}, 2, {}}};
    const QString twice = fill(folder, c);

    kz::word::Document one;
    one.addTable(2, 3);
    one.save(folder + "/one.docx");
    QFile old(folder + "/old.doc");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(512, '\0'));
    old.close();

    c.men = {{"", {"百米"}, 1, {}}};
    const QString empty = fill(kz::test::freshDir("empty"), c);
    Recorder r;
    r.corrections = {kz::launch::NameAnswer{0, false}};
    importForms({folder + "/one.docx", twice, empty}, r);
    EXPECT_EQ(r.told, QStringList({folder + "/one.docx\r\n不是正确的报名表文件!",
                                   twice + "\r\n有男运动员报了多个相同的项目，报名失败。", empty + "报名表为空！"}));
    // The events of a nameless row are resolved before the empty form is
    // refused: the correction dialog asks about them, naming the row.
    ASSERT_EQ(r.questions.size(), 1u);
    EXPECT_EQ(r.questions[0].unknownName, "百米");
    EXPECT_EQ(r.questions[0].athlete, "男运动员报名表第2行（没有填写姓名）");

    Recorder doc;
    importForms({folder + "/old.doc"}, doc);
    ASSERT_EQ(doc.told.size(), 1);
    EXPECT_TRUE(doc.told[0].contains("docx")) << doc.told[0].toStdString();

    // Forms written before the class limit changed no longer fit.
    c.men = {{"张三", {"跳远"}, 1, {}}};
    const QString before = fill(kz::test::freshDir("before"), c);
    db().exec("UPDATE DAKZ6 SET KZ106 = 5 WHERE KZ99 = ? AND KZ105 = 1", {meet});
    Recorder changed;
    importForms({before}, changed);
    EXPECT_EQ(changed.told, QStringList{before + "\r\n报名人数不符，您的表格行数不正确，请重新生成报名表。"});
    EXPECT_EQ(count("DAKZ15"), 0);
}

// The class cell gives the class by its number, full-width digits too; a
// cell that names no class of the grade refuses the form, naming it, for
// read as class 1 it would replace that class's athletes.
TEST_F(WordForms, TheClassCellGivesTheClass)
{
    const QString folder = kz::test::freshDir("class");
    const QString how = "，请用数字写明是初一的几班，如“(1)班”。";
    const QString none = "初一没有“%1”这个班级！请至系统设置中查看此年级有几个班。";
    const struct {
        QString grade;
        QString cell;
        int classNo;   // stored as; 0 refused
        QString told;  // the refusal after the form's path
    } cases[] = {
        {"初一", "(3)班", 3, ""},
        {"初一", "（２）班", 2, ""},
        {"初一", " 初一 (3) 班", 3, ""},
        {"初二", "", 1, ""},  // a grade of one class: its form leaves the cell empty
        {"初二", "(班)", 1, ""},
        {"初二", "(1)班", 1, ""},
        {"初一", "三班", 0, "报名表的班级栏“三班”中没有班级号" + how},
        {"初一", "九班", 0, "报名表的班级栏“九班”中没有班级号" + how},
        {"初一", "", 0, "报名表的班级栏是空的" + how},
        {"初一", " （ ） ", 0, "报名表的班级栏是空的" + how},
        {"初二", "一班", 0, "报名表的班级栏“一班”中没有班级号，请用数字写明是初二的几班，如“(1)班”。"},
        {"初一", "(12345)班", 0, none.arg("(12345)班")},
        {"初一", "(0)班", 0, none.arg("(0)班")},
        {"初一", "（４）班", 0, none.arg("（４）班")},
        {"初二", "(2)班", 0, "初二没有“(2)班”这个班级！请至系统设置中查看此年级有几个班。"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.cell.toStdString());
        FilledClass c{k.grade, k.classNo, k.cell, "", {}, {}};
        c.men = {{"", {}, 0, {}}, {"李四", {"100", "跳远"}, 2, {"100米", "跳远"}}};
        const QString path = fill(folder, c);
        Recorder r;
        if (k.classNo > 0)
            r.corrections = {kz::launch::NameAnswer{0, false}};
        importForms({path}, r);
        if (k.classNo > 0) {
            // 李四's "100" is asked about, with 100米 shown first.
            ASSERT_EQ(r.questions.size(), 1u);
            EXPECT_EQ(r.questions[0].unknownName, "100");
            EXPECT_EQ(r.questions[0].candidates.value(r.questions[0].preselected), "100米");
            EXPECT_EQ(athletes(k.grade, k.classNo), QStringList{"李四/1"});
            EXPECT_EQ(entries("李四"), QStringList({"100米", "跳远"}));
        } else {
            EXPECT_EQ(r.told, QStringList{path + "\r\n" + k.told});
            EXPECT_TRUE(r.questions.empty());
            EXPECT_EQ(count("DAKZ15"), 0);
        }
        QFile::remove(path);
        db().exec("DELETE FROM DAKZ15");
        db().exec("DELETE FROM DAKZ3");
    }
}

// Several forms of classes that have athletes: each question names its
// class and form, a class is asked about once per import (its answer holds
// for its later forms), and so is an unknown event name.
TEST_F(WordForms, EachClassAndUnknownNameIsAskedAboutOncePerImport)
{
    const auto form = [&](const QString &dir, int classNo, const QString &name) {
        return fill(kz::test::freshDir(dir), {"初一", classNo, QString("(%1)班").arg(classNo), "", {{name, {"百米"}, 1, {}}}, {}});
    };
    for (int k = 1; k <= 3; ++k)
        kz::test::addAthlete(meet, kz::test::gradeId("初一"), k, 1, QString("老%1").arg(k));
    const QString a = form("a", 1, "甲"), b = form("b", 1, "乙"), c = form("c", 2, "丙"), d = form("d", 3, "丁"),
                  e = form("e", 2, "戊");
    Recorder r;
    r.corrections = {kz::launch::NameAnswer{0, false}};  // 百米 is 100米
    r.yes = {true, false, true};
    const auto out = importForms({a, b, c, d, e}, r);
    EXPECT_EQ(r.asked, QStringList({overwriteQuestion("初一(1)班", a), overwriteQuestion("初一(2)班", c),
                                    overwriteQuestion("初一(3)班", d)}));
    EXPECT_EQ(r.questions.size(), 1u);
    EXPECT_EQ(out.storedClasses, 3);
    EXPECT_EQ(r.told, QStringList({a + "\r\n初一(1)班报名成功！", b + "\r\n初一(1)班报名成功！",
                                   d + "\r\n初一(3)班报名成功！"}));
    EXPECT_EQ(athletes("初一", 1), QStringList{"乙/1"});
    EXPECT_EQ(athletes("初一", 2), QStringList{"老2/1"});
    EXPECT_EQ(athletes("初一", 3), QStringList{"丁/1"});
    EXPECT_EQ(entries("丁"), QStringList{"100米"});
}

// A row with events but no name: its events are resolved (the correction
// dialog may open) and count in the limits, but are never stored; a stored
// form names such rows in its success message.
TEST_F(WordForms, ANamelessRowsEventsCountButAreNeverStored)
{
    db().exec("UPDATE DAKZ6 SET KZ138 = '1项'");  // a combined event alone
    const QString folder = kz::test::freshDir("nameless");
    const QString path = kz::imports::formPath(folder + "/", "初一", "(1)班");
    const struct {
        const char *what;
        std::vector<Slot> men, women;
        std::deque<std::optional<kz::launch::NameAnswer>> corrections;
        QStringList told;
        QStringList stored;  // athletes of the class afterwards
    } cases[] = {
        {"a third 100米 in a nameless row passes the per-event limit",
         {{"张三", {"100米"}, 1, {}}, {"李四", {"100米"}, 1, {}}, {"", {"100米"}, 1, {}}},
         {},
         {},
         {path + "\r\n在报名表中发现错误:有项目超出每项限报！"},
         {}},
        {"an unknown event in a nameless row, the correction cancelled",
         {{"张三", {"100米"}, 1, {}}, {"", {"百米"}, 1, {}}},
         {},
         {std::nullopt},
         {path + "\r\n该年级没有“百米”这个个人单项比赛！",
          path + "\r\n在男运动员报名表第3行（没有填写姓名）所报比赛中发现错误的比赛报名项目！"},
         {}},
        {"a combined event and two more in a nameless row",
         {{"张三", {"100米"}, 1, {}}, {"", {"三项全能", "跳远"}, 2, {}}},
         {},
         {},
         {path + "\r\n在报名表中发现错误:有全能运动员（男运动员报名表第3行（没有填写姓名））超出每人限报！"},
         {}},
        {"nameless rows within the limits: stored without them, and named",
         {{"张三", {"100米", "跳远"}, 2, {}}, {"", {}, 0, {}}, {"", {"100米", "4×100米接力"}, 1, {}}},
         {{"", {"跳高"}, 1, {}}, {"王芳", {"跳高"}, 1, {}}},
         {},
         {path + "\r\n初一(1)班报名成功！\r\n以下各行没有填写姓名，所报项目未导入：男运动员报名表第4行、女运动员报名表第2行。"},
         {"张三/1", "王芳/2"}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        FilledClass c{"初一", 1, "(1)班", "", k.men, k.women};
        ASSERT_EQ(fill(folder, c), path);
        Recorder r;
        r.corrections = k.corrections;
        importForms({path}, r);
        EXPECT_EQ(r.told, k.told);
        // A class stored without its nameless rows is news, not a plain success.
        EXPECT_TRUE(r.done.isEmpty());
        EXPECT_EQ(r.questions.size(), k.corrections.size());
        EXPECT_EQ(athletes("初一", 1), k.stored);
        // Only named athletes' entries: 张三's two and 王芳's one.
        EXPECT_EQ(count("DAKZ3"), k.stored.isEmpty() ? 0 : 3);
        QFile::remove(path);
    }
}

// Names and leaders read from a form pass the rule of the registration
// window that types them, before any event is resolved; a refused one names
// its class and row, and nothing of the class is stored.
TEST_F(WordForms, ImportedNamesAndLeadersPassTheTypedRule)
{
    const QString folder = kz::test::freshDir("names");
    const QString path = kz::imports::formPath(folder + "/", "初一", "(1)班");
    const QString where = path + "\r\n初一(1)班";
    const QString control = "文字中的第%1个字符是换行符、制表符之类的控制字符，无法保存。";
    const QString format = "文字中的第%1个字符是零宽空格、文字方向符之类看不见的格式字符，无法保存。";
    const QString lost = "文字中的第%1个字符是替换符“\uFFFD”，原来的字符已经丢失，无法保存。";
    const QString ten = "一二三四五六七八九十";
    const QString sixOfH = QString::fromUcs4(U"\U00031350\U00031351\U00031352\U00031353\U00031354\U00031355");
    const struct {
        const char *what;
        QString name;  // the second man's name cell
        QString leaders;
        QString told;  // the refusal; "" stored
        QString stored;  // the second man as stored; "" none
    } cases[] = {
        // Shift+Enter in an empty name cell: no athlete, but a nameless row.
        {"a line break alone is an empty cell", "\v", "王老师", "", ""},
        {"line breaks at the ends go", "\v李四\v", "王老师", "", "李四"},
        // Blanks of every kind go, inside too, as on every path.
        {"blanks of every kind go", "\u3000李\u00A0四\u2003", "王老师", "", "李四"},
        {"a name of extension I", "李" + QString::fromUcs4(U"\U0002EBF0"), "王老师", "",
         "李" + QString::fromUcs4(U"\U0002EBF0")},
        {"the longest name and leaders", ten, ten + ten + "一二三四五", "", ten},
        // A name's length is counted in characters, as the user counts them.
        {"a Uyghur name of ten characters", "阿卜杜热合曼·艾买提", "王老师", "", "阿卜杜热合曼·艾买提"},
        {"six characters of extension H", sixOfH, "王老师", "", sixOfH},
        // The name cell is no event cell: its punctuation stays, a paragraph
        // break inside is a line break, and only empty paragraphs around it go.
        {"a dot inside stays", "买买提.艾力", "王老师", "", "买买提.艾力"},
        {"a full-width comma inside stays", "李，四", "王老师", "", "李，四"},
        {"empty paragraphs around the name go", "\r\n李四\r\n", "王老师", "", "李四"},
        {"two paragraphs", "李四\r\n王五", "", where + "男运动员报名表第3行的姓名：" + control.arg(3), ""},
        {"a tab inside", "李\t四", "", where + "男运动员报名表第3行的姓名：" + control.arg(2), ""},
        {"a line break inside", "李\v四", "", where + "男运动员报名表第3行的姓名：" + control.arg(2), ""},
        {"a name of eleven characters", ten + "一", "",
         where + "男运动员报名表第3行的姓名：超过10个字符，太长了，无法保存。", ""},
        {"a zero-width space after the name", "李四\u200B", "", where + "男运动员报名表第3行的姓名：" + format.arg(3), ""},
        {"a replacement mark", "李\uFFFD", "", where + "男运动员报名表第3行的姓名：" + lost.arg(2), ""},
        {"leaders with a tab", "李四", "王老师\t李老师", where + "的领队：" + control.arg(4), ""},
        {"leaders turned round", "李四", "王老师\u202E", where + "的领队：" + format.arg(4), ""},
        {"leaders of 26 characters", "李四", ten + ten + "一二三四五六", where + "的领队：超过25个字符，太长了，无法保存。",
         ""},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        FilledClass c{"初一", 1, "(1)班", k.leaders, {}, {}};
        // An unknown event opens the correction dialog only for a class whose
        // names pass.
        c.men = {{"张三", {"百米"}, 1, {}}, {k.name, {"跳远"}, 1, {}}};
        ASSERT_EQ(fill(folder, c), path);
        Recorder r;
        if (k.told.isEmpty())
            r.corrections = {kz::launch::NameAnswer{0, false}};  // 100米
        importForms({path}, r);
        EXPECT_EQ(r.questions.size(), k.told.isEmpty() ? 1u : 0u);
        if (k.told.isEmpty()) {
            QString success = path + "\r\n初一(1)班报名成功！";
            QStringList stored{"张三/1"};
            if (k.stored.isEmpty())
                success += "\r\n以下各行没有填写姓名，所报项目未导入：男运动员报名表第3行。";
            else
                stored << k.stored + "/1";
            EXPECT_EQ(r.told, QStringList{success});
            EXPECT_EQ(athletes("初一", 1), stored);
            EXPECT_EQ(leaders("初一", 1), k.leaders);
        } else {
            EXPECT_EQ(r.told, QStringList{k.told});
            EXPECT_EQ(count("DAKZ15"), 0);
            EXPECT_EQ(count("DAKZ3"), 0);
            EXPECT_EQ(leaders("初一", 1), "");
        }
        QFile::remove(path);
        db().exec("DELETE FROM DAKZ15");
        db().exec("DELETE FROM DAKZ3");
        db().exec("DELETE FROM DAKZ5");
    }
}

// Files that cannot be read as forms are passed over, and named with the
// reason after the import, so that the user learns which class is missing.
TEST_F(WordForms, UnreadableFormsAreNamedAfterTheImport)
{
    const QString folder = kz::test::freshDir("unreadable");
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(folder + "/" + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    const QString notZip = write("notzip.docx", "这不是Word文档");
    const QString empty = write("empty.docx", QByteArray());
    const QString old = write("old.doc", QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(512, '\0'));
    const kz::imports::FormPage page = kz::imports::formPage(db());
    // Two data cells of a row merged.
    auto merged = kz::imports::buildForm("测试运动会", group(), "初一", "(2)班", page);
    merged.tables[1].cell(2, 1).setText("李四");
    merged.tables[1].cell(3, 2).merge(merged.tables[1].cell(3, 3));
    const QString mergedPath = folder + "/merged.docx";
    merged.document.save(mergedPath);
    // Laid out for one event an athlete where the meet takes two.
    kz::imports::FormGroup one = group();
    one.limits[0].perAthlete = 1;
    one.teamColumns = 0;
    auto narrow = kz::imports::buildForm("测试运动会", one, "初一", "(3)班", page);
    narrow.tables[1].cell(2, 1).setText("王五");
    const QString narrowPath = folder + "/narrow.docx";
    narrow.document.save(narrowPath);
    const QString good = fill(folder, {"初一", 1, "(1)班", "", {{"张三", {"100米"}, 1, {}}}, {}});
    // A name as a broken or hostile program may write it into the XML: a
    // NUL that would cut it, half a character that would come back as "?".
    const auto rawName = [&](const QString &name, const std::string &xml) {
        const QString path = fill(kz::test::freshDir(name), {"初一", 2, "(2)班", "", {{"RAW", {"100米"}, 1, {}}}, {}});
        auto parts = kz::word::detail::readPackage(path);
        for (auto &part : parts)
            if (part.name == "word/document.xml") {
                const auto at = part.data.find(">RAW<");
                EXPECT_NE(at, std::string::npos);
                part.data.replace(at + 1, 3, xml);
            }
        kz::word::detail::writePackage(path, parts);
        return path;
    };
    const QString nul = rawName("nul", "李&#0;四"), half = rawName("half", "李&#xD800;");
    // A form without its grade.
    auto gradeless = kz::imports::buildForm("测试运动会", group(), "", "(3)班", page);
    gradeless.tables[1].cell(2, 1).setText("王五");
    const QString gradelessPath = folder + "/gradeless.docx";
    gradeless.document.save(gradelessPath);

    Recorder r;
    const auto out = importForms({notZip, empty, old, mergedPath, good, narrowPath, nul, half, gradelessPath}, r);
    EXPECT_EQ(out.storedClasses, 1);
    const QString damaged = "：文档“%1”含有无法读取的字符（空字符、半个字符或乱码），已损坏，无法读取。";
    EXPECT_EQ(r.told, QStringList({good + "\r\n初一(1)班报名成功！",
                                   "以下文件不能作为报名表读取，没有导入：\r\n" + notZip +
                                       "：“notzip.docx”不是Word文档（.docx）。\r\n" + empty +
                                       "：“empty.docx”不是Word文档（.docx）。\r\n" + old +
                                       "：“old.doc”是旧版Word文档（.doc），请在Word中另存为.docx格式后再试。\r\n" +
                                       mergedPath + "：报名表中有合并或删除了的单元格。\r\n" + narrowPath +
                                       "：男运动员报名表只有2列，填不下每人限报的项目（需要3列）。\r\n" + nul +
                                       damaged.arg(QFileInfo(nul).fileName()) + "\r\n" + half +
                                       damaged.arg(QFileInfo(half).fileName()) + "\r\n" + gradelessPath +
                                       "：报名表中没有填写年级。"}));
    // The stored class is told as done, the files not read as a refusal: a
    // long list shows the refusal first.
    EXPECT_EQ(r.done, QStringList{good + "\r\n初一(1)班报名成功！"});
    EXPECT_EQ(athletes("初一", 1), QStringList{"张三/1"});
    EXPECT_TRUE(athletes("初一", 2).isEmpty());
    EXPECT_TRUE(athletes("初一", 3).isEmpty());
}

TEST_F(WordForms, AFormOfAGroupWithoutWomenReadsBack)
{
    // The meet takes no women of the group: their table is a single free
    // slot, which the import ignores.
    db().exec("DELETE FROM DAKZ16 WHERE KZ3 = ? AND KZ11 IN (SELECT KZ100 FROM DAKZ6 WHERE KZ99 = ? AND KZ105 = 2)",
              {meet, meet});
    db().exec("DELETE FROM DAKZ6 WHERE KZ99 = ? AND KZ105 = 2", {meet});
    const QString written = kz::test::freshDir("menonly");
    Recorder w;
    writeForms(written, w);
    const auto blank = kz::word::OpenedDocument::open(written + "/初二报名表.docx");
    EXPECT_EQ(blank.tables()[2].rows(), 2);

    FilledClass c{"初二", 1, "", "", {}, {}};
    c.men = {{"张三", {"跳远"}, 1, {"跳远"}}};
    Recorder r;
    const QString path = fill(kz::test::freshDir("menonly-filled"), c);
    importForms({path}, r);
    EXPECT_EQ(r.told, QStringList{path + "\r\n初二报名成功！"});
    expectStored({c});
}

TEST_F(WordForms, ThePageInWholeCentimetresOfTheDocumentsPaperElseTheDefaults)
{
    using kz::imports::FormPage;
    struct Case {
        const char *what;
        const char *update;  // applied to settings row 3; nullptr deletes it
        FormPage page;
    };
    const Case cases[] = {
        {"halves go to the even neighbour", "KZ12 = 297, KZ13 = 420, KZ14 = 25, KZ15 = 35, KZ16 = 14, KZ17 = 16",
         {30, 42, 2, 4, 1, 2}},
        // A Null column keeps its default rather than a page of no size.
        {"Null columns", "KZ12 = NULL, KZ13 = 250, KZ14 = NULL, KZ15 = 20, KZ16 = 20, KZ17 = NULL", {21, 25, 3, 2, 2, 3}},
        {"no row", nullptr, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.update)
            db().exec(QStringLiteral("UPDATE DAKZ9 SET %1 WHERE KZ0 = 3").arg(QLatin1String(c.update)));
        else
            db().exec("DELETE FROM DAKZ9 WHERE KZ0 = 3");
        const FormPage p = kz::imports::formPage(db());
        EXPECT_EQ(std::vector<int>({p.width, p.height, p.top, p.bottom, p.left, p.right}),
                  std::vector<int>({c.page.width, c.page.height, c.page.top, c.page.bottom, c.page.left, c.page.right}));
    }
}

}  // namespace
}  // namespace wordform_test
