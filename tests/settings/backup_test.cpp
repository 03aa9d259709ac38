// Backup, import and undo of the data file on real files, and the
// typed-letter confirmation.
#include "settings/sysset.h"

#include "../datafile/otherprogram.h"
#include "core/importdata.h"
#include "core/random.h"
#include "settings/confirm.h"
#include "settings_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QListWidget>

#include <deque>

namespace backup_test {
namespace {

using namespace settingstest;
using kz::ui::input;
using kz::ui::inputCancel;
using kz::ui::reply;

// A random source that gives the queued numbers, then 0.
class Sequence {
public:
    // Replaces the random source for as long as the object lives. The lambda captures this, so the
    // object has to stay where it was built and must outlive the draws made from it.
    explicit Sequence(std::deque<double> values)
        : values_(std::move(values)), source_([this] {
              if (values_.empty())
                  return 0.0;
              // The value is copied out before pop_front, which destroys the element that front()
              // refers to.
              const double v = values_.front();
              values_.pop_front();
              return v;
          })
    {
    }

private:
    // Declared before source_ on purpose: members are built in this order and destroyed in
    // reverse, so the queue exists for as long as the source that reads it.
    std::deque<double> values_;
    kz::rnd::ScopedSource source_;
};

// r that draws letter c ("@" .. "[").
double pick(char c) { return (c - 64) / 27.0; }

// Turns the wanted letters into the numbers that draw them, one per letter: "A" is 65, giving
// 1/27, and "[" is 91, giving 27/27.
std::deque<double> spell(const char *letters)
{
    std::deque<double> out;
    for (const char *p = letters; *p; ++p)
        out.push_back(pick(*p));
    return out;
}

TEST(TypedLetters, DrawsFromTheAtSignToTheLeftBracket)
{
    {
        Sequence s(spell("@AZ[KB"));
        EXPECT_EQ(kz::settings::drawLetters(), "@AZ[KB");
    }
    {
        // 27 r rounded half to even: 0.5 -> "@", 1.5 -> "B", 26.5 -> "Z", just below 1 -> "[".
        Sequence s({0.5 / 27, 1.5 / 27, 26.5 / 27, 0.999999, 0.49 / 27, 0.51 / 27});
        // Rounding halves upwards would give "A" for the first number and "[" for the third. The
        // last two lie on either side of one half: 0.49 rounds to 0, "@", and 0.51 to 1, "A".
        EXPECT_EQ(kz::settings::drawLetters(), "@BZ[@A");
    }
}

TEST(TypedLetters, OnlyTheExactLettersConfirm)
{
    // The comparison minds case and trailing blanks. An empty answer counts as wrong letters,
    // while Cancel ends the question without a message.
    const std::pair<kz::ui::Reply, bool> cases[] = {
        {input("QWERTY"), true}, {input("qwerty"), false}, {input("QWERTY "), false},
        {input(""), false},      {inputCancel(), false},
    };
    for (const auto &[answer, ok] : cases) {
        // Built anew for each case, since a confirmation uses up the six numbers; an exhausted
        // sequence gives 0 and would draw "@@@@@@".
        Sequence s(spell("QWERTY"));
        Script script;
        script << answer;
        // Cancel carries no text, which tells it from an empty answer. A message box is scripted
        // for wrong letters alone.
        const bool wrong = !ok && answer.text.has_value();
        if (wrong)
            script << reply(Answer::Ok);
        EXPECT_EQ(kz::settings::typedLetterConfirm("请输入下列字母："), ok);
        // The input box appears in log() but not in messages(), which is why a right answer leaves
        // the message list empty.
        EXPECT_EQ(script.log()[0].text, "请输入下列字母：\n\nQWERTY");
        EXPECT_EQ(script.messages(), wrong ? QStringList{"输入字母有误，无法继续操作！"} : QStringList());
    }
}

// Runs the advanced page's backup, import and undo handlers on real files. Backups chosen by a
// test go to out, while autobk.kzbk and at2.kzb are looked for in folder, beside the data file.
class BackupTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        out = kz::test::freshDir("out");
        w = std::make_unique<sysset>();
        w->List1->setCurrentRow(sysset::PageAdvanced);
    }
    void TearDown() override
    {
        // The window goes before the base class tears down, so it does not outlive what the base
        // set up for it.
        w.reset();
        SettingsTest::TearDown();
    }
    QStringList groups(const QString &path)
    {
        // Opens the file at path through a connection of its own, so the answer comes from that
        // file and not from the program's open database.
        auto d = kz::db::Database::openReadOnly(path);
        QStringList out;
        for (const auto row : d.query("SELECT KZ200 FROM DAKZ17 ORDER BY KZ201"))
            out << row["KZ200"].toText();
        return out;
    }
    // Runs the undo with the letters typed back right; true when it ended
    // the program.
    bool undo(Script &script)
    {
        // The seeded letters make "ABCDEF" the right answer. The last Ok serves either outcome,
        // the success message or the refusal, so the same helper works for undos that must fail.
        Sequence s(spell("ABCDEF"));
        script << reply(Answer::Yes) << input("ABCDEF") << reply(Answer::Ok);
        try {
            // Under test the end of the program arrives as an exception. Returning normally means
            // the undo was refused and the window is still in use.
            w->Command21_Click();
        } catch (const kz::ui::EndProgram &) {
            return true;
        }
        return false;
    }

    QString out;
    std::unique_ptr<sysset> w;
};

TEST_F(BackupTest, BackupWritesACheckedCopy)
{
    addGroup(1, "小学");
    const QString target = out + "/备份 一.kzbk";
    QFile(target).open(QIODevice::WriteOnly);  // replaced, as the dialog agreed
    Script script;
    script << kz::ui::file(target) << reply(Answer::Ok);
    w->Command19_Click();
    EXPECT_EQ(script.messages(), QStringList{"备份成功！"});
    // The first entry is the save dialog, logged with its title; messages() leaves file dialogs
    // out.
    EXPECT_EQ(script.log()[0].text, "保存数据备份文件");
    EXPECT_EQ(groups(target), QStringList{"小学"});
    EXPECT_FALSE(QFileInfo::exists(target + ".tmp"));
    // The program goes on with its data file.
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ17"), 1);
}

TEST_F(BackupTest, BackupNamedWithoutExtensionGetsIt)
{
    // The import dialog lists *.kzbk only: a backup named without the
    // extension must still be found there.
    addGroup(1, "小学");
    Script script;
    script << kz::ui::file(out + "/秋季备份") << reply(Answer::Ok);
    w->Command19_Click();
    EXPECT_EQ(script.messages(), QStringList{"备份成功！"});
    // Listing the whole folder proves two things at once: the extension was added, and nothing was
    // left under the name as typed.
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{"秋季备份.kzbk"});
    EXPECT_EQ(groups(out + "/秋季备份.kzbk"), QStringList{"小学"});
}

TEST_F(BackupTest, BackupCancelledOrImpossibleLeavesNoFile)
{
    {
        Script script;
        script << kz::ui::fileCancel(kz::ui::Shown::Kind::SaveFile);
        w->Command19_Click();
        EXPECT_TRUE(script.messages().isEmpty());
    }
    EXPECT_TRUE(QDir(out).isEmpty());

    // The bytes are kept because one of the two impossible targets is the data file itself: a
    // backup onto it has to fail without touching its contents. The other target lies in a folder
    // that does not exist.
    const QByteArray data = readAll(Module1::dbpath);
    for (const QString &target : {Module1::dbpath, out + "/nofolder/x.kzbk"}) {
        Script script;
        script << kz::ui::file(target) << reply(Answer::Ok);
        w->Command19_Click();
        EXPECT_EQ(script.messages(), QStringList{"备份失败！"}) << target.toStdString();
    }
    EXPECT_EQ(readAll(Module1::dbpath), data);
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ9"), 4);
}

TEST_F(BackupTest, ImportThenUndoRestoresTheDataFile)
{
    addGroup(1, "小学");
    const QString backup = out + "/a.kzbk";
    {
        Script script;
        script << kz::ui::file(backup) << reply(Answer::Ok);
        w->Command19_Click();
    }
    // From here the states can be told apart: the backup holds 小学 and no meet, the data file 初中
    // and one meet.
    db().exec("UPDATE DAKZ17 SET KZ200 = '初中'");
    addMeet(1, "秋季运动会");

    // Import the backup: the data file now holds it, autobk.kzbk the old data.
    {
        Script script;
        script << kz::ui::file(backup) << reply(Answer::Ok);
        w->Command20_Click();
        EXPECT_EQ(script.messages(), QStringList{"导入成功！"});
    }
    EXPECT_EQ(count("SELECT count(*) FROM DAKZ7"), 0);
    // The current meet came after the backup and is gone with the import, so its id has to fall
    // back to 0.
    EXPECT_EQ(Module1::ydhid, 0);
    const QString autobk = folder + "/autobk.kzbk";
    // Read before the undo, which removes autobk.kzbk; the restored data file is compared with
    // these bytes.
    const QByteArray before = readAll(autobk);
    ASSERT_FALSE(before.isEmpty());
    EXPECT_EQ(groups(autobk), QStringList{"初中"});

    Script script;
    EXPECT_TRUE(undo(script));
    EXPECT_EQ(script.messages(), (QStringList{"真的要撤消上一次导入操作嘛？", "操作成功，现在将关闭程序，请重新打开！"}));
    EXPECT_EQ(script.log().back().kind, kz::ui::Shown::Kind::End);
    EXPECT_EQ(readAll(Module1::dbpath), before);
    // The automatic backup is used up by the undo, and the data it replaced, the imported 小学,
    // moves to at2.kzb.
    EXPECT_FALSE(QFileInfo::exists(autobk));
    EXPECT_EQ(groups(folder + "/at2.kzb"), QStringList{"小学"});
    EXPECT_EQ(groups(Module1::dbpath), QStringList{"初中"});

    // A second undo finds no automatic backup.
    Module1::binddb();
    Script again;
    EXPECT_FALSE(undo(again));
    EXPECT_EQ(again.messages().last(), "无法撤消上一次导入操作！");
}

TEST_F(BackupTest, UndoRefusalsChangeNothing)
{
    const QString autobk = folder + "/autobk.kzbk";
    const QByteArray data = readAll(Module1::dbpath);
    // Never imported.
    {
        Script script;
        // The helper answers everything right, so the refusal comes from the missing backup and
        // not from the user's answers.
        EXPECT_FALSE(undo(script));
        EXPECT_EQ(script.messages().last(), "无法撤消上一次导入操作！");
    }
    // A damaged automatic backup is not restored.
    {
        QFile f(autobk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a database");
    }
    {
        Script script;
        EXPECT_FALSE(undo(script));
        EXPECT_EQ(script.messages().last(), "无法撤消上一次导入操作！");
    }
    // No, wrong letters and Cancel.
    QFile::remove(autobk);
    // A sound backup is in place now, so in the three rounds below the answers alone stop the
    // undo.
    Module1::db().backupTo(autobk);
    for (int i = 0; i < 3; ++i) {
        Sequence s(spell("ABCDEF"));
        Script script;
        if (i == 0)
            script << reply(Answer::No);
        else if (i == 1)
            script << reply(Answer::Yes) << input("abcdef") << reply(Answer::Ok);
        else
            script << reply(Answer::Yes) << inputCancel();
        w->Command21_Click();
        // No reply may be left over: that shows the letters were asked for after Yes, and the
        // extra message appeared for wrong letters.
        EXPECT_EQ(script.pending(), 0u);
        EXPECT_EQ(script.messages().size(), i == 1 ? 2 : 1);
    }
    EXPECT_TRUE(QFileInfo::exists(autobk));
    // A refused undo must not set the current data aside either.
    EXPECT_FALSE(QFileInfo::exists(folder + "/at2.kzb"));
    EXPECT_EQ(readAll(Module1::dbpath), data);
}

TEST_F(BackupTest, UndoStopsWhenTheSafetyCopyCannotBeWritten)
{
    addGroup(1, "小学");
    const QString autobk = folder + "/autobk.kzbk";
    Module1::db().backupTo(autobk);
    db().exec("UPDATE DAKZ17 SET KZ200 = '初中'");
    // at2.kzb cannot be replaced: a folder with something in it holds the name.
    QDir(folder).mkpath("at2.kzb/x");
    Script script;
    EXPECT_FALSE(undo(script));
    EXPECT_EQ(script.messages().last(), "无法保存当前数据文件的副本（at2.kzb），数据文件未被替换。");
    // The failed undo has to leave the program with its database open and the current data, 初中,
    // not the backup's 小学.
    ASSERT_TRUE(Module1::hasDb());
    EXPECT_EQ(text("SELECT KZ200 FROM DAKZ17"), "初中");
    EXPECT_TRUE(QFileInfo::exists(autobk));
}

// The undo replaces the data file the way the import does: the web server
// is told to quit first, and at2.kzb holds what it had committed but SQLite
// could not yet fold into the file.
TEST_F(BackupTest, UndoTellsTheServerToQuitAndKeepsWhatItCommitted)
{
    addGroup(1, "小学");
    const QString autobk = folder + "/autobk.kzbk";
    Module1::db().backupTo(autobk);
    // Taken before the undo uses the backup up, to compare the data file with it byte for byte at
    // the end.
    const QByteArray restored = readAll(autobk);
    db().exec("UPDATE DAKZ17 SET KZ200 = '初中'");
    kz::test::OtherProgram server(Module1::dbpath, "网上报名的运动会");

    Script script;
    EXPECT_TRUE(undo(script));
    EXPECT_EQ(script.messages().last(), "操作成功，现在将关闭程序，请重新打开！");
    EXPECT_EQ(server.lines(), QStringList({"folder\n", "1146\n"}));
    EXPECT_EQ(server.fileUntouchedAtQuit(), true);
    // at2.kzb must hold both sides: the group this program renamed and meet 900, which the other
    // program committed.
    EXPECT_EQ(groups(folder + "/at2.kzb"), QStringList{"初中"});
    auto at2 = kz::db::Database::openReadOnly(folder + "/at2.kzb");
    EXPECT_EQ(at2.query("SELECT KZ22 FROM DAKZ7 WHERE KZ20 = 900").scalar().toText(), "网上报名的运动会");
    EXPECT_EQ(readAll(Module1::dbpath), restored);
    EXPECT_FALSE(QFileInfo::exists(autobk));
}

// A program that keeps the data file open keeps it: the undo changes
// nothing, its log stays, and the automatic backup is still there to undo.
TEST_F(BackupTest, UndoChangesNothingWhileAnotherProgramKeepsTheFile)
{
    addGroup(1, "小学");
    const QString autobk = folder + "/autobk.kzbk";
    Module1::db().backupTo(autobk);
    db().exec("UPDATE DAKZ17 SET KZ200 = '初中'");
    kz::test::OtherProgram other(Module1::dbpath, "网上报名的运动会", kz::test::OtherProgram::Manager::None);

    Sequence s(spell("ABCDEF"));
    Script script;
    // The undo helper scripts a single Ok and would fall short here: this run shows two messages
    // after the letters, first that another program has the file, then that the undo failed.
    script << reply(Answer::Yes) << input("ABCDEF") << reply(Answer::Ok) << reply(Answer::Ok);
    w->Command21_Click();
    // An ASSERT, because the next lines index into the list.
    ASSERT_EQ(script.messages().size(), 3);
    EXPECT_TRUE(script.messages()[1].contains("正被其他程序")) << script.messages()[1].toStdString();
    EXPECT_EQ(script.messages()[2], "无法撤消上一次导入操作！");
    EXPECT_TRUE(QFileInfo::exists(autobk));
    EXPECT_FALSE(QFileInfo::exists(folder + "/at2.kzb"));
    EXPECT_TRUE(QFileInfo::exists(Module1::dbpath + "-wal"));
    EXPECT_EQ(other.itsMeet(), "网上报名的运动会");
    ASSERT_TRUE(Module1::hasDb());
    EXPECT_EQ(text("SELECT KZ200 FROM DAKZ17"), "初中");
    EXPECT_EQ(text("SELECT KZ22 FROM DAKZ7 WHERE KZ20 = 900"), "网上报名的运动会");
}

}  // namespace
}  // namespace backup_test
