// The web registration file: a file of several classes stored through the
// class store, every format check refusing the file before anything is
// stored, and the store's refusals, questions and limits. Every message
// names the file, and the line it is about.
#include "importfixture.h"

#include "imports/classstore.h"
#include "imports/plugin.h"
#include "imports/webfile.h"
#include "platform/text/text.h"

#include <QFile>

#include <gtest/gtest.h>

namespace webfile_test {
namespace {

using kz::test::overwriteQuestion;
using kz::test::Recorder;
using kz::test::webFile;

class WebImport : public kz::test::ImportTest {
protected:
    // Runs task 16 on a file holding bytes, as the registration window does.
    kz::task::RegistrationImportOutput import(const QByteArray &bytes, Recorder &r)
    {
        path = kz::test::freshDir("web") + "/bm.txt";
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        kz::task::clearTasks();
        kz::imports::plugIn();
        const auto task = kz::task::findTask<kz::task::WebRegistrationImport>();
        EXPECT_TRUE(task);
        kz::task::QuietContext context;
        const auto out = task->run(context, kz::task::RegistrationImportInput{&db(), meet, {path}, r.asker()});
        return out.value.value();
    }
    kz::task::RegistrationImportOutput import(const QStringList &lines, Recorder &r)
    {
        return import(webFile(lines), r);
    }
    // What stands before a message about the last file imported, or about
    // one of its lines (from 1).
    QString whole() const { return path + "\r\n"; }
    QString at(int line) const { return path + QString("第%1行\r\n").arg(line); }

    QString path;
};

TEST_F(WebImport, AFileOfSeveralClassesIsStoredClassByClass)
{
    Recorder r;
    const auto out = import(
        QStringList{
            "来自网页的说明", "DAKZ3 start", "初一|9|被后面的开始行丢弃$$$", "DAKZ3 start",
            " 初一 | 1 | 王老师 李老师 $ 张三 |100米; 跳远 ;4×100米接力;迎面接力;%李四|三项全能;%$王芳|跳高;迎面接力;%$",
            "初一|2.5|$赵六|100米;%$$",  // 2.5 rounds half to even: class 2
            "初二|-1|陈老师$$孙七|三项全能;跳远;%$x",
            "DAKZ3 end", "初一|3|不读$周八|100米;%$$"},
        r);
    EXPECT_EQ(r.told, QStringList({at(5) + "初一(1)班报名成功！", at(6) + "初一(2)班报名成功！", at(7) + "初二报名成功！"}));
    // Told as done, so that a long list shows any refusal before them.
    EXPECT_EQ(r.done, r.told);
    EXPECT_EQ(out.storedClasses, 3);
    EXPECT_EQ(out.lastStoredClass, "初二");  // as the class list names a grade of one class

    EXPECT_EQ(athletes("初一", 1), QStringList({"张三/1", "李四/1", "王芳/2"}));
    EXPECT_EQ(entries("张三"), QStringList({"100米", "4×100米接力", "跳远", "迎面接力"}));
    // A combined event is entered as all of its components.
    EXPECT_EQ(entries("李四"), QStringList({"60米[三项全能]", "掷垒球[三项全能]", "立定跳远[三项全能]"}));
    EXPECT_EQ(entries("王芳"), QStringList({"跳高", "迎面接力"}));
    // The mixed team of a woman is the men's group's competition.
    EXPECT_EQ(db().query("SELECT COUNT(DISTINCT d.KZ82) FROM DAKZ3 d JOIN DAKZ16 c ON c.KZ9 = d.KZ82 "
                         "JOIN DAKZ2 e ON e.KZ45 = c.KZ8 AND e.KZ44 = c.KZ3 WHERE e.KZ43 = '迎面接力'")
                  .scalar()
                  .toInt(),
              1);
    EXPECT_EQ(leaders("初一", 1), "王老师 李老师");
    EXPECT_EQ(athletes("初一", 2), QStringList({"赵六/1"}));
    EXPECT_EQ(athletes("初二", 1), QStringList({"孙七/2"}));
    EXPECT_EQ(entries("孙七"), QStringList({"60米[三项全能]", "掷垒球[三项全能]", "立定跳远[三项全能]", "跳远"}));
    EXPECT_EQ(leaders("初二", 1), "陈老师");
    EXPECT_TRUE(athletes("初一", 3).isEmpty());  // after the end line
    EXPECT_TRUE(athletes("初一", 9).isEmpty());  // before the last start line
    // New athletes have ids 1.. of the meet and no bib.
    EXPECT_EQ(db().query("SELECT MAX(KZ57) FROM DAKZ15 WHERE KZ53 = ?", {meet}).scalar().toInt(), 5);
    EXPECT_EQ(db().query("SELECT COUNT(*) FROM DAKZ15 WHERE KZ50 IS NOT NULL").scalar().toInt(), 0);
}

TEST_F(WebImport, EachFormatCheckRefusesTheFileBeforeAnythingIsStored)
{
    const QString good = "初一|1|王老师$张三|100米;%$$";
    const QString prefix = "报名文件发现错误，请重新下载报名文件。";
    QByteArray badBytes = webFile({"DAKZ3 start", good});
    badBytes += QByteArray("\xB3\xF5\xD2\xBB|2|$\x80\xFF|100\xC3\xD7;%$$\r\n");  // 0x80 0xFF is no CP936 character
    const struct {
        const char *what;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"empty file", QByteArray(), prefix + "1"},
        {"end line first", webFile({"DAKZ3 end", "DAKZ3 start", good}), prefix + "1"},
        {"no start line", webFile({"说明", good, "DAKZ3 end"}), prefix + "2"},
        {"a blank line among the records", webFile({"DAKZ3 start", good, "", "DAKZ3 end"}), prefix + "3"},
        {"three parts", webFile({"DAKZ3 start", good, "初一|2|$张三|100米;%$"}), prefix + "3初一|2|$张三|100米;%$"},
        {"four head fields", webFile({"DAKZ3 start", good, "初一|2|王|x$$$"}), prefix + "4"},
        {"class not a number", webFile({"DAKZ3 start", good, "初一|2a|$$$"}), prefix + "5"},
        {"no grade", webFile({"DAKZ3 start", good, "|2|$$$"}), prefix + "5"},
        {"bytes that are no CP936", badBytes, "报名文件第3行含有不能识别的字符，请重新下载报名文件。"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Recorder r;
        const auto out = import(c.bytes, r);
        EXPECT_EQ(r.told, QStringList{whole() + c.message});
        EXPECT_EQ(out.storedClasses, 0);
        EXPECT_EQ(count("DAKZ15"), 0);
        EXPECT_EQ(count("DAKZ3"), 0);
        EXPECT_EQ(leaders("初一", 1), "");
    }
    // A start line followed by the end line: nothing to store, nothing said.
    Recorder r;
    EXPECT_EQ(import(QStringList{"DAKZ3 start", "DAKZ3 end"}, r).storedClasses, 0);
    EXPECT_TRUE(r.told.isEmpty());
}

TEST_F(WebImport, ARefusedClassLeavesItAsItWasAndTheOthersGoOn)
{
    const QString head = "初一|1|$";
    const struct {
        const char *what;
        QString record;
        QString message;
    } cases[] = {
        {"unknown grade", "高三|1|$张三|100米;%$$", "本次运动会没有“高三”这个年级参加！"},
        {"class above the count", "初一|4|$张三|100米;%$$", "初一没有“4”这个班级！请至系统设置中查看此年级有几个班。"},
        // Named as written, not as the number it was held in.
        {"a class number too large to hold", "初一| 99999999999999999999 |$张三|100米;%$$",
         "初一没有“99999999999999999999”这个班级！请至系统设置中查看此年级有几个班。"},
        {"more athletes than the class limit", head + "a|100米;%b|100米;%c|跳远;%d|跳远;%e|跳高;%$$",
         "初一(1)班男子超过每组限报，请重新生成！"},
        {"an entry without its bar", head + "张三100米;%$$", "初一(1)班男子报名时发生错误，请重新生成！"},
        {"one event twice", "初一|1|$$王芳|100米;100米;%$", "初一(1)班有女运动员报了多个相同的项目，报名失败。"},
        {"an empty event", head + "张三|100米;;跳远;%$$", "初一(1)班报名失败,发现未知比赛项目："},
        {"an unknown event", head + "张三|百米;%$$", "初一(1)班报名失败,发现未知比赛项目：百米"},
        {"more events than the athlete limit", head + "张三|100米;跳远;跳高;%$$", "张三报名超过每人限报！"},
        {"three athletes of a class in one event", head + "a|100米;%b|100米;%c|100米;%$$",
         "初一(1)班在报名表中发现错误:有项目超出每项限报！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Recorder r;
        const auto out = import(QStringList{"DAKZ3 start", c.record, "初一|2|$赵六|100米;%$$"}, r);
        ASSERT_FALSE(r.told.isEmpty());
        EXPECT_EQ(r.told.front(), at(2) + c.message);
        EXPECT_EQ(r.told.back(), at(3) + "初一(2)班报名成功！");
        EXPECT_EQ(out.storedClasses, 1);
        EXPECT_TRUE(athletes("初一", 1).isEmpty());
        db().exec("DELETE FROM DAKZ15");
        db().exec("DELETE FROM DAKZ3");
    }
    // The same three in one team event are accepted: teams count nowhere.
    Recorder r;
    import(QStringList{"DAKZ3 start", head + "a|4×100米接力;%b|4×100米接力;%c|4×100米接力;%$$"}, r);
    EXPECT_EQ(r.told, QStringList{at(2) + "初一(1)班报名成功！"});
}

// Names and leaders from the file pass the rule of the registration window
// that types them; a refused one names its class and athlete, nothing of
// that class is stored, and the other classes go on.
TEST_F(WebImport, ImportedNamesAndLeadersPassTheTypedRule)
{
    const QString control = "文字中的第%1个字符是换行符、制表符之类的控制字符，无法保存。";
    const QString ten = "一二三四五六七八九十";
    const struct {
        const char *what;
        QString record;
        QString told;  // "" stored
    } cases[] = {
        {"the longest name and leaders", "初一|1|" + ten + ten + "一二三四五$张三|100米;%" + ten + "|跳远;%$$", ""},
        {"a tab in a name", "初一|1|$张三|100米;%李\t四|跳远;%$$",
         "初一(1)班男子第2个运动员的姓名：" + control.arg(2)},
        {"ESC in a woman's name", "初一|1|$$王\x1b芳|跳远;%$", "初一(1)班女子第1个运动员的姓名：" + control.arg(2)},
        {"NUL in a name", "初一|1|$张三|100米;%李" + QString(QChar(0)) + "四|跳远;%$$",
         "初一(1)班男子第2个运动员的姓名：" + control.arg(2)},
        {"a name of eleven characters", "初一|1|$" + ten + "一|100米;%$$",
         "初一(1)班男子第1个运动员的姓名：超过10个字符，太长了，无法保存。"},
        {"a million characters", "初一|1|$" + QString(1'000'000, u'张') + "|100米;%$$",
         "初一(1)班男子第1个运动员的姓名：超过10个字符，太长了，无法保存。"},
        {"leaders with ESC", "初一|1|王老师\x1b$张三|100米;%$$", "初一(1)班的领队：" + control.arg(4)},
        {"leaders of 26 characters", "初一|1|" + ten + ten + "一二三四五六$张三|100米;%$$",
         "初一(1)班的领队：超过25个字符，太长了，无法保存。"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Recorder r;
        const auto out = import(QStringList{"DAKZ3 start", c.record, "初一|2|$赵六|100米;%$$"}, r);
        if (c.told.isEmpty()) {
            EXPECT_EQ(r.told, QStringList({at(2) + "初一(1)班报名成功！", at(3) + "初一(2)班报名成功！"}));
            EXPECT_EQ(athletes("初一", 1), QStringList({"张三/1", ten + "/1"}));
            EXPECT_EQ(leaders("初一", 1), ten + ten + "一二三四五");
        } else {
            EXPECT_EQ(r.told, QStringList({at(2) + c.told, at(3) + "初一(2)班报名成功！"}));
            EXPECT_TRUE(athletes("初一", 1).isEmpty());
            EXPECT_EQ(leaders("初一", 1), "");
        }
        EXPECT_EQ(athletes("初一", 2), QStringList{"赵六/1"});
        db().exec("DELETE FROM DAKZ15");
        db().exec("DELETE FROM DAKZ3");
        db().exec("DELETE FROM DAKZ5");
    }
}

// The site's pages are GB2312, so the file holds GBK as browsers post it:
// names of the row CP936 lacks are read; a user-defined code is a private
// use character, which the name rule refuses.
TEST_F(WebImport, NamesAsBrowsersPostThemForGbkPagesAreRead)
{
    const QByteArray liuYan("\xC1\xF5\xFE\x9F");  // 刘䶮
    const QByteArray gbkLine = kz::text::toGbk("初一|1|王老师") + "\xFE\x55$" + liuYan + kz::text::toGbk("|100米;%$$");
    const QByteArray userDefined = kz::text::toGbk("初一|2|$张") + "\xAA\xA1" + kz::text::toGbk("|100米;%$$");
    Recorder r;
    const auto out = import(webFile({"DAKZ3 start"}) + gbkLine + "\r\n" + userDefined + "\r\n", r);
    EXPECT_EQ(r.told, QStringList({at(2) + "初一(1)班报名成功！",
                                   at(3) + "初一(2)班男子第1个运动员的姓名：文字中的第2个字符是自造字（私用区字符），"
                                           "别的电脑上显示不出来，无法保存。"}));
    EXPECT_EQ(out.storedClasses, 1);
    EXPECT_EQ(athletes("初一", 1), QStringList({"刘" + QString(QChar(0x4DAE)) + "/1"}));
    EXPECT_EQ(leaders("初一", 1), "王老师" + QString(QChar(0x3473)));
    EXPECT_TRUE(athletes("初一", 2).isEmpty());
}

// A name loses its blanks as on every path ("Anna Lee" is AnnaLee, as the
// window and the Word form store it; full-width blanks and no-break spaces
// too), and the Han characters of the newest extensions, four-byte codes
// in the file, are names like any other.
TEST_F(WebImport, NamesLoseTheirBlanksAndTakeTheNewestHanCharacters)
{
    using kz::text::toGbk;
    const QByteArray line = toGbk("初一|1|王老师$Anna Lee|100米;%") + "\xA1\xA1" + toGbk("张") + "\xA1\xA1" +
                            toGbk("三|跳远;%王") + "\x9A\x37\xF8\x36" + toGbk("|跳高;%李") + "\x81\x30\x84\x32" +
                            toGbk("四") + "\x81\x30\x84\x32" + toGbk("|跳远;%$$");
    Recorder r;
    import(webFile({"DAKZ3 start"}) + line + "\r\n", r);
    EXPECT_EQ(r.told, QStringList{at(2) + "初一(1)班报名成功！"});
    EXPECT_EQ(athletes("初一", 1),
              QStringList({"AnnaLee/1", "张三/1", "王" + QString::fromUcs4(U"\U00031350") + "/1", "李四/1"}));
}

// A name's length is counted in characters, as the user counts them and as
// the registration window holds it: six characters of extension H (four-byte
// codes in the file, two UTF-16 units each) and a Uyghur name of ten
// characters are stored whole; eleven characters are too many.
TEST_F(WebImport, ANamesLengthIsCountedInCharacters)
{
    using kz::text::toGbk;
    const QString sixOfH = QString::fromUcs4(U"\U00031350\U00031351\U00031352\U00031353\U00031354\U00031355");
    const QByteArray line = toGbk("初一|1|王老师$") +
                            QByteArray::fromHex("9a37f8369a37f8379a37f8389a37f8399a37f9309a37f931") +
                            toGbk("|100米;%阿卜杜热合曼·艾买提|跳远;%$$");
    Recorder r;
    import(webFile({"DAKZ3 start"}) + line + "\r\n" + toGbk("初一|2|$阿卜杜热合曼·艾买提江|100米;%$$\r\n"), r);
    EXPECT_EQ(r.told, QStringList({at(2) + "初一(1)班报名成功！",
                                   at(3) + "初一(2)班男子第1个运动员的姓名：超过10个字符，太长了，无法保存。"}));
    EXPECT_EQ(athletes("初一", 1), QStringList({sixOfH + "/1", "阿卜杜热合曼·艾买提/1"}));
    EXPECT_TRUE(athletes("初一", 2).isEmpty());
}

// A file far beyond any school's is refused before it is read, and says the
// limit; one at the limit is read.
TEST_F(WebImport, AFileBeyondTheLimitIsRefusedUnread)
{
    const QByteArray records = webFile({"DAKZ3 start", "初一|1|$张三|100米;%$$", "DAKZ3 end"});
    QByteArray atLimit = records;
    atLimit += QByteArray(kz::imports::webFileLimit - records.size(), 'x');
    Recorder read;
    EXPECT_EQ(import(atLimit, read).storedClasses, 1);
    EXPECT_EQ(read.told, QStringList{at(2) + "初一(1)班报名成功！"});

    db().exec("DELETE FROM DAKZ15");
    Recorder refused;
    EXPECT_EQ(import(atLimit + "x", refused).storedClasses, 0);
    EXPECT_EQ(refused.told, QStringList{whole() + "报名文件超过4MB，远大于任何学校的报名数据，不是正确的报名文件，未导入。"});
    EXPECT_EQ(count("DAKZ15"), 0);
}

TEST_F(WebImport, TheCombinedEventLimitCountsTheCombinedEventOnce)
{
    db().exec("UPDATE DAKZ6 SET KZ102 = '3项'");
    Recorder refused;
    import(QStringList{"DAKZ3 start", "初一|1|$张三|三项全能;100米;跳远;%$$"}, refused);
    EXPECT_EQ(refused.told, QStringList{at(2) + "初一(1)班在报名表中发现错误:有全能运动员（张三）超出每人限报！"});
    EXPECT_EQ(refused.titles, QStringList{"初一(1)班报名失败！"});
    EXPECT_EQ(count("DAKZ15"), 0);

    db().exec("UPDATE DAKZ6 SET KZ138 = '3项'");
    Recorder stored;
    import(QStringList{"DAKZ3 start", "初一|1|$张三|三项全能;100米;跳远;%$$"}, stored);
    EXPECT_EQ(entries("张三"),
              QStringList({"100米", "60米[三项全能]", "掷垒球[三项全能]", "立定跳远[三项全能]", "跳远"}));
}

TEST_F(WebImport, TheOverwriteQuestionDefaultsToKeepingTheClass)
{
    Recorder first;
    import(QStringList{"DAKZ3 start", "初一|1|王老师$张三|100米;%$王芳|跳高;%$"}, first);
    db().exec("UPDATE DAKZ5 SET KZ116 = 'changed' WHERE KZ118 = ? AND KZ119 = 1", {meet});
    const auto before = athletes("初一", 1);

    Recorder no;
    no.yes = {false};
    const auto kept = import(QStringList{"DAKZ3 start", "初一|1|$李四|跳远;%$$"}, no);
    // The question names the class and where it was read.
    EXPECT_EQ(no.asked, QStringList{overwriteQuestion("初一(1)班", path + "第2行")});
    EXPECT_TRUE(no.told.isEmpty());
    EXPECT_EQ(kept.storedClasses, 0);
    EXPECT_EQ(athletes("初一", 1), before);
    EXPECT_EQ(leaders("初一", 1), "王老师");

    // Yes replaces both sexes, even with only men in the record; the
    // password stays and empty leaders clear the old ones.
    Recorder yes;
    yes.yes = {true};
    import(QStringList{"DAKZ3 start", "初一|1|$李四|跳远;%$$"}, yes);
    EXPECT_EQ(athletes("初一", 1), QStringList{"李四/1"});
    EXPECT_EQ(entries("李四"), QStringList{"跳远"});
    EXPECT_EQ(count("DAKZ3"), 1);
    EXPECT_EQ(leaders("初一", 1), "");
    EXPECT_EQ(db().query("SELECT KZ116 FROM DAKZ5 WHERE KZ118 = ? AND KZ119 = 1 AND KZ120 = ?",
                         {meet, kz::test::gradeId("初一")})
                  .scalar()
                  .toText(),
              "changed");
    // The new athlete's id follows the meet's highest, deleted ones included.
    EXPECT_EQ(db().query("SELECT KZ57 FROM DAKZ15 WHERE KZ51 = '李四'").scalar().toInt(), 1);
}

// A result stored for one of the class's athletes while the overwrite
// question was open (the meet had no heats when the import began): the
// writer keeps the class, result and all, and the user is told.
TEST_F(WebImport, AClassWithAResultIsNotOverwritten)
{
    Recorder first;
    import(QStringList{"DAKZ3 start", "初一|1|王老师$张三|100米;%$$"}, first);
    const auto before = athletes("初一", 1);
    const qint64 id = db().query("SELECT KZ57 FROM DAKZ15 WHERE KZ51 = '张三'").scalar().toInt();
    Recorder r;
    r.yes = {true};
    r.whileAsked = [&] {
        db().exec("INSERT INTO DAKZ4(KZ35, KZ34, KZ30, KZ32, KZ36, KZ37) VALUES(?, 1, 1, ?, 12340, 1)", {meet, id});
    };
    const auto out = import(QStringList{"DAKZ3 start", "初一|1|李老师$李四|跳远;%$$"}, r);
    EXPECT_EQ(out.storedClasses, 0);
    EXPECT_EQ(r.told, QStringList{at(2) + "初一(1)班已有运动员取得比赛成绩，不允许覆盖本班报名信息！"});
    EXPECT_EQ(r.titles, QStringList{"初一(1)班报名失败！"});
    EXPECT_EQ(athletes("初一", 1), before);
    EXPECT_EQ(entries("张三"), QStringList{"100米"});
    EXPECT_EQ(leaders("初一", 1), "王老师");
    EXPECT_EQ(count("DAKZ4"), 1);
}

TEST_F(WebImport, AFailureWhileStoringLeavesTheClassAsItWas)
{
    Recorder first;
    import(QStringList{"DAKZ3 start", "初一|1|王老师$张三|100米;%$$"}, first);
    const auto before = athletes("初一", 1);
    // The data file refuses the entry of 跳远 half-way through the class.
    db().exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON DAKZ3 WHEN NEW.KZ82 IN (SELECT c.KZ9 FROM DAKZ16 c "
              "JOIN DAKZ2 e ON e.KZ45 = c.KZ8 AND e.KZ44 = c.KZ3 WHERE e.KZ43 = '跳远') "
              "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    Recorder r;
    r.yes = {true};
    EXPECT_THROW(import(QStringList{"DAKZ3 start", "初一|1|李老师$李四|100米;%赵六|跳远;%$$"}, r), kz::db::Error);
    EXPECT_EQ(athletes("初一", 1), before);
    EXPECT_EQ(entries("张三"), QStringList{"100米"});
    EXPECT_EQ(leaders("初一", 1), "王老师");
}

// The correction dialog asks about an unknown name once per import, in a
// group and kind: the answer holds for the other classes too, ticked or not.
TEST_F(WebImport, TheCorrectionDialogAsksOncePerImport)
{
    // 200米 is an event of the catalogue the meet does not hold.
    Recorder r;
    r.corrections = {kz::launch::NameAnswer{0, false}};
    import(QStringList{"DAKZ3 start", "初一|1|$张三|200米;%李四|200米;%$$", "初一|2|$赵六|200米;%$$"}, r);
    ASSERT_EQ(r.questions.size(), 1u);
    const auto &q = r.questions[0];
    EXPECT_EQ(q.className, "初一(1)班");
    EXPECT_EQ(q.athlete, "张三(男)");
    EXPECT_EQ(q.unknownName, "200米");
    // Plain events first, a combined event once under its own name.
    EXPECT_EQ(q.candidates, QStringList({"100米", "跳高", "跳远", "三项全能"}));
    EXPECT_EQ(q.preselected, 0);
    EXPECT_EQ(r.told, QStringList({at(2) + "初一(1)班报名成功！", at(3) + "初一(2)班报名成功！"}));
    for (const char *name : {"张三", "李四", "赵六"})
        EXPECT_EQ(entries(name), QStringList{"100米"}) << name;
}

// A file that names an unknown event on every line: one dialog, whose
// cancel refuses every class that names it, each refusal naming its line.
TEST_F(WebImport, ACancelledCorrectionHoldsForTheRestOfTheImport)
{
    QStringList lines{"DAKZ3 start"};
    for (int k = 0; k < 300; ++k)
        lines << QString("初一|%1|$张%2|200米;%$$").arg(k % 3 + 1).arg(k);
    lines << "初二|1|$李四|100米;%$$";
    Recorder r;
    r.corrections = {std::nullopt};
    const auto out = import(lines, r);
    EXPECT_EQ(r.questions.size(), 1u);
    EXPECT_TRUE(r.asked.isEmpty());
    EXPECT_EQ(out.storedClasses, 1);
    ASSERT_EQ(r.told.size(), 601);
    EXPECT_EQ(r.told[0], at(2) + "该年级没有“200米”这个个人单项比赛！");
    EXPECT_EQ(r.told[1], at(2) + "初一(1)班在男运动员“张0”所报比赛中发现错误的比赛报名项目！");
    EXPECT_EQ(r.told[598], at(301) + "该年级没有“200米”这个个人单项比赛！");
    EXPECT_EQ(r.told[599], at(301) + "初一(3)班在男运动员“张299”所报比赛中发现错误的比赛报名项目！");
    EXPECT_EQ(r.told[600], at(302) + "初二报名成功！");
    EXPECT_EQ(count("DAKZ15"), 1);
}

// A file that names one class on many lines: the overwrite question is
// asked once per class, naming it and the line, and the answer holds for
// the class's later lines; a class first stored by the import itself is
// asked about at its second line.
TEST_F(WebImport, AClassIsAskedAboutOncePerImport)
{
    Recorder first;
    import(QStringList{"DAKZ3 start", "初一|1|$张三|100米;%$$"}, first);
    QStringList lines{"DAKZ3 start", "初一|1|$李四|跳远;%$$", "初一|2|$赵六|100米;%$$", "初一|2|$孙七|跳高;%$$"};
    for (int k = 0; k < 200; ++k)
        lines << QString("初一|%1|$王%2|100米;%$$").arg(k % 2 + 1).arg(k);
    lines << "初一|3|$周八|100米;%$$";
    Recorder r;
    r.yes = {false, true};
    const auto out = import(lines, r);
    EXPECT_EQ(r.asked, QStringList({overwriteQuestion("初一(1)班", path + "第2行"),
                                    overwriteQuestion("初一(2)班", path + "第4行")}));
    // Class 1 as it was; class 2 replaced line by line, the last one kept.
    EXPECT_EQ(athletes("初一", 1), QStringList{"张三/1"});
    EXPECT_EQ(athletes("初一", 2), QStringList{"王199/1"});
    EXPECT_EQ(athletes("初一", 3), QStringList{"周八/1"});
    EXPECT_EQ(out.storedClasses, 103);
    EXPECT_EQ(r.told.front(), at(3) + "初一(2)班报名成功！");
    EXPECT_EQ(r.told.back(), at(205) + "初一(3)班报名成功！");
}

TEST_F(WebImport, CancellingTheCorrectionRefusesTheClass)
{
    Recorder r;
    r.corrections = {std::nullopt};
    import(QStringList{"DAKZ3 start", "初一|1|$$王芳|200米;%$"}, r);
    EXPECT_EQ(r.told, QStringList({at(2) + "该年级没有“200米”这个个人单项比赛！",
                                   at(2) + "初一(1)班在女运动员“王芳”所报比赛中发现错误的比赛报名项目！"}));
    EXPECT_EQ(r.titles, QStringList({"", "初一(1)班报名失败！"}));
    EXPECT_EQ(count("DAKZ15"), 0);
}

TEST_F(WebImport, AClosedMeetOrOneWithHeatsTakesNoImport)
{
    db().exec("UPDATE DAKZ7 SET KZ23 = 1 WHERE KZ20 = ?", {meet});
    Recorder closed;
    import(QStringList{"DAKZ3 start", "初一|1|$张三|100米;%$$"}, closed);
    EXPECT_EQ(closed.told, QStringList{"本次运动会已关闭，无法进行报名操作！"});
    EXPECT_EQ(count("DAKZ15"), 0);

    db().exec("UPDATE DAKZ7 SET KZ23 = 0 WHERE KZ20 = ?", {meet});
    db().exec("INSERT INTO DAKZ4(KZ35, KZ34, KZ30, KZ37) VALUES(?, 1, 1, 1)", {meet});
    Recorder drawn;
    import(QStringList{"DAKZ3 start", "初一|1|$张三|100米;%$$"}, drawn);
    EXPECT_EQ(drawn.told, QStringList{"本次运动会已完成运动员比赛分组分道，不再允许导入报名表！请手工添加运动员！"});
    EXPECT_EQ(count("DAKZ15"), 0);
}

}  // namespace
}  // namespace webfile_test
