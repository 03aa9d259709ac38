#pragma once
// Which meet the programs work on and whether it may still be changed: the
// same rule for the desktop and for the web server's threads.

#include "platform/db/db.h"

#include <QString>

#include <optional>

namespace kz::meets {

struct Meet {
    int id = 0;
    QString name;       // DAKZ7.KZ22
    QString organiser;  // DAKZ7.KZ21
    QString startDate;  // DAKZ7.KZ25
    bool closed = false;
};

// The newest meet, the one both programs work on: the highest meet id above
// 0. Nothing when the data file holds no meet.
std::optional<Meet> newestMeet(kz::db::Database &d);

// Whether a meet is closed and so read-only. A meet that is not there counts
// as closed: nothing may be written for it either.
bool meetClosed(kz::db::Database &d, int meet);

// The refusal of a change to a closed meet.
QString closedMeetText();

}  // namespace kz::meets
