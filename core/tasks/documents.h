#pragma once
// The output page's documents: the check-in sheets (8), the order booklet
// (11), the single-event results (13) and the total scores (14), the
// documents' tasks. The output page packs its check tree into a
// DocumentInput; each task takes the rows it needs. They show no box: they
// ask through the asker in their input and hand back what the user
// is to be told, for the caller to show.

#include "core/asker.h"
#include "core/task.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace kz::task {

// One row of the output page's check tree, in the tree's order: whether its
// tick cell holds the tick, and its key (empty on rows that only group others).
struct DocumentRow {
    bool ticked = false;
    QString key;
};

struct DocumentInput {
    kz::db::Database *db = nullptr;
    int meet = 0;
    QString organiser;  // the page header starts with it
    QString meetName;   // the page header ends with it; the file name starts with it
    // Every row of the tree, hidden ones included: the check-in sheets step
    // their progress by the rows, ticked or not.
    std::vector<DocumentRow> rows;
    // The proofing box: the document asks the word processor not to mark
    // spelling and grammar.
    bool proofingOff = false;
    // The meet's combined events: name and meet-event id as text.
    std::vector<QStringList> combinedEvents;
    kz::Asker asker;  // its Yes/No questions
};

// What a document task gives back, for the caller to show in this order: the
// messages, each in a box with an OK button, in the order they arose; the
// saved document opened (path; empty when nothing was saved: cancelled, or a
// failure the messages tell); then what it says about the opened document.
struct DocumentOutput {
    QString path;
    QStringList messages{};
    QStringList afterOpening{};
};

struct CheckIn : TaskTypes<8, DocumentInput, DocumentOutput> {};
struct Booklet : TaskTypes<11, DocumentInput, DocumentOutput> {};
struct EventResults : TaskTypes<13, DocumentInput, DocumentOutput> {};
struct TotalScore : TaskTypes<14, DocumentInput, DocumentOutput> {};

}  // namespace kz::task
