#pragma once
// The order booklet (秩序册): up to four sections appended to one document,
// always in this order: team lists, schedule, heat lists, records table.
// Each section is a window-free function that reads the meet and appends
// its title and content at the end of the document; none writes the data
// file. The booklet task (code 11) runs the ticked ones inside the common
// document frame.

#include "core/problems.h"
#include "core/task.h"
#include "core/tasks/documents.h"
#include "platform/db/db.h"
#include "platform/word/word.h"

#include <QDate>
#include <QString>

#include <any>
#include <optional>
#include <vector>

namespace kz::documents {

// What a section needs of the run around it: the worker window's status
// line, its bar in twips (7800 full, each section adding its share, rounded
// half to even) and Cancel, tested after letting pending events through.
class BookletSteps {
public:
    explicit BookletSteps(kz::task::Context &context) : context_(context) {}

    void status(const QString &text) { context_.setStatus(text); }
    void grow(double twips);
    // Lets pending events through, then false when Cancel was asked for.
    bool goOn();
    double twips() const { return twips_; }

    // Messages a section has for the user ("出错" for a heat row outside its
    // lanes); the task tells them when the section is done.
    kz::Problems notices;

private:
    kz::task::Context &context_;
    double twips_ = 0;
};

enum class SectionEnd {
    Done,
    Cancelled,  // the user stopped it; what was written is to be dropped
    NoDates,    // the meet has no row, or its start date cannot be read
};

// The section titles, in booklet order.
extern const QString teamListsTitle;  // "代  表  队  名  单"
extern const QString scheduleTitle;   // "竞  赛  日  程  表"
extern const QString heatListsTitle;  // "竞  赛  分  组  表"
extern const QString recordsTitle;    // "纪  录  成  绩  表"

// The meet's half-day sessions for the schedule and the heat lists: the
// start date and the number of sessions (kz::sessions::sessionCount: 0 when
// the duration is not a number or longer than a year, as the schedule page
// reads it). Nothing when the meet has no row or its start date cannot be read.
struct MeetDates {
    QDate start;
    int sessions = 0;
};
std::optional<MeetDates> meetDates(kz::db::Database &d, int meet);
// "2026-10-11 上 午": session s's day (start + (s - 1) / 2) in its short
// date form and the half of the day.
QString sessionText(const QDate &start, int session);
// "发现运动会时间设置错误!"
extern const QString noDatesText;

// Per class: the heading with its leaders, then the men's and the women's
// table of bib and name (5 columns when the lowest bib has 4 digits, else 6).
SectionEnd teamLists(kz::db::Database &d, int meet, kz::word::Document &doc, BookletSteps &steps);

// Per session: the track rounds by start time, then the field rounds by
// event, one padded line each. Writes nothing and gives NoDates when the
// meet's dates cannot be read.
SectionEnd schedule(kz::db::Database &d, int meet, kz::word::Document &doc, BookletSteps &steps);

// Per session and kind, every round with its title line and, per heat, a
// lanes table or running-order tables by the event's heat rule. Writes
// nothing and gives NoDates when the meet's dates cannot be read.
SectionEnd heatLists(kz::db::Database &d, int meet, kz::word::Document &doc, BookletSteps &steps);

// Per grade group, the best men's and women's school record of each of the
// meet's events that holds one (a stored 0 is no record).
SectionEnd recordsTable(kz::db::Database &d, int meet, kz::word::Document &doc, BookletSteps &steps);

// Task 11: the booklet set-up. The first four rows
// of the input tick the sections. Offers to give bibs to athletes without
// one, asking through the input's asker (the numbering task's fill-in:
// nobody renumbered, nobody deleted; its answer is added to answers, the
// task's Output::inner), writes the ticked
// sections into a frame with the booklet's paper (row 2), header and no page
// numbers, and saves "<meet>秩序册".
kz::task::DocumentOutput makezhixuce(kz::task::Context &context, const kz::task::DocumentInput &input,
                                     std::vector<std::any> &answers);

}  // namespace kz::documents
