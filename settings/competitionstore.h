#pragma once
// Adding a competition to the current meet without a window: the lists the
// add-competition frame offers and the write. Window-free: callers show the
// messages.

#include "platform/db/db.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <vector>

namespace kz::settings {

struct MeetGroupChoice {
    QString name;  // DAKZ6.KZ96
    bool men = false;  // KZ105 = 1
};
// The meet's competition groups in stored order.
std::vector<MeetGroupChoice> meetGroupChoices(kz::db::Database &d, int meet);
// The meet's events that came on their own (not only as components).
QStringList meetEventChoices(kz::db::Database &d, int meet);
// The catalogue kind of the event of that name; 0 when there is none.
qint64 catalogueKind(kz::db::Database &d, const QString &eventName);

// The values the lists give a new competition.
struct CompetitionSettings {
    QString prelims;     // KZ1
    QString qualifiers;  // KZ10
    QString places;      // KZ4
    QString minusOne;    // KZ5
    QString scoring;     // KZ7
    QString multiplier;  // KZ2
};

enum class AddCompetitionResult { Added, DataError, Exists };
// Adds the competition of the event for the group and sex. A combined event
// adds, all or nothing, a direct final of each of its components the meet
// has and this group lacks; a mixed team competes under the men's group.
AddCompetitionResult addCompetition(kz::db::Database &d, int meet, const QString &groupName, int sex,
                                    const QString &eventName, CompetitionSettings s);

}  // namespace kz::settings
