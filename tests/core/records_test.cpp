// The record a result is measured against, on a data file of its own: the
// one reading of the result entry's display, the ranking and the combined
// events.
#include "core/records.h"
#include "data/datafile.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <optional>

namespace records_test {
namespace {

using kz::db::Database;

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

// A value an older file's records road stored with a third digit below the
// second ("9.870秒" as 9870) is chosen as meant, 9.87 s, in the event's
// unit; a combined event's points (no unit) are chosen as stored.
TEST(Records, AThirdDigitIsChosenAsMeant)
{
    const QString path = kz::test::freshDir("records") + "/KZDT.DAT";
    kz::data::createDataFile(path);
    Database d = Database::open(path);
    const auto record = [&d](const char *event, qint64 value, const char *unit) {
        d.exec("INSERT INTO DAKZ12(KZ58, KZ59, KZ60, KZ61, KZ62, KZ63, KZ64, KZ65, KZ67, KZ122)"
               " VALUES('往届运动会', ?, '决赛', '高一', 1, ?, ?, '某人', '2020-05-01', '高中')",
               {QString::fromUtf8(event), value, QString::fromUtf8(unit)});
    };
    record("60米", 9095, "秒");    // 9.95
    record("60米", 9870, "秒");    // 9.870: 9.87
    record("60米", 9087, "秒");    // 9.87 as the window stores it: the first stored of equals stands
    record("1500米", 270120, "分");  // 4.30.120: 4.30.12
    record("1500米", 270013, "分");  // 4.30.13
    record("跳远", 5234, "米");     // 5.23.04 metres
    record("跳远", 5240, "米");
    record("三项全能", 2150, "分");   // points
    record("三项全能", 2090, "分");

    const struct {
        const char *event;
        const char *unit;
        bool higherIsBetter;
        qint64 value;
    } cases[] = {
        {"60米", "秒", false, 9870},    {"60米", "秒", true, 9095},      {"1500米", "分", false, 270120},
        {"1500米", "分", true, 270013}, {"跳远", "米", true, 5240},      {"跳远", "米", false, 5234},
        {"三项全能", "", true, 2150},   {"三项全能", "", false, 2090},
    };
    for (const auto &c : cases) {
        const kz::records::RecordOf of{QString::fromUtf8(c.event), "高中", 1, false, QString::fromUtf8(c.unit)};
        const auto r = kz::records::currentRecord(d, of, false, kThisMeet, c.higherIsBetter);
        ASSERT_EQ(r.size(), 1u) << c.event;
        EXPECT_EQ(r[0]["KZ63"].toInt(), c.value) << c.event << " higher " << c.higherIsBetter;
        EXPECT_EQ(r[0]["KZ65"].toText(), "某人");
    }
}

}  // namespace
}  // namespace records_test
