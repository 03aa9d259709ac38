#pragma once
// School records (DAKZ12) as the records page keeps them: the event and the
// grade-group column a grid cell stands for, the check of a typed value, and
// adding, finding and deleting one record. Records are kept across meets:
// nothing here takes a meet.

#include "core/problems.h"
#include "platform/db/db.h"
#include "platform/text/namerule.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kz::records {

// An event of the catalogue (DAKZ8) by name: the first row of that name.
struct EventInfo {
    QString name;
    int direction = 0;  // KZ85: 1 lower is better
    int kind = 0;       // KZ86: 3 combined
    int form = 0;       // KZ87: 1 individual, 2 team of one sex, 3 mixed team, 0 combined
    QString unit;       // KZ93
    bool combined() const { return kind == 3; }
    bool mixed() const { return form == 3; }
    bool individual() const { return form == 1; }
    // A record held by one pupil, named: an individual event's, and a
    // combined event's, which one pupil wins. A team's is held by a class.
    bool heldByPupil() const { return individual() || combined(); }
};
std::optional<EventInfo> eventInfo(const kz::db::Database &d, const QString &name);
// Every catalogue event in display order (KZ91).
std::vector<EventInfo> catalogueEvents(const kz::db::Database &d);

// A grid column: its header is the grade group's name followed by one sex
// character, "男" for men and anything else for women.
struct GroupColumn {
    QString group;
    int sex = 2;
};
GroupColumn columnOf(const QString &header);

// The sex a record of the event is stored under: a mixed team's is always 1,
// whichever column of its group shows it, and is found under any sex
// (core's recordSex() and sexCondition()).
int storedSex(const EventInfo &event, int columnSex);

// A cell text split at its last digit into value and unit: "12.34秒" gives
// "12.34|秒", "123" gives "123|"; a text without a digit gives "".
QString getjlsz(const QString &text);

// The longest answers of the adding dialog's holder boxes: the name (a
// pupil's, as every path holds it), and the grade and the class each.
constexpr int longestHolderName = kz::text::longestName;
constexpr int longestHolderGradeOrClass = 10;

// Why a holder that passed the name rule is too long, as the adding dialog
// refuses it typed: more characters than the boxes take: a pupil's name
// (EventInfo::heldByPupil) longestHolderName, else a team's grade and class,
// which the exchange table shows run together, both boxes'. Empty when it
// fits.
QString holderLengthProblem(const QString &holder, bool pupil);

// Why a holder read from the exchange table cannot be stored, as the adding
// dialog would refuse it typed: the name rule's problem, else the length's.
// Empty when it can.
QString holderProblem(const kz::text::Name &holder, bool pupil);

// What became of a typed value.
struct ValueCheck {
    bool accepted = false;
    QString valueText;     // the answer without blanks and without the unit
    QString unit;          // the word valueText counts in
    qint32 value = 0;      // the value to store, when accepted
    QStringList messages;  // to show, in order (none for a silent refusal)
};
// Checks an answer to the value box of an event in unit (combined events
// hold whole points): its blanks and the unit word after it are taken off,
// once; for a time or a length that word may be any of its scale ("1.85米"
// for a 厘米 event), and the value counts in it. A unit word anywhere else
// counts as a character that is no digit. Refused by name, as the exchange
// table refuses them: more points than the unit holds ("1.25.30" in 秒), and
// a part beyond its place's range ("1.85" in 厘米, "2.75.12" in 分), which
// would store another value. A refused answer is asked for again.
ValueCheck checkValue(const QString &answer, const QString &unit, bool combined);

// Why a value written with the unit word after it ("12.34秒", as the exchange
// table holds it) cannot be read in that word for the event; empty when it
// can. An event takes its own unit; a time also "秒", "分" and "时", and a
// length "米" and "厘米", since they count in one stored scale (1.05分 is 65
// seconds); a combined event's points also "分", as the table writes them.
// Any other word, or text after the unit, would store a value of another
// scale or none at all. The value itself then goes through checkValue() in
// that word.
QString unitWordProblem(const QString &word, const EventInfo &event);

// Whether a number (digits and points) is more than a stored value holds in
// unit, or as whole points of a combined event. The result helpers give 0
// for such a number, which would store a record of nothing.
bool beyondStoredRange(const QString &number, const QString &unit, bool combined);

// A record typed in on the records page.
struct NewRecord {
    QString event;
    QString group;
    int sex = 1;  // as stored (storedSex)
    qint32 value = 0;
    QString unit;
    QString name;
    QString bib;
    QString grade;
    QString className;
    QString date;  // yyyy-mm-dd
};
// Adds the record unless the same one is there already (same event, sex,
// value and group, and the same grade when one was given); false then.
bool addRecord(kz::db::Database &d, const NewRecord &record);

// One stored record, every column the page shows.
struct StoredRecord {
    qint64 rowid = 0;
    QString meet;       // KZ58
    QString event;      // KZ59
    QString round;      // KZ60
    QString grade;      // KZ61
    int sex = 1;        // KZ62
    qint32 value = 0;   // KZ63
    QString unit;       // KZ64
    QString name;       // KZ65
    QString bib;        // KZ66
    QString date;       // KZ67
    QString className;  // KZ68
    QString group;      // KZ122
};

// The record a cell shows, as the details and the deletion find it.
struct Found {
    enum class Outcome { NotACell, EmptyCell, NotFound, Found };
    Outcome outcome = Outcome::NotFound;
    StoredRecord record;
    kz::Problems problems;  // from reading the value in its unit
};
// row and col of 0 are the header row and the event column.
Found findRecord(const kz::db::Database &d, int row, int col, const QString &event, const QString &header,
                 const QString &cellText);
// The message of an outcome other than Found.
QString foundMessage(Found::Outcome outcome);

QString detailsText(const StoredRecord &r);
QString deleteQuestion(const StoredRecord &r, const QString &cellText);
// Deletes that one row.
void deleteRecord(kz::db::Database &d, qint64 rowid);

// The text a grid cell shows for a record value: points of a combined event
// as a whole number and "分", else the value in the record's own unit and
// that unit.
QString cellTextOf(qint32 value, const QString &unit, bool combined);

}  // namespace kz::records
