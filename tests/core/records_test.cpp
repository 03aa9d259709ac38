// The record a result is measured against, on a data file of its own: the
// one reading of the result entry's display, the ranking and the combined
// events.
#include "core/records.h"
#include "data/datafile.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <optional>

using kz::db::Database;

namespace {

const QString kThisMeet = QStringLiteral("本届运动会");

TEST(Records, BestValueOfTheEventGroupAndSex)
{
    const QString path = kz::test::freshDir("records") + "/KZDT.DAT";
    kz::data::createDataFile(path);
    Database d = Database::open(path);
    const auto record = [&d](const QString &meet, const char *event, int sex, qint64 value, const char *round) {
        d.exec("INSERT INTO DAKZ12(KZ58, KZ59, KZ60, KZ61, KZ62, KZ63, KZ64, KZ65, KZ67, KZ122)"
               " VALUES(?, ?, ?, '初二', ?, ?, '秒', '某人', '2020-05-01', '初中')",
               {meet, event, round, sex, value});
    };
    record("往届运动会", "100米", 1, 12050, "决赛");
    record("往届运动会", "100米", 2, 13000, "决赛");
    record(kThisMeet, "100米", 1, 11900, "决赛");
    record(kThisMeet, "100米", 1, 11950, "预赛");
    record("往届运动会", "跳远", 1, 5000, "决赛");

    const struct {
        const char *what;
        kz::records::RecordOf of;
        bool preliminary, higherIsBetter;
        std::optional<qint64> value;
    } cases[] = {
        // A final leaves out only the values this meet set in a final.
        {"final", {"100米", "初中", 1, false}, false, false, 11950},
        // A preliminary leaves out every record of this meet.
        {"preliminary", {"100米", "初中", 1, false}, true, false, 12050},
        {"women", {"100米", "初中", 2, false}, false, false, 13000},
        {"higher is better", {"100米", "初中", 1, false}, false, true, 12050},
        // A mixed team's records count whatever sex holds them.
        {"mixed, lower", {"100米", "初中", 1, true}, false, false, 11950},
        {"mixed, higher", {"100米", "初中", 1, true}, false, true, 13000},
        {"other group", {"100米", "高中", 1, false}, false, false, std::nullopt},
        {"other event", {"跳高", "初中", 1, true}, false, false, std::nullopt},
    };
    for (const auto &c : cases) {
        const auto r = kz::records::currentRecord(d, c.of, c.preliminary, kThisMeet, c.higherIsBetter);
        const std::optional<qint64> value = r.empty() ? std::nullopt : std::optional<qint64>(r[0]["KZ63"].toInt());
        EXPECT_EQ(value, c.value) << c.what;
        if (!r.empty()) {
            EXPECT_EQ(r[0]["KZ65"].toText(), "某人") << c.what;  // the whole row
        }
    }
}

}  // namespace
