#pragma once
// The school record a chosen competition is measured against, and the
// admission caption shown beside it.

#include "competition/choosers.h"
#include "platform/db/db.h"

#include <QString>

#include <array>
#include <optional>

namespace kz::competition {

// The ten texts of the current record (cjinput.jiluxx): meet, event, round
// text, grade, class label, sex group, value, unit, holder, date.
using RecordTexts = std::array<QString, 10>;

struct RecordLookup {
    bool competitionFound = false;  // false: the display keeps what it held
    int roundType = 0;              // of the round found
    std::optional<RecordTexts> record;  // nothing: no record
};

// params: the chosen competition's row; combinedCategory: chosen under 全能.
RecordLookup currentRecord(kz::db::Database &d, int meet, const QString &meetName, const Params &params,
                           bool combinedCategory);

// "该比赛记录由…中创造！"
QString recordTip(const RecordTexts &r);

}  // namespace kz::competition
