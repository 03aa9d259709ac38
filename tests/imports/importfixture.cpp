/*
 * Scripts the answers to an import's questions and reads back what the import left in the
 * database. A test queues its replies in the recorder, hands the import the callbacks built from
 * it, then compares the logged texts and the rows found through the query helpers. Those helpers
 * filter by the meet that the set-up creates, except the plain table count.
 */
#include "importfixture.h"

#include "desktop/globals.h"

#include "platform/text/text.h"

#include <gtest/gtest.h>

namespace kz::test {

// The callbacks capture this recorder's address, so it must outlive the returned asker and stay
// where it is.
kz::Asker Recorder::asker()
{
    kz::Asker a;
    a.onTell = [this](const QString &text, const QString &title) {
        told << text;
        titles << title;
    };
    // Logs an empty title as well, so that told and titles keep matching indexes.
    a.onDone = [this](const QString &text) {
        told << text;
        titles << QString();
        done << text;
    };
    a.onYesNo = [this](const QString &question, kz::DefaultButton button) {
        asked << question;
        // Runs before the answer is taken, so the hook sees the state in mid-import and can still
        // change the queue.
        if (whileAsked)
            whileAsked();
        // The imports ask only whether to overwrite a class, which loses its
        // entries: Enter answers No.
        EXPECT_EQ(button, kz::DefaultButton::No) << question.toStdString();
        // An unscripted question fails the test but still answers No, so the import can run to its
        // end.
        if (yes.empty()) {
            ADD_FAILURE() << "unexpected question: " << question.toStdString();
            return false;
        }
        const bool answer = yes.front();
        yes.pop_front();
        return answer;
    };
    a.onNameCorrection = [this](const kz::launch::NameQuestion &q) -> std::optional<kz::launch::NameAnswer> {
        questions.push_back(q);
        if (corrections.empty()) {
            ADD_FAILURE() << "unexpected correction of " << q.unknownName.toStdString();
            return std::nullopt;
        }
        const auto answer = corrections.front();
        corrections.pop_front();
        return answer;
    };
    return a;
}

void ImportTest::SetUp()
{
    DataFileTest::SetUp();
    MeetSetup setup;
    setup.events = {"100米", "跳远", "跳高", "4×100米接力", "迎面接力", "三项全能"};
    GroupSetup g("初中", {{"初一", "初一", 3}, {"初二", "初二", 1}});
    g.perClass = 4;
    g.perAthlete = 2;
    g.perEvent = 2;
    g.combined = 2;
    setup.groups = {g};
    meet = createMeet(setup);
}

QStringList ImportTest::athletes(const QString &grade, int cls)
{
    QStringList out;
    for (const auto r : db().query("SELECT KZ51, KZ54 FROM DAKZ15 WHERE KZ53 = ? AND KZ56 = ? AND KZ55 = ? "
                                   "ORDER BY KZ57",
                                   {meet, gradeId(grade), cls}))
        out << r["KZ51"].toText() + "/" + r["KZ54"].toText();
    return out;
}

// Entries are found by name across the whole meet, so namesakes are merged. A component carries
// its combined event in brackets, as in 跳远[三项全能]; the left join keeps plain events, which have
// none. Sorting makes the result independent of entry order.
QStringList ImportTest::entries(const QString &name)
{
    QStringList out;
    for (const auto r : db().query("SELECT e.KZ43, COALESCE(o.KZ43, '') AS of FROM DAKZ3 d "
                                   "JOIN DAKZ15 a ON a.KZ57 = d.KZ84 AND a.KZ53 = d.KZ83 "
                                   "JOIN DAKZ16 c ON c.KZ9 = d.KZ82 AND c.KZ3 = d.KZ83 "
                                   "JOIN DAKZ2 e ON e.KZ45 = c.KZ8 AND e.KZ44 = c.KZ3 "
                                   "LEFT JOIN DAKZ2 o ON o.KZ45 = c.KZ136 AND o.KZ44 = c.KZ3 "
                                   "WHERE d.KZ83 = ? AND a.KZ51 = ? ORDER BY d.rowid",
                                   {meet, name})) {
        const QString of = r["of"].toText();
        out << r["KZ43"].toText() + (of.isEmpty() ? QString() : "[" + of + "]");
    }
    out.sort();
    return out;
}

QString ImportTest::leaders(const QString &grade, int cls)
{
    return db().query("SELECT KZ115 FROM DAKZ5 WHERE KZ118 = ? AND KZ120 = ? AND KZ119 = ? AND KZ117 = 1 "
                      "ORDER BY rowid LIMIT 1",
                      {meet, gradeId(grade), cls})
        .scalar()
        .toText();
}

// Counts the rows of every meet. The table name is joined into the SQL because a name can't be
// bound as a parameter.
qint64 ImportTest::count(const char *table)
{
    return db().query(QString("SELECT COUNT(*) FROM ") + table).scalar().toInt();
}

// The last line is ended too: "a", "b" becomes "a\r\nb\r\n" in GBK.
QByteArray webFile(const QStringList &lines)
{
    return kz::text::toGbk(lines.join("\r\n") + "\r\n");
}

QString overwriteQuestion(const QString &classLabel, const QString &where)
{
    return "发现本班已有报名信息,是否覆盖?\r\n班级：" + classLabel + "\r\n文件：" + where +
           "\r\n（本次导入中此班级以后的报名信息都按这次的回答处理。）";
}

}  // namespace kz::test
