#pragma once
// Automatic bib numbering without a window: the class list of a meet, the
// full numbering that gives every class a block of numbers (men first, then
// women), and the fill-in for athletes still without a bib.

#include "core/athletewriter.h"
#include "core/classlist.h"
#include "platform/db/db.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <utility>
#include <vector>

namespace kz::registration {

// The meet's class list lives in core: the order booklet reads it too.
using kz::classlist::ClassRow;
using kz::classlist::listbanji;

// The numbering setting (settings row 1): 3 or 4 digits, or nothing for
// hand-typed ranges. Missing when the settings row is missing.
enum class NumberingKind { Missing, ThreeDigits, FourDigits, Manual };
NumberingKind numberingKind(kz::db::Database &d);

// An athlete as the numbering read him: id, class, sex and name.
using Shown = kz::athletewriter::Shown;

// Athletes beyond their class limit, per class and sex.
struct Surplus {
    QString classLabel;  // the class as the class selector names it: "初一(2)班", "五年级"
    int sex = 1;
    int limit = 0;       // the limit the plan kept to (a limit of 0 read as 99)
    std::vector<Shown> athletes;
};

struct NumberingPlan {
    std::vector<std::pair<Shown, QString>> bibs;  // an athlete, his bib
    std::vector<Surplus> surplus;                 // deleted with their entries
    // What the plan was made from, as read: every athlete of the meet and
    // the class list. The web server stores athletes while a question about
    // the plan is open; the plan is written only while these still stand.
    std::vector<Shown> athletes;
    std::vector<ClassRow> classes;
    // The surplus athletes with a result: nobody deletes a result, so they
    // cannot be deleted and the plan is neither asked about nor written.
    std::vector<Shown> withResults;
};

// The full numbering from start with `digits` digits (3 or 4): each class
// owns 2L numbers (L its limit; a limit of 0 reads as 99), men take the
// first L in id order, women the next L. progress gets (class, classes).
NumberingPlan planFullNumbering(kz::db::Database &d, int meet, int start, int digits,
                                const std::function<void(int, int)> &progress = {});

struct Applied {
    bool written = false;
    // Not written: what changed since the plan read the meet, a line each
    // (an athlete who went or changed, one added since, the class list).
    QStringList changes;
    // Not written: the surplus athletes that have a result now (stored
    // since the plan), who cannot be deleted.
    std::vector<Shown> withResults;
};
// Writes a plan in one transaction, only while every athlete of the meet
// and the class list stand as the plan read them (core's athlete check):
// the surplus athletes deleted with their entries, every bib written. Else
// nothing is written and the changes are told: a pupil stored meanwhile is
// never deleted, nor numbered from another class's block. Nothing is
// written either where a surplus athlete has a result (withResults).
Applied applyNumbering(kz::db::Database &d, int meet, const NumberingPlan &plan);

// The boxes name a pupil by his class and sex and, where another pupil of
// his name stands there, by which of them he is in the order they were
// added, the order the registration window lists a class in: the id is the
// program's, not the secretary's.
//
// waiting: the window that opens only once every athlete has a bib
// ("比赛管理"), which the numbering stopping leaves shut; empty: none waits.

// The question that names the plan's surplus athletes of each class and
// asks whether to delete them, saying what No leaves undone and what the
// secretary can do instead; changed: what changed while the question was
// last open, said first.
QString surplusQuestion(const NumberingPlan &plan, const QStringList &changed = {}, const QString &waiting = {});
// What is said where surplus athletes of the plan have results: who they
// are, that nothing was deleted nor numbered, and how the secretary brings
// their classes within the limit; changed as for the question.
QString withResultsText(const NumberingPlan &plan, const std::vector<Shown> &athletes, const QStringList &changed = {},
                        const QString &waiting = {});
// What is said when the meet changed while the question was open and the
// plan made again deletes nobody.
QString nobodySurplusText(const QStringList &changed);

// The width (3 or 4 digits) of a bib given one at a time, by the bib editor
// or the fill-in, where full numbering does not decide it bib by bib.
// - Automatic numbering fixes it for the whole meet: 三位数 gives 3 and
//   四位数 4. A three-digit meet stays three-digit past 999: its "1000" is a
//   three-digit bib that outgrew the width, not a four-digit one.
// - Hand-typed ranges (and a meet without the setting) carry each their own
//   width, and it shows in the lowest bib of the range: a range typed with
//   four characters starts at "0001" to "9999", four characters; one typed
//   with fewer starts below 1000 and has three ("001" to "999") there. So a
//   lowest bib of four characters or more means four digits, any other
//   lowest bib three, and a range without a bib three.
// `lowest` is the bib of lowest value of the range meant: the class's for
// the fill-in (its numbers are counted down from it), the class and sex's
// for the bib editor.
int bibWidth(NumberingKind kind, const QString &lowest);
// The width a new bib of an athlete of that class and sex is written with.
int bibWidthFor(kz::db::Database &d, int meet, qint64 gradeId, int classNo, int sex);

// Gives every athlete without a bib the free number just below his class's
// lowest (1 for a class without any; never below 1), skipping numbers in
// use (by value), written with bibWidth(). The bibs in use are read once;
// the bibs are written in one transaction. progress gets (athletes done,
// athletes without a bib). Returns the bibs given, athlete id and bib, in
// the order given.
std::vector<std::pair<qint64, QString>> fillInBibs(kz::db::Database &d, int meet,
                                                    const std::function<void(int, int)> &progress = {});

// Whether every athlete of the meet has a bib.
bool allNumbered(kz::db::Database &d, int meet);

// A bib as the numbering writes it: zero-padded to the digits.
QString bibText(qint64 number, int digits);

}  // namespace kz::registration
