/*
 * Writes a small meet straight into the tables, with ids known beforehand. The limits, events and
 * components come from the constants in the header, and competition ids follow from sex and event,
 * so load programs can name a competition without querying the file. competitionsOf and makeMeet
 * each work out the combined event's ids, and the two have to agree.
 */
#include "webmeet.h"

#include "data/datafile.h"
#include "platform/db/db.h"

namespace kz::bench::webmeet {

std::vector<int> competitionsOf(int sex, int event)
{
    // The combined event stands for its components' competitions: for sex 2 these are 151, 154 and
    // 156. The added 50 keeps them apart from plain events, such as 104 for event 4.
    if (event == 8) {
        std::vector<int> out;
        for (int c : kComponents)
            out.push_back(100 * (sex - 1) + 50 + c);
        return out;
    }
    return {competition(sex, event)};
}

void makeMeet(const QString &path, int grades)
{
    kz::data::createDataFile(path);
    auto d = kz::db::Database::open(path);
    kz::db::Transaction t(d);
    d.exec("INSERT INTO DAKZ17(KZ200, KZ201, KZ202) VALUES('初中', 1, '')");
    for (int g = 1; g <= grades; ++g)
        d.exec("INSERT INTO DAKZ13(KZ107, KZ108, KZ109, KZ110, KZ111, KZ112, KZ113, KZ121) VALUES(?, 1, ?, '班', ?, '', ?, 1)",
               {QString("年级%1").arg(g), g, kClassesPerGrade, QString("G%1").arg(g)});
    d.exec("INSERT INTO DAKZ7(KZ20, KZ21, KZ22, KZ23, KZ25) VALUES(1, '实验中学', '压力测试运动会', 0, '2026-10-11')");
    for (int sex : {1, 2})
        d.exec("INSERT INTO DAKZ6(KZ96, KZ97, KZ99, KZ100, KZ102, KZ105, KZ106, KZ138) VALUES('初中', ?, 1, ?, ?, ?, ?, ?)",
               {kPerEvent, sex, kPerAthlete, sex, kPerClass, kCombined});
    for (const EventDef &e : kEvents) {
        // Clears any event of the same name from the new file first, so that just the row written
        // below carries it.
        d.exec("DELETE FROM DAKZ8 WHERE KZ88 = ?", {e.name});
        d.exec("INSERT INTO DAKZ8(KZ85, KZ86, KZ87, KZ88, KZ89, KZ91, KZ92, KZ93, KZ94, KZ95) VALUES(1, ?, ?, ?, 1, ?, 1, '秒', 1, 1)",
               {e.kind, e.form, e.name, 2000 + e.id});
        d.exec("INSERT INTO DAKZ2(KZ42, KZ43, KZ44, KZ45, KZ137) VALUES('', ?, 1, ?, 0)", {e.name, e.id});
        for (int sex : {1, 2}) {
            // The combined event gets no competition of its own, only one for each component, tied
            // to it by the 8 in KZ136; plain events have 0 there.
            if (e.id == 8) {
                for (int c : kComponents)
                    d.exec("INSERT INTO DAKZ16(KZ3, KZ8, KZ9, KZ11, KZ136) VALUES(1, ?, ?, ?, 8)",
                           {c, 100 * (sex - 1) + 50 + c, sex});
            } else {
                d.exec("INSERT INTO DAKZ16(KZ3, KZ8, KZ9, KZ11, KZ136) VALUES(1, ?, ?, ?, 0)",
                       {e.id, competition(sex, e.id), sex});
            }
        }
    }
    // One row for each class of each grade, so three grades give 30.
    for (int g = 1; g <= grades; ++g)
        for (int c = 1; c <= kClassesPerGrade; ++c)
            d.exec("INSERT INTO DAKZ5(KZ114, KZ115, KZ116, KZ117, KZ118, KZ119, KZ120) VALUES('', '', '3517', 1, 1, ?, ?)",
                   {c, g});
    t.commit();
}

}  // namespace kz::bench::webmeet
