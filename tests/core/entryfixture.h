#pragma once
// A data file of its own with one meet's entry rules: grade 90 in the grade
// group "测试组", its men's group 1 (3 a class, 1 each, 2 an event, 2
// combined) and women's group 2, meet events 1..3 (测试100米, 测试跳远,
// 测试接力) with competitions 1..3 in the men's group. Nothing of the
// desktop linked: the web server applies the rules the same way.
#include "core/entryrules.h"
#include "data/datafile.h"
#include "testenv.h"

#include <gtest/gtest.h>

namespace kz::test {

constexpr int kMeet = 3;
constexpr int kGrade = 90;   // in grade group "测试组", which the meet has
constexpr int kLoose = 91;   // in a grade group the meet does not have

class EntryRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString path = kz::test::freshDir("entryrules") + "/KZDT.DAT";
        kz::data::createDataFile(path);
        d = kz::db::Database::open(path);
        d.exec("INSERT INTO DAKZ17(KZ200, KZ201) VALUES('测试组', 90), ('别的组', 91)");
        d.exec("INSERT INTO DAKZ13(KZ107, KZ109, KZ110, KZ111, KZ121) VALUES('测一', 90, '班', 4, 90), "
               "('测二', 91, '班', 4, 91)");
        // Men's group 1 and women's group 2 of the meet, and a men's group
        // of another meet with other limits.
        d.exec("INSERT INTO DAKZ6(KZ96, KZ99, KZ100, KZ105, KZ106, KZ102, KZ97, KZ138) VALUES"
               "('测试组', ?1, 1, 1, 3, 1, 2, 2), ('测试组', ?1, 2, 2, 5, 4, 6, 7), ('测试组', 8, 1, 1, 9, 9, 9, 9)",
               {kMeet});
        for (const auto &[name, form] : {std::pair{"测试100米", 1}, {"测试跳远", 1}, {"测试接力", 2}})
            d.exec("INSERT INTO DAKZ8(KZ85, KZ86, KZ87, KZ88, KZ89, KZ91, KZ92, KZ93, KZ94, KZ95)"
                   " VALUES(1, 2, ?, ?, 1, (SELECT COALESCE(MAX(KZ91), 0) + 1 FROM DAKZ8), 1, '秒', 1, 1)",
                   {form, name});
        // Meet events 1..3 and their competitions 1..3 in the men's group.
        int id = 0;
        for (const char *name : {"测试100米", "测试跳远", "测试接力"}) {
            ++id;
            d.exec("INSERT INTO DAKZ2(KZ42, KZ43, KZ44, KZ45, KZ137) VALUES('', ?, ?, ?, 0)", {name, kMeet, id});
            d.exec("INSERT INTO DAKZ16(KZ3, KZ8, KZ9, KZ11, KZ136) VALUES(?, ?, ?, 1, 0)", {kMeet, id, id});
        }
    }

    void athlete(int meet, int id, int grade, int cls, int sex)
    {
        d.exec("INSERT INTO DAKZ15(KZ50, KZ51, KZ53, KZ54, KZ55, KZ56, KZ57) VALUES('', ?, ?, ?, ?, ?, ?)",
               {QString("学生%1").arg(id), meet, sex, cls, grade, id});
    }
    void enter(int athleteId, int competition)
    {
        d.exec("INSERT INTO DAKZ3(KZ82, KZ83, KZ84) VALUES(?, ?, ?)", {competition, kMeet, athleteId});
    }

    kz::db::Database d;
};

}  // namespace kz::test
