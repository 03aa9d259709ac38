// The newest meet and the closed-meet rule on a data file of their own, with
// nothing of the desktop linked.
#include "core/meets.h"
#include "data/datafile.h"
#include "testenv.h"

#include <gtest/gtest.h>

namespace meets_test {
namespace {

using kz::db::Database;
using kz::db::Value;

// Each test passes its own directory name, so rows added by one test stay out of the other's
// counts. The file is created first because open is handed nothing but its path.
Database freshFile(const QString &name)
{
    const QString path = kz::test::freshDir(name) + "/KZDT.DAT";
    kz::data::createDataFile(path);
    return Database::open(path);
}

// The id and the closed flag are Values so that a test can store a null or an odd flag. Organiser
// and start date are the same in every row, and the newest-meet test reads them back.
void addMeet(Database &d, const Value &id, const QString &name, const Value &closed)
{
    d.exec("INSERT INTO DAKZ7(KZ20, KZ21, KZ22, KZ23, KZ25) VALUES(?, '实验中学', ?, ?, '2024-04-20')",
           {id, name, closed});
}

TEST(Meets, NewestMeetIsTheHighestIdAboveZero)
{
    Database d = freshFile("newest");
    EXPECT_FALSE(kz::meets::newestMeet(d).has_value());
    addMeet(d, 0, "编号为零", 0);
    addMeet(d, -3, "负编号", 0);
    // Rows exist by now, so a plain maximum over the ids would give 0 here instead of no meet.
    EXPECT_FALSE(kz::meets::newestMeet(d).has_value()) << "ids below 1 are no meets";
    addMeet(d, 5, "秋季运动会", 1);
    addMeet(d, 2, "春季运动会", 0);  // stored later, but older
    const auto newest = kz::meets::newestMeet(d);
    ASSERT_TRUE(newest.has_value());
    EXPECT_EQ(newest->id, 5);
    EXPECT_EQ(newest->name, "秋季运动会");
    EXPECT_EQ(newest->organiser, "实验中学");
    EXPECT_EQ(newest->startDate, "2024-04-20");
    EXPECT_TRUE(newest->closed);
}

TEST(Meets, ClosedOrMissingMeetIsReadOnly)
{
    Database d = freshFile("closed");
    addMeet(d, 1, "开着的", 0);
    addMeet(d, 2, "关了的", 1);
    addMeet(d, 3, "标记不明", Value());
    addMeet(d, 4, "标记为二", 2);
    // A null flag counts as open, while 2 closes the meet just as 1 does. Meet 9 is never added
    // and must read as closed, so changes to a missing meet are refused.
    const struct {
        int meet;
        bool closed;
    } cases[] = {{1, false}, {2, true}, {3, false}, {4, true}, {9, true}};
    for (const auto &c : cases)
        EXPECT_EQ(kz::meets::meetClosed(d, c.meet), c.closed) << c.meet;
    EXPECT_EQ(kz::meets::closedMeetText(), "本次运动会已关闭，不能修改！");
}

}  // namespace
}  // namespace meets_test
