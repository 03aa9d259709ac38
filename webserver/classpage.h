#pragma once
// GET /VIEW: the page of the logged-in class, and the pieces other pages
// build from: the page frame, the grade's short name, the leader form, the
// events open to a grade and sex, and the athlete block of one sex. Only
// reads the data file. A piece that cannot read what it needs leaves its
// part of the page out and adds a line for the manager window's log.

#include "core/entryrules.h"
#include "webserver/routes.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace kz::webserver {

struct ServedMeet;

// The head of every class page: style, meta lines, title, the body with its
// colours and the first three rows of the frame's table (meet, links,
// rule), which stays open for the page's own rows.
QString pageHeader(const ServedMeet &meet);
// The last table of the frame and the end of the page.
QString pageEnd();

// DAKZ13.KZ113 of a grade; "" when there is none.
QString gradeName(Site &site, int grade);

// One event a grade and sex may enter: a plain event, or a combined event in
// place of its components.
struct OpenEvent {
    int id = 0;    // meet-event id (a combined event's own)
    int kind = 0;  // 1 field, 2 track, 3 combined
    int form = 0;  // 1 individual, 2 team, 3 mixed team, 0 combined
    QString name;
};
// The events of the meet open to a grade and sex, in the page order: mixed
// teams for both sexes, a combined event once where its first component
// stands. Throws kz::db::Error.
std::vector<OpenEvent> listEvents(Site &site, int grade, int sex);

// The name of a combined event of the served meet, "" when it is none.
QString combinedEventName(const Site &site, int id);

// The group limits of a grade and sex; a missing group reads as all 0 with
// the log line "ERROR". Throws kz::db::Error.
kz::entryrules::Limits groupLimits(Site &site, int grade, int sex, QStringList &log);

// Appends the leader form row; true when the class has leaders stored.
bool leaderForm(Site &site, ClassId cls, QString &page, QStringList &log);
// The events open to the grade, both sexes ("[男子]"/"[女子]" when they differ).
QString openEventsHtml(Site &site, int grade, QStringList &log);

// The limits as the pages state them: "<n>人,每人限报<n>项," up to
// "团体比赛除外" (the combined limit only when the group has one).
QString limitsText(const kz::entryrules::Limits &l);

// One athlete of a class and sex with what he is entered in: events by
// name, a combined event once by its own name; notFull while his load is
// under the group's limit.
struct ClassAthlete {
    qint64 id = 0;
    QString name;
    QStringList events;
    bool notFull = false;
};
// The class's athletes of a sex, in id order. Throws kz::db::Error.
std::vector<ClassAthlete> classAthletes(Site &site, ClassId cls, int sex, const kz::entryrules::Limits &limits);

// Appends the athlete block of one sex; returns its status: with n athletes
// and the limit L, L - n while n < L, 100 at n = L with every athlete fully
// entered, 101 when some is not, 102 past L; 0 when the data file failed.
int athleteListHtml(Site &site, ClassId cls, int sex, QString &page, QStringList &log);

// The class page; closed: the read-only page of a meet whose registration
// has ended (no hints but the closing line, buttons disabled). A notice,
// when given, is the page's first line, in red.
QString classPageHtml(Site &site, ClassId cls, bool closed, QStringList &log, const QString &notice = {});

Reply classPageRoute(Call &call);
// The class page with a notice as its first line, in red: the answer of a
// form that stored nothing, or not all it was sent for. The manager
// window's log gets logLine (when given), then what the page could not read.
Reply noticeReply(Call &call, const QString &notice, const QString &logLine = {});

}  // namespace kz::webserver
