#pragma once
// Creating a meet without the window: the catalogue defaults the wizard starts
// from, the competitions its last page lists, the one transaction that writes
// the meet, and re-initialising a meet from its snapshot. The wizard window
// and the test fixture go through the same code, so what the tests create is
// exactly what a user creates.
//
// Everything here works on the program's one connection, Module1::db(), but
// for what takes a connection of its own.
// Re-initialising a meet is core's (kz::meetstore::reinitMeet): settings
// needs it too.

#include "core/meetstore.h"
#include "platform/db/db.h"

#include <QDate>
#include <QString>

#include <array>
#include <optional>
#include <stdexcept>
#include <vector>

namespace wizard {

// The kind texts of the events grid's last column.
QString kindCombined();    // "个人全能"
QString kindIndividual();  // "个人单项"
QString kindTeam();        // "团体赛"
QString kindMixedTeam();   // "混团体赛"

// One catalogue event as the first page offers it (one events-grid row).
struct EventChoice {
    QString name;
    bool ticked = false;
    QString prelims;     // "√": preliminaries when entries exceed the places
    QString multiplier;  // "1倍", "2倍"
    QString heatSize;    // "8道在直道", "15人/组在跳高场"; "" for a combined event
    QString minusOne;    // "√": one place fewer when entries do not exceed places
    QString kind;        // one of the kind texts above
};

// The catalogue events in display order with their default settings, nothing
// ticked.
std::vector<EventChoice> catalogueEvents();

// The mixed-team names as the window keeps them: "|" then each name and "|".
QString mixedTeamList(const std::vector<EventChoice> &events);

// One grade group as the second page offers it (one groups-grid row). The
// limits are number texts with their unit words.
struct GroupChoice {
    QString name;
    bool ticked = false;
    bool men = true;
    bool women = true;
    QString perClass = QStringLiteral("0人");    // 每组限报
    QString perAthlete = QStringLiteral("0项");  // 每人限报
    QString perEvent = QStringLiteral("0人");    // 每项限报
    QString combined = QStringLiteral("0项");    // 全能限报
    QString places = QStringLiteral("0名");      // 取名次
    QString scoring = QStringLiteral("0分制");   // 分制
    QString equalBonus = QStringLiteral("0分");  // 平纪录加分
    QString breakBonus = QStringLiteral("0分");  // 破纪录加分
};

// The catalogue grade groups in display order, none ticked.
std::vector<GroupChoice> catalogueGroups();
// Whether a grade group (by name) has at least one grade.
bool groupHasGrades(const QString &groupName);

// One competition group of the third page: its label ("初中 男子组") and its
// event list ("100米;跳远;").
struct GroupEvents {
    QString label;
    QString list;
};

QString menSuffix();    // " 男子组"
QString womenSuffix();  // " 女子组"
// The competition groups of the ticked grade groups, men before women, with
// empty event lists.
std::vector<GroupEvents> competitionGroups(const std::vector<GroupChoice> &groups);

// Event lists: names each followed by ";". A name belongs to a list only as
// a whole entry.
bool listHas(const QString &list, const QString &name);
QString listAdd(const QString &list, const QString &name);     // appended unless present
QString listRemove(const QString &list, const QString &name);  // whole entry cut out

// One row of the last page's grid, columns as the grid shows them:
// 0 event ("跳远", or "跳远-五项全能" for a component), 1 group label,
// 2 允许预决, 3 预赛取人数, 4 决赛取名次, 5 减一录取, 6 heat size and venue,
// 7 分制, 8 分值倍数, 9 "0" or the combined event's catalogue id, and three
// sort keys: 10 the event's row on the first page, 11 "0" or the combined
// event's catalogue id, 12 the group's row on the third page.
struct CompetitionRow {
    std::array<QString, 13> col;
};

// What building the last page gives: the rows in their final order, or an
// error number with its message (nothing built).
struct BuildResult {
    std::vector<CompetitionRow> rows;
    int error = 0;
    QString message;
};

// Builds the competitions from the first page's events (all rows, ticked or
// not), the second page's groups (all rows) and the third page's lists.
BuildResult buildCompetitions(const std::vector<EventChoice> &events, const std::vector<GroupChoice> &groups,
                              const std::vector<GroupEvents> &lists);

// Everything the finish reads from the four pages.
struct MeetPlan {
    QString organiser;
    QString name;
    QString startDate;  // any form parseStartDate() accepts; stored as yyyy-mm-dd
    QString days = QStringLiteral("2");
    QString morningFrom = QStringLiteral("08:00");
    QString morningTo = QStringLiteral("11:00");
    QString afternoonFrom = QStringLiteral("13:00");
    QString afternoonTo = QStringLiteral("17:00");
    std::vector<EventChoice> events;  // every row of the events grid
    QString mixedTeams = QStringLiteral("|");
    std::vector<GroupChoice> groups;  // every row of the groups grid
    std::vector<CompetitionRow> competitions;
};

// A failure of storeMeet() that left nothing behind: the message to show.
using StoreError = kz::meetstore::StoreError;

// Writes the meet, its events, competition groups, competitions, their
// snapshot and the class accounts in one transaction and returns the new
// meet's id. On error 121 (a competition whose event or group was not
// written), 1102 (a grade group without grades) or a missing default class
// password it throws StoreError; a data-file failure throws kz::db::Error.
// Either way nothing has been written. Does not touch the current meet.
int storeMeet(const MeetPlan &plan);

// --- first page ------------------------------------------------------------

// Whether a meet of this name is there already (names compared as given).
bool meetNameTaken(kz::db::Database &d, const QString &name);

// yyyy-mm-dd, yyyy/mm/dd, yyyy.mm.dd (month and day with one or two digits)
// or mm-dd-yyyy; nothing for any other text or an impossible date.
std::optional<QDate> parseStartDate(const QString &text);
QString dateText(const QDate &date);  // yyyy-mm-dd
QString todayText();

// A session time, as every time of day is read (kz::sessions::timeOfDay):
// the minutes after midnight.
std::optional<int> sessionMinutes(const QString &text);
// A session whose both times are valid and which ends after it starts: the
// one rule of a session's hours (kz::sessions::sessionHours).
bool sessionOk(const QString &from, const QString &to);

// A duration in days: a number of half days from 0.5 to 91 (the days
// spinner's range).
bool daysOk(const QString &text);
// One click of the days spinner (step +1 up, -1 down): the new text, or
// nothing when the click changes nothing.
std::optional<QString> stepDays(const QString &text, int step);

}  // namespace wizard
