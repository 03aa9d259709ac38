#pragma once
// Registration without a window: the classes of a meet, what the grid of a
// class lists, which competition an event cell stands for, writing entries,
// and correcting an athlete's bib, name and the class leaders. The
// registration window shows what these return. The entry limits and the
// athlete ids are rules the web server shares: core/entryrules.h.

#include "core/athletewriter.h"
#include "core/entryrules.h"
#include "platform/db/db.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace kz::registration {

// One class of the class selector.
struct ClassEntry {
    QString label;  // "初一" for a one-class grade, else "初一(2)班"
    qint64 gradeId = 0;
    int classNo = 0;
};

// The label of a class (core's rule, shared with the imports).
using kz::entryrules::classLabel;

// Every class of every grade whose grade group competes in the meet, in the
// order of the meet's class list (listbanji).
std::vector<ClassEntry> listClasses(kz::db::Database &d, int meet);

// An event column of the grid.
struct EventColumn {
    QString header;
    int form = 0;  // 1 individual, 2 team of one sex, 3 mixed team, 0 combined
    int id = 0;    // meet-event id; for a combined event its own meet-event id
};

struct AthleteRow {
    qint64 id = 0;
    QString bib;
    QString name;
    int sex = 0;
    std::vector<bool> entered;  // one per event column
};

// The entry limits of the competition group a class and sex is shown with.
using Limits = kz::entryrules::Limits;

// The limits label: "报名要求:" and, on the next line, the limits, or
// "报名要求:未找到。".
QString limitsText(const Limits &limits);

struct Listing {
    std::vector<EventColumn> columns;  // empty: the grade group contests nothing
    std::vector<AthleteRow> athletes;
    QString leaders;
    Limits limits;
};

// The common width of the event columns (twips) and the characters one
// header line holds, from the grid's width and the widths of columns 0 to 2.
struct EventWidths {
    int width = 0;
    int perLine = 1;
};
EventWidths eventWidths(int gridTwips, int fixedTwips, int columns);
// The lines a header of that many characters needs.
int headerLines(int characters, int perLine);

// What the grid lists for a class and sex (0 both, 1 men, 2 women).
// combined: the meet's combined events, name and meet-event id as text.
Listing listClass(kz::db::Database &d, int meet, const ClassEntry &cls, int sex,
                  const std::vector<QStringList> &combined);

using Athlete = kz::entryrules::Athlete;
// An athlete as a grid row showed him: id, class, sex (his own, also with
// both sexes shown) and name. The grid may be old: since it was listed he
// may have been deleted (elsewhere, on the web) and his id taken by a pupil
// added since, or moved, re-sexed or renamed. Every change of a row below
// acts only while he still stands as shown (core's athlete writer decides,
// inside the writing transaction); else nothing is changed and the result
// says Gone (nobody has his id) or Changed (his id is another row's).
using Shown = kz::athletewriter::Shown;

// Enters an athlete in the event of a grid column, or withdraws him from
// it, in one transaction (core's athlete writer): the column's competitions
// in groupId, the shown competition group (0 with both sexes shown: the
// athlete's own group of his sex), every component for a combined event;
// entering is held to the limits; a competition with heats drawn takes no
// change.
enum class EntryResult { Done, NoCompetition, Refused, HasHeats, Gone, Changed };
struct EntryChange {
    EntryResult result = EntryResult::Done;
    QString refusal;  // Refused: what the limits say
};
EntryChange changeEntry(kz::db::Database &d, int meet, int groupId, const Shown &athlete, const EventColumn &column,
                        bool enter, const Limits &limits);
QString heatsDrawnText();  // the refusal for a competition that has heat rows
// What the window says when a row it showed no longer stands so (gone:
// nobody has his id; else his id is another row's); deleting: the row's
// delete, among others ticked.
QString notAsShownText(const QString &name, bool gone, bool deleting = false);

enum class EditResult { Done, Unchanged, Empty, BadForm, BelowOne, Taken, TooLong, Gone, Changed };
// A new bib for an athlete as shown: the typed text without blanks, exactly
// `width` digits (the numbering's bibWidthFor() of his class and sex), at
// least 1, not held (by value) by another athlete of the meet.
EditResult changeBib(kz::db::Database &d, int meet, const Shown &athlete, const QString &current, const QString &typed,
                     int width);
// A new name for an athlete as shown (his shown name is the current one),
// as the name rule gives it (kz::text::checkName): at most
// kz::text::longestName characters, not the name of another athlete of the
// same class and sex.
EditResult renameAthlete(kz::db::Database &d, int meet, const Shown &athlete, const QString &name);
// Stores the class's leaders in its account row (core's rule, shared with
// the imports).
using kz::entryrules::saveLeaders;

// Adds an athlete to a class and sex (no bib: numbering gives it), through
// core's athlete writer: the id is the meet's highest + 1 and the class's
// size (perClass, 每组限报) is checked again, both inside the writing
// transaction: the web server adds athletes to the same table while the
// name is typed. The name is as the name rule gives it, and held to its
// length here.
enum class AddResult { Done, Empty, TooLong, Exists, Full };
struct Added {
    AddResult result = AddResult::Empty;
    qint64 id = 0;
    QString refusal;  // Full: what to tell the user
};
Added addAthlete(kz::db::Database &d, int meet, qint64 gradeId, int classNo, int sex, const QString &name, int perClass);
// Whether the meet has a competition group of that sex for the grade.
bool hasGroupFor(kz::db::Database &d, int meet, qint64 gradeId, int sex);

// Deletes an athlete as shown with his heat rows and entries, in one
// transaction; refuses (nothing deleted) when a heat row of his holds a
// result.
enum class DeleteResult { Done, HasResult, Gone, Changed };
DeleteResult deleteAthlete(kz::db::Database &d, int meet, const Shown &athlete);

// A bib as the editor stores it: every blank removed. (Names follow the
// name rule of every path, kz::text::checkName.)
QString withoutBlanks(const QString &text);

}  // namespace kz::registration
